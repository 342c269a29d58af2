// quornhaven-oskra: the demo product Setup installs and starts.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include "demo/product/product_identity.h"
#include "demo/product/window/product_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(
        QString::fromUtf8(demo::product::kProgramName.data(), demo::product::kProgramName.size()));

    // Lets a test see the program start and end on its own without a display.
    QCommandLineParser parser;
    const QCommandLineOption quitAfter("quit-after-ms", "Quit after N milliseconds.", "N");
    parser.addOption(quitAfter);
    parser.parse(QApplication::arguments());  // anything else is ignored

    demo::product::ProductWindow window(QApplication::applicationDirPath());
    window.show();
    bool valid = false;
    const int quitAfterMs = parser.value(quitAfter).toInt(&valid);
    if (valid) QTimer::singleShot(quitAfterMs, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
