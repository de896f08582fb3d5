#include "display_pref.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QListWidget>
#include <QPushButton>

#include "platform/message_seam.h"
#include "platform/screen_place.h"
#include "prefs/font_color_box.h"

namespace oxprefs {

namespace {

// The dialog's outer size less the border and caption of a fixed dialog, which the window
// manager adds around the client area here.
constexpr int kOuterWidth = 321;
constexpr int kOuterHeight = 153;
constexpr int kBorder = 3;
constexpr int kCaption = 19;
constexpr int kClientWidth = kOuterWidth - 2 * kBorder;
constexpr int kClientHeight = kOuterHeight - 2 * kBorder - kCaption;

// The list's items by slot.
const char* const kSlotNames[] = {"Buttons",    "Combo Boxes",      "Directory List Boxes",
                                  "Edit Boxes", "File List Boxes",  "Labels",
                                  "List Boxes", "Slide Show Window"};

QPushButton* button(const char* name, const QString& caption, const QRect& place, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(place);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TDisplayPref::TDisplayPref(DisplayStyle& style, QWidget* mainFrame)
    : QDialog(mainFrame, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      style_(style),
      mainFrame_(mainFrame) {
    setObjectName("DisplayPref");
    setWindowTitle("Display Preferences");
    setFixedSize(kClientWidth, kClientHeight);

    ColorLB = new QListWidget(this);
    ColorLB->setObjectName("ColorLB");
    ColorLB->setGeometry(24, 20, 121, 97);
    ColorLB->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The list is narrow; a long name is cut short rather than given a scroll bar that would
    // hide another item.
    ColorLB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int slot = 0; slot < int(std::size(kSlotNames)); ++slot) {
        auto* item = new QListWidgetItem(kSlotNames[slot], ColorLB);
        item->setData(Qt::UserRole, slot);
    }
    ColorLB->setSortingEnabled(true);

    Button1 = button("Button1", "Change Font", {168, 28, 109, 25}, this);
    Button2 = button("Button2", "Change Color", {168, 84, 113, 25}, this);
    connect(Button1, &QPushButton::clicked, this, &TDisplayPref::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TDisplayPref::Button2Click);

    SelFont = new QFontDialog(this);
    SelFont->setObjectName("SelFont");
    SelFont->setOption(QFontDialog::DontUseNativeDialog);
    SelFontColor = FontColorBox::attach(SelFont);
    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setObjectName("ColorDialog1");
    ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);

    FormCreate();
    oxplatform::centreOnScreen(this);
}

void TDisplayPref::FormCreate() {
    ColorLB->setCurrentRow(0);
}

QList<int> TDisplayPref::selectedSlots() const {
    QList<int> chosen;
    for (int row = 0; row < ColorLB->count(); ++row)
        if (ColorLB->item(row)->isSelected())
            chosen << ColorLB->item(row)->data(Qt::UserRole).toInt();
    return chosen;
}

void TDisplayPref::Button1Click() {
    const QList<int> targets = selectedSlots();
    if (!targets.isEmpty()) lastFont_ = style_.DisplayFonts[targets.first()];
    SelFont->setCurrentFont(lastFont_.font);
    SelFontColor->setValue(lastFont_.color);
    if (oxplatform::runModal(SelFont) != QDialog::Accepted) return;
    StyleFont chosen;
    chosen.font = SelFont->selectedFont();
    chosen.color = SelFontColor->value();
    chosen.setPitch(QFontInfo(chosen.font).fixedPitch() ? 2 : 1);
    lastFont_ = chosen;
    for (int slot : targets) style_.DisplayFonts[slot] = chosen;
    restyle();
}

void TDisplayPref::Button2Click() {
    const QList<int> targets = selectedSlots();
    if (!targets.isEmpty()) lastColor_ = style_.DisplayColors[targets.first()];
    const QColor start = colorFromValue(lastColor_);
    ColorDialog1->setCurrentColor(start);
    if (oxplatform::runModal(ColorDialog1) != QDialog::Accepted) return;
    const QColor chosen = ColorDialog1->selectedColor();
    // A system colour left as it was stays a system colour and follows the desktop's palette.
    if (chosen.rgb() != start.rgb()) lastColor_ = colorValue(chosen);
    for (int slot : targets) style_.DisplayColors[slot] = lastColor_;
    restyle();
}

void TDisplayPref::restyle() {
    ApplyDisplayStyle(this, style_);
    if (mainFrame_) ApplyDisplayStyle(mainFrame_, style_);
}

}  // namespace oxprefs
