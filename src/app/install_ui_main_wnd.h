// The installer's main window: the settings page, the running page and the
// finished block, shown over one Setup session. The window only shows: what
// a press means, where things go and how a run goes is the session's.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/finished_block.h"
#include "app/main_window_size.h"
#include "app/running_page.h"
#include "app/settings_page.h"
#include "app/window_services.h"
#include "install/install_view.h"
#include "install/setup_session.h"
#include "skin/toolkit/skin_window.h"

// The window is the view of the runs its session starts: each of the
// InstallView calls may come from the run's thread and is applied on the UI
// thread in call order.
class InstallUIMainWnd : public skin::SkinWindow, public install::InstallView {
  public:
    explicit InstallUIMainWnd(app::WindowServices services);
    // Waits for a run still going (tests; the program ends without it).
    ~InstallUIMainWnd() override;

    // Loads "InstallMainWnd.xml" and opens the session; false when the skin
    // cannot be built.
    bool Create();
    const install::SetupSession& session() const { return m_session; }
    // The language the window speaks; before the window is built, the one it
    // will start in. UI thread.
    int language() const { return m_language; }
    // Waits until the current run has ended, keeping the window answering;
    // its end, or nothing when no run was started.
    std::optional<install::InstallRun::End> WaitForRun();

    // InstallView; safe from any thread.
    void ShowProgress(float percent) override;
    void EnableSlideTimer(bool on) override;
    // A box of the kind, in the current language; from a worker the box runs
    // on the UI thread and the worker waits until it closes.
    install::BoxAnswer ShowMessageBox(install::MessageKind kind) override;
    // The same box with a line naming the network failure's cause.
    install::BoxAnswer ShowNetworkFailure(install::MessageKind kind,
                                          const base::NetworkFailure& cause) override;
    // The path error box with a line naming the folder and why it is refused.
    void ShowFolderFailure(const std::string& folder, platform::FolderRefusal reason) override;
    // The box of the kind with a line saying that the folder's disk is full.
    void ShowSpaceFailure(install::MessageKind kind, const std::string& folder) override;
    void SetShortcutHint(const std::string& markup) override;
    void ShowFailure(const std::string& retryText) override;
    void EndRun() override;
    void ShowStartChoice(bool startButton, bool shortcutHint) override;
    install::BoxAnswer ShowInstallerStartFailure(int error) override;
    void ShowInstallerAlreadyRunning() override;

  protected:
    void initWindow() override;
    void notify(const skin::Notification& notification) override;
    bool handleKey(int key) override;
    bool onSystemClose() override;
    void changeEvent(QEvent* event) override;

  private:
    // Start-up.
    void InitWindow();
    std::string configureLabel(std::string_view name) const;

    // Languages.
    void DetectLanguage();
    void SelectLanguageItem(int index);
    void ApplyLanguage();
    QString GetFontName() const;

    // Reactions.
    void onClick(const QString& sender);
    void onLink(const QString& sender);
    void onLanguageSelected();
    void onLicenceCheckClick();
    void onInstallClick();
    void onStartAppClick();
    void applyPanelStep(const install::PanelStep& step);
    void focusFinishedBlock();
    int BrowseInstallFolder();
    void RequestClose();

    // A run: the checks, the running page and the run's thread; 0 started,
    // -1 refused (a box has said why, where there is one to say it).
    int StartInstall();
    void showCheckBox(const install::RunCheck& check);
    // Starts the installed product and ends the program.
    void LaunchProduct(const install::Launch& launch);

    // The end of a run the user did not see: a desktop notification that
    // brings the window back when picked, and a request for attention.
    bool IsOutOfSight() const;
    void NotifyRunEnd();
    void BringBack(const std::string& activationToken);

    void report(const std::string& category, const std::string& action,
                const std::string& label = {}, bool sendNow = false) const;

    app::WindowServices m_services;
    install::SetupSession m_session;
    SettingsPage m_settings{*this, m_services.windowSystem == app::WindowSystem::Wayland
                                       ? install::PanelSpace::Fixed
                                       : install::PanelSpace::Grows};
    RunningPage m_running{*this};
    FinishedBlock m_finished{*this};
    int m_language = 0;
    // After a run the close button quits; before, it asks first.
    bool m_closeQuits = false;
    // Last: its listener hands the user's pick to this window until it goes.
    std::unique_ptr<platform::DesktopNotification> m_runEndNotice;
};
