// TDisplayPref, the display preferences dialog: the font and the background colour of each kind
// of control, that is the slots of the display style tables it is handed (the Program's, which
// the frame hands it). Each confirmed change restyles the
// dialog and the main frame at once; windows already open keep their style until they are
// created again, and the tables reach the settings file at exit. The frame creates it, runs it
// modally (oxplatform::runModal) and frees it. UI thread only.
#pragma once

#include <QDialog>
#include <QPointer>

#include "prefs/display_style.h"

class QColorDialog;
class QFontDialog;
class QListWidget;
class QPushButton;

namespace oxprefs {

class FontColorBox;

class TDisplayPref : public QDialog {
    Q_OBJECT
  public:
    // Edits `style`, which must outlive the dialog. `mainFrame` (may be null) is restyled with
    // the dialog after each change and is the dialog's parent. The dialog centres itself on the
    // screen; it is not styled at creation.
    TDisplayPref(DisplayStyle& style, QWidget* mainFrame);

    // One item for each slot but the last, sorted; the slot is the item's Qt::UserRole data.
    QListWidget* ColorLB;
    QPushButton* Button1;  // "Change Font"
    QPushButton* Button2;  // "Change Color"
    // Run through oxplatform::runModal; widget-based, so that the font colour can sit in it.
    QFontDialog* SelFont;
    FontColorBox* SelFontColor;
    QColorDialog* ColorDialog1;

    // The selected items' slots, in list order.
    QList<int> selectedSlots() const;

    void Button1Click();
    void Button2Click();

  private:
    void FormCreate();
    void restyle();

    DisplayStyle& style_;
    QPointer<QWidget> mainFrame_;
    // What the font and colour dialogs start with when no item is selected: what they were last
    // given or last chose.
    StyleFont lastFont_;
    quint32 lastColor_ = 0;
};

}  // namespace oxprefs
