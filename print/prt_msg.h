// TPrtMsg, the "Printing" box: a small stay-on-top box, centred on the screen, whose one panel
// names what is being printed. It shows itself when it is made; the print layout window sets
// its text as the job goes on and frees it when the job has ended.
#pragma once

#include <QDialog>

class QLabel;

namespace oxprint {

class TPrtMsg : public QDialog {
    Q_OBJECT
  public:
    explicit TPrtMsg(QWidget* parent = nullptr);

    // The panel filling the box; its text is what the box says.
    QLabel* Msg;

    // Shows `text` at once: the job that follows keeps the event loop from painting.
    void say(const QString& text);

  private:
    bool exposed() const;
};

}  // namespace oxprint
