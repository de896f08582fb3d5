/*
 * Builds the zoom percentage dialog, checks what is typed and hands an accepted number to the
 * caller's function. The constructor works in a fixed order: child widgets first, then the layout,
 * then style and starting text, then the size measured from the final fonts, and last the
 * position. OK and Enter meet in applyOrSelect, which closes the dialog only when ApplyZoomPercent
 * succeeds; Cancel and Esc reject it. Keys reach these handlers through an event filter on the
 * text field.
 */
#include "zoom_dialog.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/message_seam.h"
#include "platform/screen_place.h"
#include "prefs/display_style.h"

namespace oxapp {

namespace {

// The stored layout, which larger fonts widen and heighten.
constexpr int kClientWidth = 394;
constexpr int kClientHeight = 131;
constexpr int kMargin = 8;
constexpr int kPanelMargin = 12;
constexpr int kButtonWidth = 89;
constexpr int kButtonHeight = 33;
constexpr int kEditWidth = 73;
// A larger entry is lowered to this value, not refused.
constexpr int kMaxPercent = 5000;
// The widest text the field needs to show whole.
const QString kWidestPercent = QStringLiteral("5000%");

// Works on a copy of the widget's font, so the weight changes while family and size carry over.
void makeBold(QWidget* widget) {
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

// Accepts ASCII digits only, where QChar::isDigit would let other scripts through. Signs, spaces
// and decimal points fail here, so no negative number reaches the conversion.
bool isPercentCharacter(QChar c) {
    return c == QLatin1Char('%') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// Qt reports the main key as Key_Return and the keypad's as Key_Enter.
bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The field's width: the stored 73 pixels, or more when its font needs room for "5000%".
int editWidth(const QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    const QFontMetrics metrics = edit->fontMetrics();
    // Two average characters of slack keep the widest text from touching the field's ends.
    const QSize text(metrics.horizontalAdvance(kWidestPercent) + 2 * metrics.averageCharWidth(),
                     metrics.height());
    // The style adds its frame and padding to the bare text size.
    return std::max(
        kEditWidth,
        edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, edit).width());
}

}  // namespace

TDemo1GetInfo::TDemo1GetInfo(int currentScale, ZoomSetter setZoom,
                             const oxprefs::DisplayStyle& style, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), setZoom_(std::move(setZoom)) {
    setObjectName("Demo1GetInfo");
    setWindowTitle("Select Zoom Percentage");
    // Child widgets inherit this darker background, which is why buildPanel sets the panel's
    // colour back.
    QPalette workspace = palette();
    workspace.setColor(QPalette::Window, workspace.color(QPalette::Active, QPalette::Dark));
    setPalette(workspace);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kMargin);
    buildPanel();
    buildButtons();
    layout->addWidget(Panel1, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addStretch();
    buttons->addWidget(Cancelbutton);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Styling comes before fitToFonts, which measures the fonts now in force, and centring comes
    // last because it depends on the final size.
    FormCreate(currentScale, style);
    fitToFonts();
    oxplatform::centreOnScreen(this);
}

void TDemo1GetInfo::buildPanel() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameStyle(QFrame::NoFrame);
    // The panel keeps the ordinary window colour, so its texts read as on any dialog.
    QPalette ordinary = Panel1->palette();
    // Taken from the application, since the panel's own palette has already inherited the dialog's
    // dark one.
    ordinary.setColor(QPalette::Window, QGuiApplication::palette().color(QPalette::Window));
    Panel1->setPalette(ordinary);
    Panel1->setAutoFillBackground(true);

    // Label and field side by side across the middle of the panel.
    Label1 = new QLabel("Enter zoom percentage:", Panel1);
    Label1->setObjectName("Label1");
    makeBold(Label1);
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName("Edit1");
    Edit1->installEventFilter(this);
    // The caption has no "&", so this adds no shortcut key; it ties the caption to the field for
    // accessibility.
    Label1->setBuddy(Edit1);
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin);
    row->addWidget(Label1);
    row->addStretch();
    row->addWidget(Edit1);
}

