// The installer's main window: settings page, running page and the hidden
// data page of the skin, the product record, and the reactions to the user.
// Members keep the names the rest of the installer knows them by.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/screen_size.h"
#include "app/slide_animator.h"
#include "app/window_services.h"
#include "config/configure.h"
#include "install/install_run.h"
#include "install/install_view.h"
#include "install/panel_toggles.h"
#include "skin/toolkit/skin_window.h"

namespace skin {
class SkinButton;
class SkinOption;
class SkinLabel;
class SkinContainer;
class SkinTabLayout;
class SkinCombo;
class SkinEdit;
class SkinProgress;
class SkinControl;
}  // namespace skin

inline constexpr int kMsgShowPanelButtons = skin::kWmUser + 1;
inline constexpr int kMsgRunEnded = skin::kWmUser + 2;
inline constexpr int kMsgDeletePackage = skin::kWmUser + 4;

inline constexpr int kWindowWidth = 650;
inline constexpr int kCompactHeight = 360;
inline constexpr int kFullHeight = 560;

// The window is the view of the installation runs it starts: each of the
// InstallView calls may come from the run's thread and is applied on the UI
// thread in call order.
class InstallUIMainWnd : public skin::SkinWindow, public install::InstallView {
  public:
    explicit InstallUIMainWnd(app::WindowServices services);
    // Waits for a run still going (tests; the program ends without it).
    ~InstallUIMainWnd() override;

    // Loads "InstallMainWnd.xml" and runs InitWindow; false when the skin
    // cannot be built.
    bool Create();

    void RequestClose();
    void SetCompactHeight(bool compact);
    // Download progress mapped onto the bar; safe from any thread.
    void UpdateProgress(std::int64_t downloaded, std::int64_t total);
    // InstallView; safe from any thread.
    void ShowProgress(float percent) override;
    void SetAdviceUrl(const std::string& url) override;
    void EnableSlideTimer(bool on) override;
    // A box of the kind, in the current language; from a worker the box runs
    // on the UI thread and the worker waits until it closes.
    void ShowMessageBox(install::MessageKind kind) override;
    void SetShortcutHint(const std::string& markup) override;
    void ShowFailure(const std::string& retryText) override;
    void EndRun() override;
    void ShowStartChoice(bool startButton, bool shortcutHint) override;

    std::string GetAdviceUrl() const;
    void StopSlideTimer();

    // The slideshow of the running page, from picture 1.
    void StartSlideshow();
    // 0: the number of pictures, 1: their width, 2: their height; else 0.
    int GetSlideMetric(int kind) const;
    void RepaintSlideDots();
    const SlideAnimator* slideAnimator() const { return m_pSlideAnimator.get(); }

    // A run: the checks, the running page and the worker; 0 started, -1
    // refused (the check has shown why) or a run still going.
    int StartInstall();
    bool AppIsRunning();
    bool CheckInstallPath();
    bool CheckFreeSpace();
    int StopProductServices();
    // The path edit's folder with the product folder.
    std::string GetInstallDir() const;
    std::string GetProductExePath() const;
    // Starts the installed product and ends the program.
    void LaunchProduct();
    // The worker's body: one run over what StartInstall copied.
    void InstallThreadFunc(install::RunInput input);
    // Waits until the current run has ended; its end, or nothing when no run
    // was started.
    std::optional<install::InstallRun::End> WaitForRun();
    void DetectLanguage();
    void SelectLanguageItem(int index);
    void ApplyLanguage();
    QString GetFontName() const;
    int BrowseInstallFolder();
    bool UpdateSpaceLabels(const QString& folder);
    std::string GetPackageBaseName() const;
    std::string GetPackageFileName() const;
    // Fills the product folder name once the configuration is Loaded, and the
    // download folder when one can be used; 1 only when both are set.
    int InitDefaultPaths(std::string& downloadDir, std::string& productName,
                         std::string& downloadUrl) const;
    // The run's work folder (temp + package base name + "/"), made when
    // missing; false when it cannot be used.
    bool PrepareDownloadFolder(std::string& workFolder) const;
    // Removes the downloaded package and its resume file; failures are ignored.
    void DeleteDownloadedPackage() const;

    const app::WindowServices& services() const { return m_services; }

