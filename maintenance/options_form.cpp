#include "options_form.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "control/orvexv.h"
#include "platform/message_seam.h"
#include "platform/screen_place.h"
#include "prefs/display_style.h"

namespace oxmaintenance {

namespace {

constexpr int kClientWidth = 455;
constexpr int kClientHeight = 241;
constexpr int kViewTop = 8;
constexpr int kViewWidth = 185;
constexpr int kViewHeight = 161;
constexpr int kMessageTop = 176;
constexpr int kMessageWidth = 437;
constexpr int kMessageHeight = 33;
constexpr int kButtonTop = 212;
constexpr int kButtonWidth = 85;
constexpr int kButtonHeight = 25;

QFont pixelFont(const QString& family, int pixels, bool bold = false) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Both views come from the stored layout with design-time buffer numbers, which their
// automatic buffer numbering replaces when they are realized at the end of loading.
void loadView(oxim::TOrvexV* view, const char* name, int left, int storedBuffer, bool visible) {
    view->setObjectName(name);
    view->BeginLoading();
    view->setGeometry(left, kViewTop, kViewWidth, kViewHeight);
    view->setBuffer(storedBuffer);
    // Not a tab stop: the keyboard goes to the buttons.
    view->setFocusPolicy(Qt::ClickFocus);
    if (!visible) view->setVisible(false);
    view->Loaded();
}

// Multi-line messages come with carriage returns; the label breaks lines at line feeds.
QString withLineFeeds(QString message) {
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    message.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return message;
}

}  // namespace

TOptionsForm::TOptionsForm(const oxprefs::DisplayStyle& style, QWidget* parent)
    : QDialog(parent, oxplatform::kDialogBorder) {
    setObjectName("OptionsForm");
    setFixedSize(kClientWidth, kClientHeight);
    setFont(pixelFont("System", 13));
    buildViews();
    buildLabels();
    buildButtons();
    oxprefs::ApplyDisplayStyle(this, style);
    oxplatform::centreOnScreen(this);
}

void TOptionsForm::buildViews() {
    OrvexV1 = new oxim::TOrvexV(this);
    loadView(OrvexV1, "OrvexV1", 8, 1000, true);
    OrvexV2 = new oxim::TOrvexV(this);
    loadView(OrvexV2, "OrvexV2", 260, 1002, false);
}

void TOptionsForm::buildLabels() {
    Label1 = new QLabel("-------->", this);
    Label1->setObjectName("Label1");
    Label1->move(204, 80);
    Label1->adjustSize();
    Label1->setAccessibleName("replaces");
    // The arrow lies under the views, so a single view widened across the dialog hides it.
    Label1->lower();

    OptionsLabel = new QLabel(this);
    OptionsLabel->setObjectName("OptionsLabel");
    OptionsLabel->setProperty("autoSize", false);  // a fixed box that wraps its text
    OptionsLabel->setGeometry(8, kMessageTop, kMessageWidth, kMessageHeight);
    OptionsLabel->setFont(pixelFont("MS Sans Serif", 13, true));
    OptionsLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    OptionsLabel->setWordWrap(true);
    // Paths may hold "<" and "&"; they are shown as they are, never as markup.
    OptionsLabel->setTextFormat(Qt::PlainText);
}

QPushButton* TOptionsForm::addButton(const QString& caption, int left,
                                     void (TOptionsForm::*handler)()) {
    auto* button = new QPushButton(caption, this);
    button->setGeometry(left, kButtonTop, kButtonWidth, kButtonHeight);
    connect(button, &QPushButton::clicked, this, handler);
    return button;
}

void TOptionsForm::buildButtons() {
    yes = addButton("&Yes", 6, &TOptionsForm::yesClick);
    yes->setObjectName("yes");
    // A button of the Yes kind is the dialog's default button.
    yes->setDefault(true);
    All = addButton("&All", 97, &TOptionsForm::AllClick);
    All->setObjectName("All");
    RenameBtn = addButton("&Rename", 188, &TOptionsForm::RenameBtnClick);
    RenameBtn->setObjectName("RenameBtn");
    RenameBtn->setVisible(false);
    no = addButton("&No", 279, &TOptionsForm::noClick);
    no->setObjectName("no");
    cancel = addButton("Cancel", 370, &TOptionsForm::cancelClick);
    cancel->setObjectName("cancel");
}

void TOptionsForm::SetupOptions(const QString& firstName, const QString& secondName,
                                const QString& message, bool allowAll, int buffer) {
    All->setEnabled(allowAll);
    OptionsLabel->setText(withLineFeeds(message));
    fitMessage();
    if (buffer != -1) {
        OrvexV1->setBuffer(buffer);
        OrvexV1->setAutoCloseBuf(false);
    } else {
        OrvexV1->setFilename(firstName);
    }
    // A screen reader names each image by its file, as the message does.
    OrvexV1->setAccessibleName(OrvexV1->Filename());
    if (!secondName.isEmpty()) {
        OrvexV2->setFilename(secondName);
        OrvexV2->setAccessibleName(secondName);
        OrvexV2->setVisible(true);
    } else {
        OrvexV1->resize(kClientWidth - 2 * OrvexV1->x(), OrvexV1->height());
    }
}

void TOptionsForm::fitMessage() {
    const int growth = std::max(0, OptionsLabel->heightForWidth(kMessageWidth) - kMessageHeight);
    OptionsLabel->resize(kMessageWidth, kMessageHeight + growth);
    for (QPushButton* button : {yes, All, RenameBtn, no, cancel})
        button->move(button->x(), kButtonTop + growth);
    setFixedSize(kClientWidth, kClientHeight + growth);
    oxplatform::centreOnScreen(this);
}

OptionsAnswer TOptionsForm::run() {
    answer_ = kOptionsCancel;
    answered_ = false;
    oxplatform::runModal(this);
    return answer_;
}

void TOptionsForm::yesClick() {
    answer(kOptionsYes);
}

void TOptionsForm::AllClick() {
    answer(kOptionsAll);
}

void TOptionsForm::RenameBtnClick() {
    answer(kOptionsRename);
}

void TOptionsForm::noClick() {
    answer(kOptionsNo);
}

void TOptionsForm::cancelClick() {
    answer(kOptionsCancel);
}

void TOptionsForm::answer(OptionsAnswer value) {
    answer_ = value;
    answered_ = true;
    close();
}

void TOptionsForm::done(int result) {
    FormClose(result);
}

void TOptionsForm::FormClose(int result) {
    if (!answered_) answer_ = kOptionsCancel;
    answered_ = false;
    QDialog::done(result);
}

}  // namespace oxmaintenance
