// A skinned modal message box of one kind, with texts in the current
// language. Whoever shows it deletes it once ShowModal has returned, outside
// the box's own event loop.
#pragma once

#include "app/window_services.h"
#include "install/message_kind.h"
#include "skin/toolkit/skin_window.h"

class InstallUIMainWnd;

class MessageBoxWnd : public skin::SkinWindow {
  public:
    MessageBoxWnd(const app::WindowServices& services, install::MessageKind kind, int language);

    // Builds the box, restores a minimised owner, centres the box over it and
    // waits until the box closes. Returns the box's close code.
    int ShowModal(InstallUIMainWnd* owner);

  protected:
    void initWindow() override;
    void notify(const skin::Notification& notification) override;
    bool handleKey(int key) override;

  private:
    void fillTexts();
    void onClick(const QString& sender);
    void askOwnerToDeletePackage();

    const app::WindowServices& m_services;
    const install::MessageKind m_kind;
    const int m_language;
    InstallUIMainWnd* m_owner = nullptr;
};