void TDemo1GetInfo::buildButtons() {
    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    makeBold(OKButton);
    connect(OKButton, &QPushButton::clicked, this, &TDemo1GetInfo::OKButtonClick);

    Cancelbutton = new QPushButton("Cancel", this);
    Cancelbutton->setObjectName("Cancelbutton");
    makeBold(Cancelbutton);
    connect(Cancelbutton, &QPushButton::clicked, this, &TDemo1GetInfo::CancelbuttonClick);
    for (QPushButton* button : {OKButton, Cancelbutton}) {
        button->setMinimumSize(kButtonWidth, kButtonHeight);
        // The height stays fixed, so spare height goes to the stretches around the buttons.
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
}

void TDemo1GetInfo::FormCreate(int currentScale, const oxprefs::DisplayStyle& style) {
    oxprefs::ApplyDisplayStyle(this, style);
    // A scale of 0 or below leaves the field empty, and pressing OK then brings the message for
    // empty text.
    if (currentScale > 0) Edit1->setText(QString::number(currentScale));
    // Typing replaces the value shown rather than adding to it.
    Edit1->selectAll();
}

// The stored size, or larger where the fonts of the display style need it; never resizable.
void TDemo1GetInfo::fitToFonts() {
    // Set before the layout is asked for its size hint, so that the hint counts a widened field.
    Edit1->setFixedWidth(editWidth(Edit1));
    // Each dimension takes the larger value: a hint of 410 by 120 gives 410 by 131.
    setFixedSize(layout()->sizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));
}

bool TDemo1GetInfo::ApplyZoomPercent() {
    QString text = Edit1->text();
    // Tested first, because all_of answers true for an empty text.
    if (text.isEmpty()) {
        oxplatform::showMessage(this, QString(), "You needed to enter in a valid zoom percentage.");
        return false;
    }
    if (!std::all_of(text.cbegin(), text.cend(), isPercentCharacter)) {
        oxplatform::beep();
        return false;
    }
    // "50%" becomes "50"; a lone "%" becomes empty and fails the conversion below.
    if (text.contains(QLatin1Char('%'))) text.chop(1);
    bool converted = false;
    const int value = text.toInt(&converted, 10);
    // Also reached by digits too large for an int, such as 99999999999.
    if (!converted) {
        oxplatform::showMessage(this, QGuiApplication::applicationDisplayName(),
                                "'" + text + "' is not a valid integer value",
                                oxplatform::MessageButtons::Ok, oxplatform::MessageIcon::Error);
        return false;
    }
    // 9000 is passed on as 5000. With no setter the entry still counts as accepted.
    if (setZoom_) setZoom_(std::clamp(value, 0, kMaxPercent));
    return true;
}

// On failure the text is selected again, so the next typing replaces the refused entry.
void TDemo1GetInfo::applyOrSelect() {
    if (ApplyZoomPercent())
        accept();
    else
        Edit1->selectAll();
}

void TDemo1GetInfo::OKButtonClick() {
    applyOrSelect();
}

void TDemo1GetInfo::CancelbuttonClick() {
    reject();
}

bool TDemo1GetInfo::Edit1KeyDown(int key) {
    if (key != Qt::Key_Escape) return false;
    CancelbuttonClick();
    return true;
}

// Answering true consumes the key; otherwise Enter would go on to the dialog and could press its
// default button as well.
bool TDemo1GetInfo::Edit1KeyPress(int key) {
    if (!isEnter(key)) return false;
    applyOrSelect();
    return true;
}

bool TDemo1GetInfo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter carries the keypad modifier, so that one is let through; combinations such
        // as Shift+Enter go to the field untouched.
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        return Edit1KeyDown(key->key()) || Edit1KeyPress(key->key());
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace oxapp
