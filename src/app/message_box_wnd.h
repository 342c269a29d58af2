// A skinned modal message box of one kind, with texts in the current
// language and, after a network failure, a line naming its cause. Whoever
// shows it deletes it once ShowModal has returned, outside the box's own
// event loop.
#pragma once

#include <optional>

#include "app/message_kinds.h"
#include "app/window_services.h"
#include "base/network_cause.h"
#include "install/message_kind.h"
#include "skin/toolkit/skin_window.h"

class MessageBoxWnd : public skin::SkinWindow {
  public:
    // A cause other than None adds its line under the box's text.
    MessageBoxWnd(const app::WindowServices& services, install::MessageKind kind, int language,
                  const base::NetworkFailure& cause = {});
    // A line of its own, in the box's language, under the box's text; none
    // when empty.
    MessageBoxWnd(const app::WindowServices& services, install::MessageKind kind, int language,
                  QString causeLine);
    // A box of the content's kind with the content's texts.
    MessageBoxWnd(const app::WindowServices& services, const app::BoxContent& content,
                  int language);

    // Builds the box from "MessageBox.xml"; false when the skin cannot.
    bool Create();
    // Builds the box, restores a minimised owner, centres the box over it and
    // waits until the box closes; how the user closed it. A box the skin
    // cannot build counts as dismissed.
    install::BoxAnswer ShowModal(QWidget* owner);

  protected:
    void initWindow() override;
    void notify(const skin::Notification& notification) override;
    bool handleKey(int key) override;

  private:
    MessageBoxWnd(const app::WindowServices& services, std::optional<app::BoxContent> content,
                  install::MessageKind kind, int language, QString causeLine);

    const char* defaultButton() const;
    void fillTexts();
    void showCause();
    QString description() const;
    void onClick(const QString& sender);
    void answer(install::BoxAnswer answer);

    const app::WindowServices& m_services;
    const std::optional<app::BoxContent> m_content;
    const install::MessageKind m_kind;
    const int m_language;
    const QString m_causeLine;
    install::BoxAnswer m_answer = install::BoxAnswer::Dismissed;
};
