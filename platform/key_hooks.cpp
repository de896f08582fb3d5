#include "key_hooks.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace oxplatform {

namespace {

class KeyHookFilter : public QObject {
  public:
    KeyHookFilter(QWidget* widget, KeyHooks hooks) : QObject(widget), hooks_(std::move(hooks)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) return keyPressed(static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::KeyRelease && hooks_.keyUp) {
            const auto* key = static_cast<QKeyEvent*>(event);
            hooks_.keyUp(key->key(), key->modifiers());
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool keyPressed(QKeyEvent* event) {
        int key = event->key();
        if (hooks_.keyDown) hooks_.keyDown(key, event->modifiers());
        if (key == 0) return swallow(event);
        QString text = event->text();
        if (!text.isEmpty() && hooks_.keyPress) {
            hooks_.keyPress(text);
            if (text.isEmpty()) return swallow(event);
        }
        return false;
    }

    static bool swallow(QKeyEvent* event) {
        event->accept();
        return true;
    }

    KeyHooks hooks_;
};

}  // namespace

void installKeyHooks(QWidget* widget, KeyHooks hooks) {
    widget->installEventFilter(new KeyHookFilter(widget, std::move(hooks)));
}

}  // namespace oxplatform
