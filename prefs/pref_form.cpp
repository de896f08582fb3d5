#include "pref_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <iterator>

#include "im_api.h"
#include "platform/screen_place.h"
#include "prefs/display_style.h"

namespace oxprefs {

namespace {

constexpr int kClientWidth = 480;
constexpr int kClientHeight = 311;
constexpr int kComboLeft = 96;
constexpr int kComboWidth = 105;
constexpr int kLabelLeft = 16;
constexpr int kDitherWidth = 201;
constexpr int kViewBoxWidth = 201;
constexpr int kSuspendBoxWidth = 200;

constexpr int bit(oxim::TAttributes attribute) {
    return 1 << attribute;
}
constexpr int kDitherBits = bit(oxim::sDITHER_FAST) | bit(oxim::sDITHER_ENABLE);

// The dithering list's items by index: the dithering bits each one stands for.
constexpr int kDitherChoices[] = {0, kDitherBits, bit(oxim::sDITHER_ENABLE)};

// The alignment lists' items by index; an item's index is not its alignment code.
constexpr oxim::TIM_ALignH kHorizontalChoices[] = {oxim::IM_ALIGNH_LEFT, oxim::IM_ALIGNH_CENTER,
                                                   oxim::IM_ALIGNH_RIGHT};
constexpr oxim::TIM_AlignV kVerticalChoices[] = {oxim::IM_ALIGNV_TOP, oxim::IM_ALIGNV_CENTER,
                                                 oxim::IM_ALIGNV_BOTTOM};

constexpr int kScalingChoices = 5;  // item i stands for scale code -i

struct OptionBox {
    QCheckBox* TPrefForm::*box;
    const char* name;
    const char* caption;
    int x, y;
    int bit;
};

const OptionBox kViewBoxes[] = {
    {&TPrefForm::ANTI_ALIAS, "ANTI_ALIAS", "Enable Anti-Aliasing", 16, 56, bit(oxim::sANTI_ALIAS)},
    {&TPrefForm::VIEW_SCROLLBARS, "VIEW_SCROLLBARS", "Enable Scrollbars", 16, 82,
     bit(oxim::sVIEW_SCROLLBARS)},
    {&TPrefForm::VIEW_PROGRESSIVE, "VIEW_PROGRESSIVE", "View Durring Decode", 16, 108,
     bit(oxim::sVIEW_PROGRESSIVE)},
};

// In tab order: down the left column, then down the right one.
const OptionBox kSuspendBoxes[] = {
    {&TPrefForm::SUSPEND_KEY, "SUSPEND_KEY", "Keyboard Events", 8, 20, 1},
    {&TPrefForm::SUSPEND_MOUSE_MOVE, "SUSPEND_MOUSE_MOVE", "Mouse Move Events", 8, 43, 2},
    {&TPrefForm::SUSPEND_MOUSE_BUTTONS, "SUSPEND_MOUSE_BUTTONS", "Mouse Button Events", 8, 66, 4},
    {&TPrefForm::SUSPEND_TIMER, "SUSPEND_TIMER", "Timer Events", 8, 88, 16},
    {&TPrefForm::SUSPEND_POSTMSG, "SUSPEND_POSTMSG", "Post Message Events", 240, 20, 8},
    {&TPrefForm::SUSPEND_SEND_MSG, "SUSPEND_SEND_MSG", "Send Message Events", 240, 43, 64},
    {&TPrefForm::SUSPEND_PAINT, "SUSPEND_PAINT", "Paint Events", 240, 66, 32},
};

template <typename Row, size_t N>
const Row* rowOf(const Row (&rows)[N], const TPrefForm* form, const QCheckBox* box) {
    for (const Row& row : rows)
        if (form->*row.box == box) return &row;
    return nullptr;
}

template <typename T, size_t N>
int indexOf(const T (&choices)[N], T value) {
    const auto at = std::find(std::begin(choices), std::end(choices), value);
    return at == std::end(choices) ? -1 : int(at - std::begin(choices));
}

QGroupBox* groupBox(const char* name, const QString& title, const QRect& place, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    group->setGeometry(place);
    return group;
}

QComboBox* dropDownList(const char* name, const QStringList& items, QPoint at, int width,
                        QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);
    combo->setGeometry(at.x(), at.y(), width, combo->sizeHint().height());
    return combo;
}

QLabel* label(const char* name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

}  // namespace

TPrefForm::TPrefForm(PrefDefaults& defaults, const DisplayStyle& displayStyle, QWidget* mainFrame,
                     Hooks hooks)
    : QDialog(mainFrame, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      defaults_(defaults),
      mainFrame_(mainFrame),
      hooks_(std::move(hooks)) {
    setObjectName("PrefForm");
    setWindowTitle("Orvex' for Windows Image File Viewer Preferences");
    setFixedSize(kClientWidth, kClientHeight);
    buildAlignment();
    buildScaling();
    buildViewOptions();
    buildSuspend();
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "Ok", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(195, 276, 89, 33);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    FormCreate(displayStyle);
    BitBtn1->setFocus();
    oxplatform::centreOnScreen(this);
}

void TPrefForm::buildAlignment() {
    GroupBox2 = groupBox("GroupBox2", "Default Alignment:", {8, 8, 217, 77}, this);
    Label1 = label("Label1", "Horizontal:", GroupBox2);
    ComboBox3 = dropDownList("ComboBox3", {"Align Left", "Align Center", "Align Right"},
                             {kComboLeft, 20}, kComboWidth, GroupBox2);
    Label2 = label("Label2", "Vertical:", GroupBox2);
    ComboBox4 = dropDownList("ComboBox4", {"Align Top", "Align Center", "Align Bottom"},
                             {kComboLeft, 46}, kComboWidth, GroupBox2);
    connect(ComboBox3, &QComboBox::activated, this, &TPrefForm::ComboBox3Change);
    connect(ComboBox4, &QComboBox::activated, this, &TPrefForm::ComboBox4Change);
}

void TPrefForm::buildScaling() {
    GroupBox4 = groupBox("GroupBox4", "Default Scaling:", {8, 88, 217, 57}, this);
    Label3 = label("Label3", "View:", GroupBox4);
    ScalingAttributes = dropDownList(
        "ScalingAttributes",
        {"Shrink to Fit", "Grow to Fit", "Stretch to Fit", "Fit to Sides", "Fit to Height"},
        {kComboLeft, 24}, kComboWidth, GroupBox4);
    connect(ScalingAttributes, &QComboBox::activated, this, &TPrefForm::ScalingAttributesChange);
}

void TPrefForm::buildViewOptions() {
    GroupBox1 = groupBox("GroupBox1", "Default View Options:", {240, 8, 233, 137}, this);
    Dither1 = dropDownList(
        "Dither1",
        {"No Dithering", "Normal Dithering Algorithm", "High Quality Dithering Algorithm"},
        {16, 20}, kDitherWidth, GroupBox1);
    connect(Dither1, &QComboBox::activated, this, &TPrefForm::Dither1Change);
    for (const OptionBox& row : kViewBoxes) {
        auto* box = new QCheckBox(row.caption, GroupBox1);
        box->setObjectName(row.name);
        box->setGeometry(row.x, row.y, kViewBoxWidth, box->sizeHint().height());
        this->*row.box = box;
        connect(box, &QCheckBox::toggled, this, [this, box] { ViewOptionClick(box); });
    }
}

void TPrefForm::buildSuspend() {
    GroupBox3 = groupBox("GroupBox3", "Suspend Decode/Display On:", {8, 156, 465, 113}, this);
    for (const OptionBox& row : kSuspendBoxes) {
        auto* box = new QCheckBox(row.caption, GroupBox3);
        box->setObjectName(row.name);
        box->setGeometry(row.x, row.y, kSuspendBoxWidth, box->sizeHint().height());
        this->*row.box = box;
        connect(box, &QCheckBox::toggled, this, [this, box] { SuspendClick(box); });
    }
}

void TPrefForm::FormCreate(const DisplayStyle& displayStyle) {
    ApplyDisplayStyle(this, displayStyle);
    fitControlsToFonts();
    const int scaleItem = -defaults_.scale;
    ScalingAttributes->setCurrentIndex(scaleItem >= 0 && scaleItem < kScalingChoices ? scaleItem
                                                                                     : -1);
    ComboBox4->setCurrentIndex(indexOf(kVerticalChoices, defaults_.alignV));
    ComboBox3->setCurrentIndex(indexOf(kHorizontalChoices, defaults_.alignH));
    const int attributes = defaults_.attributes;
    if (!(attributes & bit(oxim::sDITHER_ENABLE)))
        Dither1->setCurrentIndex(0);
    else
        Dither1->setCurrentIndex(attributes & bit(oxim::sDITHER_FAST) ? 1 : 2);
    for (const OptionBox& row : kViewBoxes) (this->*row.box)->setChecked(attributes & row.bit);
    IM_SetSuspendMask(defaults_.suspendMask);
    PrefLoading = true;
    for (const OptionBox& row : kSuspendBoxes)
        if (defaults_.suspendMask & row.bit) (this->*row.box)->setChecked(true);
    PrefLoading = false;
}

// Lists and boxes take the height their styled font needs; a label stands level with its list.
void TPrefForm::fitControlsToFonts() {
    for (QComboBox* combo : {ComboBox3, ComboBox4, ScalingAttributes, Dither1})
        combo->resize(combo->width(), combo->sizeHint().height());
    for (QCheckBox* box : findChildren<QCheckBox*>())
        box->resize(box->width(), box->sizeHint().height());
    const std::pair<QLabel*, QComboBox*> rows[] = {
        {Label1, ComboBox3}, {Label2, ComboBox4}, {Label3, ScalingAttributes}};
    for (const auto& [l, combo] : rows)
        l->move(kLabelLeft, combo->y() + (combo->height() - l->height()) / 2);
}

void TPrefForm::ScalingAttributesChange() {
    if (ScalingAttributes->currentIndex() < 0) return;
    defaults_.scale = -ScalingAttributes->currentIndex();
    reportChange();
}

void TPrefForm::ComboBox3Change() {
    const int item = ComboBox3->currentIndex();
    if (item < 0) return;
    defaults_.alignH = kHorizontalChoices[item];
    reportChange();
}

void TPrefForm::ComboBox4Change() {
    const int item = ComboBox4->currentIndex();
    if (item < 0) return;
    defaults_.alignV = kVerticalChoices[item];
    reportChange();
}

void TPrefForm::Dither1Change() {
    const int item = Dither1->currentIndex();
    if (item < 0) return;
    defaults_.attributes =
        oxim::TAttributesSet((defaults_.attributes & ~kDitherBits) | kDitherChoices[item]);
    reportChange();
}

void TPrefForm::ViewOptionClick(QCheckBox* box) {
    const OptionBox* row = rowOf(kViewBoxes, this, box);
    if (!row) return;
    const int others = defaults_.attributes & ~row->bit;
    defaults_.attributes = oxim::TAttributesSet(box->isChecked() ? others | row->bit : others);
    reportChange();
}

void TPrefForm::SuspendClick(QCheckBox* box) {
    if (PrefLoading) return;
    const OptionBox* row = rowOf(kSuspendBoxes, this, box);
    if (!row) return;
    int& mask = defaults_.suspendMask;
    if (box->isChecked() && !(mask & row->bit))
        mask += row->bit;
    else if (!box->isChecked() && (mask & row->bit))
        mask -= row->bit;
    IM_SetSuspendMask(mask);
    reportChange();
}

void TPrefForm::reportChange() {
    if (hooks_.changed) hooks_.changed(defaults_);
}

void TPrefForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) FormResize();
}

void TPrefForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void TPrefForm::FormResize() {
    if (!mainFrame_ || !isVisible()) return;
    if (isMinimized()) {
        if (mainFrame_->isHidden()) return;
        mainFrame_->hide();
        frameHidden_ = true;
    } else if (frameHidden_) {
        frameHidden_ = false;
        mainFrame_->show();
    }
}

void TPrefForm::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TPrefForm::FormClose() {
    // A dialog closed while minimized must not leave the frame hidden with nothing to bring it
    // back.
    if (frameHidden_ && mainFrame_) {
        frameHidden_ = false;
        mainFrame_->show();
    }
    if (hooks_.closing) hooks_.closing(defaults_);
}

}  // namespace oxprefs
