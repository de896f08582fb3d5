#include "message_seam.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <atomic>

namespace oxplatform {

namespace {

MessageResponder& responder() {
    static MessageResponder r;
    return r;
}

std::function<void(QDialog*)>& modalHook() {
    static std::function<void(QDialog*)> hook;
    return hook;
}

std::atomic<int> beeps{0};

QMessageBox::StandardButtons qtButtons(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok:
            return QMessageBox::Ok;
        case MessageButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MessageButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MessageButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::None:
            return QMessageBox::NoIcon;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

MessageAnswer closedAnswer(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok:
            return MessageAnswer::Ok;
        case MessageButtons::YesNo:
            return MessageAnswer::No;
        default:
            return MessageAnswer::Cancel;
    }
}

}  // namespace

MessageAnswer showMessage(QWidget* owner, const QString& caption, const QString& text,
                          MessageButtons buttons, MessageIcon icon) {
    if (responder()) return responder()({owner, caption, text, buttons, icon});
    QMessageBox box(qtIcon(icon), caption, text, qtButtons(buttons), owner);
    box.setEscapeButton(QMessageBox::NoButton);
    const int result = box.exec();
    switch (result) {
        case QMessageBox::Ok:
            return MessageAnswer::Ok;
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        case QMessageBox::Cancel:
            return MessageAnswer::Cancel;
        default:
            return closedAnswer(buttons);
    }
}

void showNotice(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon) {
    if (responder()) {
        responder()({owner, caption, text, MessageButtons::Ok, icon});
        return;
    }
    auto* box = new QMessageBox(qtIcon(icon), caption, text, QMessageBox::Ok, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void beep() {
    ++beeps;
    if (!responder()) QApplication::beep();
}

int runModal(QDialog* dialog) {
    if (modalHook()) {
        auto hook = modalHook();
        QTimer::singleShot(0, dialog, [hook, dialog] { hook(dialog); });
    }
    return dialog->exec();
}

void setMessageResponder(MessageResponder r) {
    responder() = std::move(r);
}
void setModalHook(std::function<void(QDialog*)> hook) {
    modalHook() = std::move(hook);
}
int beepCount() {
    return beeps.load();
}

}  // namespace oxplatform
