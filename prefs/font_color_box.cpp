#include "font_color_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>

#include "prefs/display_style.h"

namespace oxprefs {

namespace {

struct BasicColor {
    const char* name;
    quint32 value;  // 0x00BBGGRR
};

constexpr BasicColor kBasicColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
};

// Marks the item that holds a start value of its own.
constexpr int kOwnValueRole = Qt::UserRole + 1;

QIcon swatch(quint32 value) {
    QPixmap pixmap(16, 12);
    pixmap.fill(colorFromValue(value));
    return QIcon(pixmap);
}

bool isBasic(quint32 value) {
    for (const BasicColor& c : kBasicColors)
        if (c.value == value) return true;
    return false;
}

}  // namespace

FontColorBox* FontColorBox::attach(QFontDialog* dialog) {
    // The effects group holds the dialog's check boxes; the colour belongs with them.
    auto* effect = dialog->findChild<QCheckBox*>();
    QWidget* effects = effect ? effect->parentWidget() : dialog;
    auto* box =
        new FontColorBox(dialog->findChild<QLineEdit*>("qt_fontDialog_sampleEdit"), effects);
    effects->layout()->addWidget(box);
    return box;
}

FontColorBox::FontColorBox(QWidget* sample, QWidget* parent) : QWidget(parent), sample_(sample) {
    setObjectName("FontColorBox");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel("&Color:", this);
    ColorList = new QComboBox(this);
    ColorList->setObjectName("ColorList");
    caption->setBuddy(ColorList);
    for (const BasicColor& c : kBasicColors) ColorList->addItem(swatch(c.value), c.name, c.value);
    row->addWidget(caption);
    row->addWidget(ColorList, 1);
    connect(ColorList, &QComboBox::currentIndexChanged, this, &FontColorBox::tintSample);
}

void FontColorBox::setValue(quint32 value) {
    if (ColorList->itemData(0, kOwnValueRole).toBool()) ColorList->removeItem(0);
    if (!isBasic(value)) {
        ColorList->insertItem(0, swatch(value), value & kSystemColor ? "System" : "Custom", value);
        ColorList->setItemData(0, true, kOwnValueRole);
    }
    ColorList->setCurrentIndex(ColorList->findData(value));
    tintSample();
}

quint32 FontColorBox::value() const {
    return ColorList->currentData().toUInt();
}

void FontColorBox::tintSample() {
    if (!sample_) return;
    QPalette palette = sample_->palette();
    palette.setColor(QPalette::Text, colorFromValue(value()));
    sample_->setPalette(palette);
}

}  // namespace oxprefs