    // Controls, looked up by name in InitWindow.
    skin::SkinButton* m_pMinBtn = nullptr;
    skin::SkinButton* m_pCloseBtn = nullptr;
    skin::SkinButton* m_pInstallBtn = nullptr;
    skin::SkinOption* m_pLicenseCheck = nullptr;
    skin::SkinLabel* m_pLicenseLink = nullptr;
    skin::SkinButton* m_pSettingBtn = nullptr;
    skin::SkinTabLayout* m_pSetLayout = nullptr;
    skin::SkinControl* m_pLicenseTextLayout = nullptr;
    skin::SkinLabel* m_pLicenseText = nullptr;
    skin::SkinCombo* m_pLanguageCombo = nullptr;
    skin::SkinEdit* m_pPathEdit = nullptr;
    skin::SkinLabel* m_pSpaceNeedLabel = nullptr;
    skin::SkinLabel* m_pSpaceFreeLabel = nullptr;
    skin::SkinOption* m_pImprovementCheck = nullptr;
    skin::SkinTabLayout* m_pPageLayout = nullptr;
    skin::SkinLabel* m_pFailRetryText = nullptr;
    skin::SkinLabel* m_pFailAdviceText = nullptr;
    skin::SkinControl* m_pWarningImage = nullptr;
    skin::SkinLabel* m_pStartShortcutText = nullptr;
    skin::SkinButton* m_pStartBtn = nullptr;
    skin::SkinControl* m_pBackgroundLayout = nullptr;
    skin::SkinTabLayout* m_pMainTab = nullptr;
    skin::SkinProgress* m_pProgress = nullptr;
    skin::SkinLabel* m_pProgressLabel = nullptr;
    skin::SkinControl* m_pImagePlay = nullptr;
    std::vector<skin::SkinOption*> m_slideOptions;

    std::unique_ptr<CConfigure> m_pConfig;
    std::int32_t m_nDownloaderId = 0;
    std::int32_t m_nGifDuration = 0;
    std::int32_t m_nNeedStart = 0;
    int m_nLanguage = 0;
    int m_nCloseMode = 2;
    bool m_bRetry = false;
    std::string m_strProgressFormat;
    std::string m_strSpaceNeedFormat;
    std::string m_strSpaceFreeFormat;
    float m_fFreeSpaceGB = 0;
    std::string m_strDefaultRoot;
    std::string m_strProductFolder;
    std::string m_strDownloadDir;
    std::string m_strLogPath;
    std::string m_strInstallDir;
    int m_nSlideCount = 0;
    int m_nSlideInterval = 0;
    int m_nSlidePos = 0;
    std::unique_ptr<SlideAnimator> m_pSlideAnimator;

  protected:
    void initWindow() override;
    void notify(const skin::Notification& notification) override;
    bool handleMessage(const skin::WindowMessage& message) override;
    bool onSystemClose() override;
    void onTimer(int id) override;

  private:
    // Start-up.
    void InitWindow();
    void lookUpControls();
    // The slideshow.
    int CountSlideImages() const;
    void onSlideDotSelected(const QString& dot);
    std::string configureLabel(const char* name) const;
    std::int32_t numericLabel(const char* name) const;
    void loadConfiguration(std::int32_t siteId, std::int32_t languageId);
    void setUpDefaultPaths();
    void logStartFacts(std::int32_t siteId, std::int32_t languageId,
                       const ScreenSize& screen) const;
    void reportStart(const ScreenSize& screen);

    // Reactions.
    void onClick(const skin::Notification& notification);
    void onInstallClick();
    void onStartAppClick();
    void onAdviceLink();
    void onLink(const skin::Notification& notification);
    void onItemSelect(const skin::Notification& notification);
    void onLicenceCheckClick();
    void applyPanelStep(const install::PanelStep& step);
    void report(const std::string& category, const std::string& action,
                const std::string& label = {}, bool sendNow = false) const;

    void showFreeSpace();
    void showSpaceNeeded();
    // Runs `work` on the UI thread: at once there, else queued in call order
    // (with BlockingQueuedConnection the caller waits until it has run).
    void onUiThread(std::function<void()> work,
                    Qt::ConnectionType fromOtherThread = Qt::QueuedConnection);

    app::WindowServices m_services;
    install::PanelFlags m_panels;
    // What a run reads, copied on the UI thread as it starts.
    install::RunInput runInput() const;
    std::string runLabel() const;
    // The candidate fitting Downloader_type, for the advice link when the
    // run named no address.
    std::string fallbackAdviceUrl() const;

    // Written by the worker, read by the advice link.
    mutable std::mutex m_adviceUrlLock;
    std::string m_strAdviceUrl;
    // One run at a time; the window owns its thread.
    std::thread m_worker;
    std::atomic<bool> m_runActive{false};
    std::optional<install::InstallRun::End> m_lastEnd;  // written by the worker before it ends
};
