// qh-demo-screenshot: saves what an X display shows as a PNG, the whole
// screen or a rectangle of it (a window with what lies over it, such as its
// message boxes).
//   qh-demo-screenshot OUT.png [X Y WIDTH HEIGHT]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <array>
#include <cstdio>
#include <optional>

namespace {

constexpr int kBadArguments = 2;

std::optional<int> number(const char* text) {
    bool ok = false;
    const int value = QString::fromUtf8(text).toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 6) {
        std::fputs("usage: qh-demo-screenshot OUT.png [X Y WIDTH HEIGHT]\n", stderr);
        return kBadArguments;
    }
    std::array<int, 4> rect{0, 0, -1, -1};  // -1: to the screen's edge
    for (int i = 2; i < argc; ++i) {
        const auto value = number(argv[i]);
        if (!value) {
            std::fprintf(stderr, "qh-demo-screenshot: not a number: %s\n", argv[i]);
            return kBadArguments;
        }
        rect[static_cast<size_t>(i - 2)] = *value;
    }
    // An X display is what is shot, whatever platform the caller's tests use.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen ? screen->grabWindow(0, rect[0], rect[1], rect[2], rect[3]) : QPixmap();
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "qh-demo-screenshot: cannot save %s\n", argv[1]);
        return 1;
    }
    return 0;
}
