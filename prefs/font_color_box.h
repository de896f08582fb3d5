// The colour of a style font, chosen beside Qt's font dialog, which has no colour of its own:
// a "Color:" list of the sixteen basic colours placed with the dialog's effects, that also
// tints the dialog's sample text. UI thread only.
#pragma once

#include <QWidget>

class QComboBox;
class QFontDialog;

namespace oxprefs {

class FontColorBox : public QWidget {
    Q_OBJECT
  public:
    // Puts a new box into `dialog` (a widget-based font dialog, which owns it) and answers it.
    static FontColorBox* attach(QFontDialog* dialog);

    // The colour value (as the style tables hold it) the list starts from. A value that is none
    // of the basic colours, a system colour among them, shows as an item of its own.
    void setValue(quint32 value);
    // The chosen colour's value; the start value itself while its item is chosen, so that a
    // system colour stays one.
    quint32 value() const;

    QComboBox* ColorList;

  private:
    explicit FontColorBox(QWidget* sample, QWidget* parent);
    void tintSample();

    QWidget* sample_;
};

}  // namespace oxprefs
