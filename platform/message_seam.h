// Message boxes, the beep and modal runs go through here, so that tests can answer and record
// them instead of a person. Without a responder the real Qt boxes show.
#pragma once

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace oxplatform {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };
enum class MessageIcon { None, Information, Warning, Error, Question };

struct MessageRecord {
    QWidget* owner = nullptr;
    QString caption;
    QString text;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
};

// Shows a message box over `owner` (none: a box of its own) and answers the button pressed;
// closing the box without a button answers Cancel, or Ok for a box with only Ok, or No for a
// box of Yes and No.
MessageAnswer showMessage(QWidget* owner, const QString& caption, const QString& text,
                          MessageButtons buttons = MessageButtons::Ok,
                          MessageIcon icon = MessageIcon::None);

// Shows a message box with an OK button over `owner` (none: a box of its own) and returns at
// once, without waiting for the box to be closed: for what the user should know while the
// program goes on, such as a problem found at start-up while files open. The box deletes
// itself when closed. Tests' responders receive it like any message; their answer is ignored.
void showNotice(QWidget* owner, const QString& caption, const QString& text,
                MessageIcon icon = MessageIcon::Information);

// The platform's warning sound.
void beep();

// Runs `dialog` modally and answers its result (QDialog::exec). Tests that installed a modal
// hook get the dialog once it is shown, to drive it; the run ends when the dialog closes.
int runModal(QDialog* dialog);

// --- For tests -------------------------------------------------------------------------------
using MessageResponder = std::function<MessageAnswer(const MessageRecord&)>;
// Every message goes to `responder` instead of the screen (nullptr restores the boxes).
void setMessageResponder(MessageResponder responder);
// Called with each dialog run by runModal once it shows (nullptr: none).
void setModalHook(std::function<void(QDialog*)> hook);
int beepCount();

}  // namespace oxplatform
