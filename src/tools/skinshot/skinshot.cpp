// skinshot OUTDIR: renders every window of the skin in every language into
// OUTDIR/<language file stem>/<view>.png, offscreen, for looking at the skin
// without running the installer. QT_SCALE_FACTOR=2 renders at scale 2.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/alient_wnd.h"
#include "app/main_window_size.h"
#include "app/message_box_wnd.h"
#include "app/proxy_sign_in_wnd.h"
#include "app/settings_page.h"
#include "app/slide_animator.h"
#include "install/slide_rules.h"
#include "skin/archive/embedded_skin.h"
#include "skin/data/language_table.h"
#include "skin/data/layout_document.h"
#include "skin/toolkit/font_table.h"
#include "skin/toolkit/skin_button.h"
#include "skin/toolkit/skin_combo.h"
#include "skin/toolkit/skin_control.h"
#include "skin/toolkit/skin_widgets.h"
#include "skin/toolkit/skin_window.h"

namespace {

using skin::SkinWindow;

// One row of the language table with its loaded text document. The info pointer refers into that
// table and is not owned; main leaves the document empty until loadLayout has run, and skips the
// language if it stays empty.
struct Language {
    const skin::LanguageInfo* info;
    int index;
    std::optional<skin::Element> document;

    // Looks up the group first and then the key inside it. A missing document, group, key or text
    // attribute gives an empty string instead of an error.
    QString text(const char* group, const char* key) const {
        const skin::Element* found = document ? skin::findByName(*document, group) : nullptr;
        found = found ? skin::findByName(*found, key) : nullptr;
        return found ? QString::fromStdString(found->attributeOr("text", "")) : QString();
    }
    QString stem() const {
        QString file =
            QString::fromUtf8(info->file.data(), static_cast<qsizetype>(info->file.size()));
        // Cuts exactly four characters, so the table's file names must end in an extension of that
        // length.
        return file.chopped(4);  // ".xml"
    }
};

// Every label of the group names the control whose text it is.
void applyGroup(SkinWindow& window, const Language& language, const char* group) {
    const skin::Element* texts =
        language.document ? skin::findByName(*language.document, group) : nullptr;
    if (!texts) return;
    for (const skin::Element& label : texts->children) {
        // A label without a text attribute blanks its control, because the fallback is an empty
        // string.
        window.setControlText(QString::fromStdString(label.name()),
                              QString::fromStdString(label.attributeOr("text", "")));
    }
}

// Replaces the conversion as literal text, with no printf parsing. A pattern that doesn't contain
// it comes back unchanged.
QString formatted(const QString& pattern, const QString& conversion, const QString& value) {
    QString text = pattern;
    return text.replace(conversion, value);
}

// The running page's slideshow, drawn by the installer's own animator.
std::unique_ptr<SlideAnimator> slideshow(SkinWindow& window, const Language& language) {
    // The callbacks keep a reference to the window, so the animator must not outlive it.
    // renderMainWindow declares the animator after the window, which destroys it first.
    SlideAnimator::Host host;
    host.images = &window.images();
    host.count = 3;
    host.fontName = QString::fromUtf8(language.info->captionFont.data(),
                                      static_cast<qsizetype>(language.info->captionFont.size()));
    host.textColour = QColor(74, 74, 74);
    host.label = [&window](const QString& name) -> std::optional<QString> {
        // An empty optional means that there is no such control, which is different from a control
        // whose text is empty.
        if (!window.control(name)) return std::nullopt;
        return window.controlText(name);
    };
    host.show = [&window](const QString& picture) {
        window.setControlBackground("image_play", picture);
    };
    auto animator = std::make_unique<SlideAnimator>(std::move(host));
    animator->Prepare();
    return animator;
}

// Puts the language's texts and some sample values into a freshly created main window. The group
// has to be applied first, because the later steps read control texts back and rework them. It is
// meant to run once per window: after the first run the conversions in the two patterns are gone.
void applyLanguage(SkinWindow& window, const Language& language) {
    window.setLayoutDirection(language.info->eventName == "Arabic" ? Qt::RightToLeft
                                                                   : Qt::LeftToRight);
    applyGroup(window, language, "install_page");
    const QString licence =
        QString::fromUtf8(language.info->licenceControl.data(),
                          static_cast<qsizetype>(language.info->licenceControl.size()));
    // The table names the control that holds this language's licence text; its content is copied
    // into the control that shows it.
    window.setControlText("license_text", window.controlText(licence));
    window.setControlFixedHeight("license_text_layout", language.info->licenceHeight);
    if (auto* combo = window.find<skin::SkinCombo>("language_combox"))
        combo->selectItem(language.index);
    window.setControlText("install_file_path_edit", "/opt/Quornhaven");
    // The whole sequence is swapped, including the doubled percent sign, so the value brings its
    // own: "%0.f%%" becomes "40%".
    window.setControlText("install_label",
                          formatted(window.controlText("install_label"), "%0.f%%", "40%"));
    window.setControlText("space_free",
                          formatted(window.controlText("space_free"), "%.1fGB", "41.5GB"));
}

bool save(QWidget& window, const QString& folder, const QString& view) {
    // Away from the pointer, so that nothing shows its hover state.
    QCursor::setPos(0, 0);
    window.move(200, 200);
    // Lets the pending move, layout and paint events run, so that the grab shows the state just
    // prepared.
    QApplication::processEvents();
    const QString path = folder + "/" + view + ".png";
    // The grab has the window's device pixel ratio, so at scale 2 the file has twice the logical
    // width and height.
    if (window.grab().save(path)) return true;
    std::fprintf(stderr, "skinshot: cannot write %s\n", qPrintable(path));
    return false;
}

// Builds the window from the named layout and prints the reason if that fails. The caller must
// stop on false.
bool created(SkinWindow& window, const char* layout) {
    std::string error;
    if (window.create(layout, &error)) return true;
    std::fprintf(stderr, "skinshot: %s: %s\n", layout, error.c_str());
    return false;
}

using View = std::pair<const char*, std::function<void(SkinWindow&)>>;

// Each view at the size the program gives it, written beside the pictures
// (in pixels, as grabbed) for the check to compare with them.
class MainWindowSizes {
  public:
    explicit MainWindowSizes(SkinWindow& window) : m_window(window) {}

