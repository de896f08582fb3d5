// Key handlers in the manner the windows are written in: a key-down handler that sees the key
// code and may swallow it (by setting it to 0), a key-press handler that sees the character and
// may swallow it (by emptying it), and a key-up handler that runs after every key release.
// UI thread.
#pragma once

#include <QObject>
#include <QString>
#include <Qt>
#include <functional>

class QWidget;

namespace oxplatform {

struct KeyHooks {
    std::function<void(int& key, Qt::KeyboardModifiers shift)> keyDown;
    std::function<void(QString& text)>
        keyPress;  // the key's character; a carriage return for Enter
    std::function<void(int key, Qt::KeyboardModifiers shift)> keyUp;
};

// Runs `hooks` on the key events of `widget` before the widget sees them; a swallowed key never
// reaches the widget (nor, through it, the dialog's default button). The hooks live as long as
// the widget.
void installKeyHooks(QWidget* widget, KeyHooks hooks);

}  // namespace oxplatform
