/*
 * Builds the fixed-size product window from helper functions that each return one part: a coloured
 * header band with name and version, and below it a body with the welcome text, the folder and the
 * Quit button. The parts are created without a parent; the layouts they are added to give them
 * one, and with it an owner that deletes them. Object names tie the header, title, version and
 * caption to their colours in kStyle, so both must change together.
 */
#include "demo/product/window/product_window.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "demo/product/product_identity.h"

namespace demo::product {
namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 300;
constexpr int kMargin = 24;
constexpr int kSpacing = 6;
constexpr int kSectionGap = 12;
constexpr qreal kTitleScale = 2.0;
constexpr qreal kCaptionScale = 0.9;

const char* const kStyle =
    "#header { background: #24506b; }"
    "#title { color: white; }"
    "#version { color: #cfe3ef; }"
    "#caption { color: #5f6b73; }";

QString fromView(std::string_view text) {
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* namedLabel(const QString& text, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

QLabel* scaledLabel(const QString& text, const char* name, qreal scale, bool bold) {
    QLabel* label = namedLabel(text, name);
    QFont font = label->font();
    // Scales the label's own default size: from 10 pt the title becomes 20 pt and the caption 9
    // pt.
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

QWidget* header() {
    auto* band = new QFrame;
    band->setObjectName("header");
    auto* layout = new QVBoxLayout(band);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kSpacing);
    layout->addWidget(scaledLabel(fromView(kProductName), "title", kTitleScale, true));
    layout->addWidget(
        namedLabel(QStringLiteral("Version %1").arg(fromView(kProductVersion)), "version"));
    return band;
}

// A long path is shortened in the middle to the window's width; the tooltip
// keeps it whole.
QLabel* folderLabel(const QString& folder) {
    QLabel* label = namedLabel(QString(), "folder");
    // 480 less 24 on either side leaves 432 pixels. The text is shortened once, which suffices
    // because the window cannot be resized.
    const int width = kWidth - 2 * kMargin;
    label->setText(QFontMetrics(label->font()).elidedText(folder, Qt::ElideMiddle, width));
    label->setToolTip(folder);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLayout* quitRow() {
    auto* row = new QHBoxLayout;
    // Takes up the free width, so the button sits at the end of the row.
    row->addStretch();
    auto* quit = new QPushButton(QStringLiteral("Quit"));
    quit->setDefault(true);
    QObject::connect(quit, &QPushButton::clicked, qApp, &QCoreApplication::quit);
    row->addWidget(quit);
    return row;
}

QWidget* body(const QString& installFolder) {
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kSpacing);
    QLabel* welcome = namedLabel(QStringLiteral("Thank you for installing %1. It is ready to use.")
                                     .arg(fromView(kProductName)),
                                 "welcome");
    welcome->setWordWrap(true);
    layout->addWidget(welcome);
    layout->addSpacing(kSectionGap);
    layout->addWidget(scaledLabel(QStringLiteral("Running from"), "caption", kCaptionScale, false));
    layout->addWidget(folderLabel(installFolder));
    // Takes up the spare height and keeps the Quit row at the bottom.
    layout->addStretch();
    layout->addLayout(quitRow());
    return area;
}

}  // namespace

ProductWindow::ProductWindow(const QString& installFolder) {
    setWindowTitle(fromView(kProductName));
    setFixedSize(kWidth, kHeight);
    setStyleSheet(kStyle);
    auto* layout = new QVBoxLayout(this);
    // Without an outer margin the header's colour reaches the window's edges; header and body
    // bring their own margins.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header());
    // The stretch factor of 1 gives the body the height the header does not need.
    layout->addWidget(body(installFolder), 1);
}

}  // namespace demo::product