    // Resizes the window and remembers the logical size for the next note. A view that doesn't
    // call fit is noted with the size of the view before it, as the transition and finished views
    // are with that of the running one.
    void fit(bool compact) {
        app::fitMainWindow(m_window, compact);
        m_size = app::mainWindowSize(compact);
    }
    void fit(const install::PanelStep& step) { fit(step.compact); }
    void note(const char* view) {
        // Converted to pixels to match the grabbed picture: 300 logical pixels at scale 2 are
        // noted as 600.
        const QSize pixels = m_size * m_window.devicePixelRatio();
        m_lines += QStringLiteral("%1 %2 %3\n").arg(view).arg(pixels.width()).arg(pixels.height());
    }
    bool save(const QString& folder) const {
        QFile file(folder + "/main-sizes.txt");
        const QByteArray text = m_lines.toUtf8();
        // Compares with the byte count of the UTF-8 text, so a short write counts as a failure
        // too.
        if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size()) return true;
        std::fprintf(stderr, "skinshot: cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }

  private:
    SkinWindow& m_window;
    QSize m_size;
    QString m_lines;
};

// Takes all the main window's pictures from one window, changing it step by step from view to
// view, then writes the list of sizes. Returns false if the window can't be created or something
// couldn't be written.
bool renderMainWindow(const std::shared_ptr<const skin::SkinPackage>& package,
                      const Language& language, const QString& folder) {
    SkinWindow window(package);
    if (!created(window, "InstallMainWnd.xml")) return false;
    applyLanguage(window, language);
    window.show();
    MainWindowSizes sizes(window);
    // The panels as a window that may grow shows them, and as Wayland does.
    SettingsPage growing(window, install::PanelSpace::Grows);
    // Both pages drive the same window, so the views choose between the two behaviours by the page
    // they call.
    SettingsPage wayland(window, install::PanelSpace::Fixed);
    std::unique_ptr<SlideAnimator> animator;
    // The order matters, since each view starts from the state the one before left behind. The
    // transition view also uses the animator that the running view creates, so it can't come first
    // or stand alone.
    const View views[] = {
        {"main-compact", [&](SkinWindow&) { sizes.fit(growing.showFirstPanel()); }},
        {"main-settings", [&](SkinWindow&) { sizes.fit(growing.pressSettings()); }},
        {"main-licence", [&](SkinWindow&) { sizes.fit(growing.clickLicenceLink()); }},
        {"main-wayland", [&](SkinWindow&) { sizes.fit(wayland.showFirstPanel()); }},
        {"main-running",
         [&](SkinWindow& w) {
             w.selectTab("main_tablayout", 1);
             sizes.fit(true);
             animator = slideshow(w, language);
             w.setControlBackground("image_play", SlideAnimator::pictureOnStrip(0));
             if (auto* dot = w.find<skin::SkinOption>("image_play_option1")) dot->select(true);
             if (auto* bar = w.find<skin::SkinProgress>("install_progress")) bar->setValue(40);
         }},
        {"main-running-transition",
         [&](SkinWindow& w) {
             // Frame 12 of the slide from picture 1 to picture 2.
             const auto transition = install::slideTransition(1, 2, 3);
             w.setControlBackground("image_play", animator->frameName(*transition, 12));
             if (auto* dot = w.find<skin::SkinOption>("image_play_option2")) dot->select(true);
         }},
        {"main-finished",
         [&language](SkinWindow& w) {
             // The running views left the outer tab on 1, so it goes back to 0 before the inner
             // page is chosen.
             w.selectTab("main_tablayout", 0);
             w.selectTab("page_layout", 1);
             w.setControlBackground("backgroudlayout", "skin/backgroud_complete.png");
             w.setControlText("text_startshortcut", language.text("install_page", "finish_label"));
             w.setControlVisible("text_fail_advice", false);
             w.setControlVisible("img_warning", false);
         }},
    };
    bool saved = true;
    for (const auto& [name, prepare] : views) {
        prepare(window);
        // Noted after prepare, which may have changed the size.
        sizes.note(name);
        // The call stands left of && so that an earlier failure doesn't skip the remaining
        // pictures.
        saved = save(window, folder, name) && saved;
    }
    // The sizes are written even when a picture failed, for the same reason.
    return sizes.save(folder) && saved;
}

// A box as the installer builds it.
bool saveBox(skin::SkinWindow& box, bool created, const QString& folder, const char* view) {
    // Takes the result of the box's own Create, which the callers run first, and neither shows nor
    // grabs a box that failed.
    if (!created) {
        std::fprintf(stderr, "skinshot: the %s box cannot be built\n", view);
        return false;
    }
    box.show();
    return save(box, folder, view);
}

bool renderMessageBox(const app::WindowServices& services, const Language& language,
                      const QString& folder, const char* view, install::MessageKind kind,
                      base::NetworkFailure cause = {}) {
    MessageBoxWnd box(services, kind, language.index, std::move(cause));
    return saveBox(box, box.Create(), folder, view);
}

bool renderSignInBox(const app::WindowServices& services, const Language& language,
                     const QString& folder, const char* view, ProxySignInWnd::Question question) {
    ProxySignInWnd box(services.skin, language.index, std::move(question));
    // The result is kept for saveBox, so that the password field can be filled in before the
    // picture is taken.
    const bool created = box.Create();
    box.setControlText("signin_password", "secret");
    return saveBox(box, created, folder, view);
}

// Renders a plain question, an error with its cause, and the sign-in box on a first request and
// after a refusal, where a user name is passed in as well. Each box is tried even if one before it
// failed.
bool renderBoxes(const app::WindowServices& services, const Language& language,
                 const QString& folder) {
    using install::MessageKind;
    // The longest cause line: a certificate with its issuer's name.
    const base::NetworkFailure untrusted{base::NetworkCause::CertificateUntrusted, 0,
                                         "Quornhaven Example Root CA 2"};
    const std::string proxy = "proxy.example.com:3128";
    bool saved =
        renderMessageBox(services, language, folder, "messagebox", MessageKind::CancelQuestion);
    saved = renderMessageBox(services, language, folder, "messagebox-cause",
                             MessageKind::AddressFailed, untrusted) &&
            saved;
    saved = renderSignInBox(services, language, folder, "signin",
                            {proxy, base::SignInRequest::First, ""}) &&
            saved;
    saved = renderSignInBox(services, language, folder, "signin-refused",
                            {proxy, base::SignInRequest::AfterRefusal, "alice"}) &&
            saved;
    return saved;
}

// One window serves both pictures; only the frame changes between them. If it can't be created,
// neither is taken.
bool renderWaitingWindow(const app::WindowServices& services, const QString& folder) {
    CAlientWnd waiting(services, nullptr, "Quornhaven Oskra", "", 3, 0);
    if (!waiting.Create()) return false;
    waiting.show();
    bool saved = true;
    for (const auto& [frame, view] : {std::pair{5, "waiting"}, std::pair{10, "waiting-frame10"}}) {
        waiting.ShowFrame(frame);
        saved = save(waiting, folder, view) && saved;
    }
    return saved;
}

}  // namespace

// Exits with 2 on wrong usage, 1 if the skin can't be read or a language or picture failed, and 0
// if everything was written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: skinshot OUTDIR\n", stderr);
        return 2;
    }
    // Has to be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin. A value from the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    skin::installFontSubstitutions();
    std::string error;
    const auto package = skin::embeddedSkin(error);
    if (!package) {
        std::fprintf(stderr, "skinshot: the embedded skin is unreadable: %s\n", error.c_str());
        return 1;
    }
    app::WindowServices services;
    // The boxes and the waiting window get the package through the services; the main window is
    // handed it directly.
    services.skin = package;
    bool allSaved = true;
    for (int index = 0; index < skin::kLanguageCount; ++index) {
        Language language{&skin::kLanguages[static_cast<std::size_t>(index)], index, std::nullopt};
        language.document =
            skin::loadLayout(*package, "language/" + std::string(language.info->file), error);
        // An unreadable language is reported and makes the run fail, but the others are still
        // rendered.
        if (!language.document) {
            std::fprintf(stderr, "skinshot: %s\n", error.c_str());
            allSaved = false;
            continue;
        }
        const QString folder = QString::fromLocal8Bit(argv[1]) + "/" + language.stem();
        // Creates missing parent folders too, and accepts a folder that already exists, so a rerun
        // writes over the old pictures.
        QDir().mkpath(folder);
        allSaved = renderMainWindow(package, language, folder) && allSaved;
        allSaved = renderBoxes(services, language, folder) && allSaved;
        allSaved = renderWaitingWindow(services, folder) && allSaved;
    }
    return allSaved ? 0 : 1;
}
