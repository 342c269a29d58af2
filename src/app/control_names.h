// The skin's controls the windows address by name, one table per part of
// the windows that uses them.
#pragma once

namespace app {

// The main window's frame and its two top-level pages.
inline constexpr struct {
    const char* closeButton = "closebtn";
    const char* minimiseButton = "minbtn";
    const char* runningCloseButton = "install_closebtn";
    const char* runningMinimiseButton = "install_minbtn";
    const char* pages = "main_tablayout";  // the settings page, the running page
    const char* background = "backgroudlayout";
} kFrameControls;

// The pages of kFrameControls.pages.
inline constexpr int kSettingsPage = 0;
inline constexpr int kRunningPage = 1;

// The settings page: the licence, the options and the Install button.
inline constexpr struct {
    const char* blocks = "page_layout";  // the install block, the finished block
    const char* install = "install_btn";
    const char* licenceCheck = "license_checkbox";
    const char* licenceLink = "license_link";
    const char* settingsButton = "install_setting";
    const char* panels = "set_layout";  // the licence panel, the settings panel
    const char* licenceTextLayout = "license_text_layout";
    const char* licenceText = "license_text";
    const char* language = "language_combox";
    const char* languageLabel = "select_language_text";
    const char* folder = "install_file_path_edit";
    const char* folderLabel = "install_path_text";
    const char* browse = "browser_btn";
    const char* spaceNeeded = "space_need";
    const char* spaceFree = "space_free";
    const char* improvementCheck = "agree_improvement_checkbox";
    const char* improvementText = "agree_improvement";
} kSettingsControls;

// The blocks of kSettingsControls.blocks.
inline constexpr int kInstallBlock = 0;
inline constexpr int kFinishedBlock = 1;

// The running page: progress and the slideshow.
inline constexpr struct {
    const char* progressBar = "install_progress";
    const char* progressLabel = "install_label";
    const char* slide = "image_play";
    const char* dotPrefix = "image_play_option";  // + 1, 2, ...
    const char* captionPrefix = "anima_text_";    // + 1, 2, ...: hidden texts
} kRunningControls;

// The finished block of the settings page, in its success and failure forms.
inline constexpr struct {
    const char* finishedLabel = "finish_label";
    const char* retryText = "text_fail_retry";
    const char* adviceLink = "text_fail_advice";
    const char* warning = "img_warning";
    const char* start = "start_app";
    const char* shortcutHint = "text_startshortcut";
} kFinishedControls;

// A message box.
inline constexpr struct {
    const char* yes = "btn_yes";
    const char* no = "btn_no";
    const char* closeButton = "closebtn";
    const char* minimiseButton = "minbtn";
    const char* icon = "iconimage";
    const char* describe = "msg_describe";
    const char* question = "msg_question";
    const char* cause = "msg_cause";
    const char* body = "msg_body";    // the icon beside the texts
    const char* texts = "msg_texts";  // the description over the cause
} kMessageBoxControls;

// The proxy sign-in box.
inline constexpr struct {
    const char* ok = "btn_ok";
    const char* cancel = "btn_cancel";
    const char* closeButton = "closebtn";
    const char* text = "signin_text";
    const char* refused = "signin_refused";
    const char* userLabel = "signin_user_label";
    const char* user = "signin_user";
    const char* passwordLabel = "signin_password_label";
    const char* password = "signin_password";
    const char* body = "signin_body";      // the icon beside the fields
    const char* fields = "signin_fields";  // the texts over the fields
} kSignInControls;

// The waiting window after Start.
inline constexpr struct {
    const char* frame = "foreImage";
    const char* productName = "version";
} kWaitingControls;

}  // namespace app
