// Keys pressed as the user presses them: at the widget with the focus (or
// the window while none has it), the release following the press.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace testsupport {

// held: the press repeats a key held down.
inline void pressKey(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString& text = {}, bool held = false) {
    QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text, held);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// Types text into the widget with the focus, one key per character.
inline void typeText(QWidget& window, const QString& text) {
    for (const QChar character : text)
        pressKey(window, QChar(character).toUpper().unicode(), Qt::NoModifier, character);
}

// Brings a shown window to the front, as a click on it would.
inline void activate(QWidget& window) {
    window.show();
    window.activateWindow();
    QApplication::processEvents();
}

}  // namespace testsupport
