#include "viewer/info_form.h"

#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "imaging/im_api.h"
#include "platform/masked_address.h"
#include "platform/path_label.h"
#include "viewer/image_status.h"

namespace oxviewer {

namespace {

// The stored size, which larger fonts widen and heighten.
constexpr int kClientWidth = 286;
// The stored height the box takes with a tracker: the bottom of its details.
constexpr int kDesignHeight = 44 + 61;
// A window cannot be zero pixels high on X11; one pixel row under the title bar is the least.
constexpr int kCollapsedClientHeight = 1;
constexpr int kMargin = 4;
constexpr int kColumnGap = 8;

// The widest value a label other than the file name shows, for the box's width: the longest
// month's date, the longest zoom text, large dimensions and counts.
QStringList widestValues() {
    return {FormatFileDate(QDateTime(QDate(2000, 9, 30), QTime(23, 59, 59))),
            QStringLiteral("Stretch to Fit"),
            QStringLiteral("Decoding"),
            QStringLiteral("99999x99999"),
            QStringLiteral("16777216"),
            QStringLiteral("9999 of 9999"),
            QStringLiteral("9999999999")};
}

QLabel* captionLabel(QWidget* parent, int number, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("Label%1").arg(number));
    return label;
}

QLabel* valueLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// One row of a caption and its value in `grid`.
QLabel* addRow(QGridLayout* grid, QWidget* parent, int number, const QString& caption,
               QLabel* value) {
    const int row = grid->rowCount();
    grid->addWidget(captionLabel(parent, number, caption), row, 0);
    grid->addWidget(value, row, 1);
    return value;
}

QGridLayout* captionGrid() {
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kColumnGap);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(1, 1);
    return grid;
}

}  // namespace

TInfoForm::TInfoForm(InfoTracking& tracking, FrameLink link, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      tracking_(tracking),
      link_(std::move(link)) {
    Q_ASSERT(!tracking_.box_);
    tracking_.box_ = this;
    setObjectName(QStringLiteral("InfoForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Image Information"));
    createLabels();
    if (link_.ApplyStyle) link_.ApplyStyle(this);
    fitToFonts();
    ShowTracker(tracking_.InfoTracker);
    show();
}

TInfoForm::~TInfoForm() {
    if (tracking_.box_ == this) tracking_.box_ = nullptr;
    if (link_.Destroyed) link_.Destroyed();
}

void TInfoForm::createLabels() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(0);
    fileRows_ = captionGrid();
    // The file name may be any length: it is shortened in the middle to the box's width.
    auto* fileName = new oxplatform::PathLabel(this);
    fileName->setObjectName(QStringLiteral("FileNm"));
    FileNm = addRow(fileRows_, this, 1, QStringLiteral("Filename:"), fileName);
    SizeLabel = addRow(fileRows_, this, 2, QStringLiteral("File Size:"),
                       valueLabel(this, QStringLiteral("SizeLabel")));
    CreatedLabel = addRow(fileRows_, this, 3, QStringLiteral("File Date:"),
                          valueLabel(this, QStringLiteral("CreatedLabel")));
    layout->addLayout(fileRows_);

    // The details and the error text take the same place: one shows, the other hides.
    auto* details = new QWidget(this);
    details->setObjectName(QStringLiteral("Details"));
    details_ = new QStackedLayout(details);
    InfoPanel = new QFrame(details);
    InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
    InfoPanel->setFrameShape(QFrame::NoFrame);
    panelRows_ = captionGrid();
    InfoPanel->setLayout(panelRows_);
    DimLabel = addRow(panelRows_, InfoPanel, 4, QStringLiteral("Dimensions:"),
                      valueLabel(InfoPanel, QStringLiteral("DimLabel")));
    ColorLabel = addRow(panelRows_, InfoPanel, 5, QStringLiteral("Colors:"),
                        valueLabel(InfoPanel, QStringLiteral("ColorLabel")));
    PageLbl = addRow(panelRows_, InfoPanel, 6, QStringLiteral("Page:"),
                     valueLabel(InfoPanel, QStringLiteral("PageLbl")));
    Zoomlabel = addRow(panelRows_, InfoPanel, 7, QStringLiteral("Zoom:"),
                       valueLabel(InfoPanel, QStringLiteral("Zoomlabel")));
    Status = addRow(panelRows_, InfoPanel, 8, QStringLiteral("Status:"),
                    valueLabel(InfoPanel, QStringLiteral("Status")));
    ErrorMessage = valueLabel(details, QStringLiteral("ErrorMessage"));
    ErrorMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    ErrorMessage->setWordWrap(true);
    details_->addWidget(InfoPanel);
    details_->addWidget(ErrorMessage);
    layout->addWidget(details);
}

// The values of both parts line up, and the box is wide enough for every value but the file
// name, at least as wide as it was designed; it follows the display style's fonts.
void TInfoForm::fitToFonts() {
    int captions = 0;
    for (QGridLayout* grid : {fileRows_, panelRows_})
        for (int row = 0; row < grid->rowCount(); ++row)
            if (QLayoutItem* item = grid->itemAtPosition(row, 0))
                captions = std::max(captions, item->widget()->sizeHint().width());
    for (QGridLayout* grid : {fileRows_, panelRows_}) grid->setColumnMinimumWidth(0, captions);
    const QFontMetrics values = SizeLabel->fontMetrics();
    int widest = 0;
    for (const QString& text : widestValues())
        widest = std::max(widest, values.horizontalAdvance(text));
    clientWidth_ = std::max(kClientWidth, 2 * kMargin + captions + kColumnGap + widest);
}

void TInfoForm::ShowTracker(TImageStatus* tracker) {
    tracking_.InfoTracker = tracker;
    if (!tracker) {
        collapse();
        return;
    }
    PollStatus(*tracker);
    expand();
    const QString fileName = oxplatform::withPasswordMasked(tracker->FileName);
    FileNm->setText(fileName);
    FileNm->setToolTip(fileName);
    SizeLabel->setText(tracker->SizeText);
    CreatedLabel->setText(tracker->DateText);
    if (tracker->LastStatus & IM_STATUS_ERROR) {
        ErrorMessage->setText(tracker->ErrorText);
        details_->setCurrentWidget(ErrorMessage);
    } else {
        ColorLabel->setText(tracker->ColorsText);
        DimLabel->setText(tracker->DimensionsText);
        PageLbl->setText(tracker->PageText);
        Zoomlabel->setText(tracker->ZoomText);
        Status->setText(tracker->StatusWord);
        details_->setCurrentWidget(InfoPanel);
    }
    // Down to the bottom of the details, whose place the error text shares.
    QLayout* rows = layout();
    const int height = rows->hasHeightForWidth() ? rows->totalHeightForWidth(clientWidth_)
                                                 : rows->totalSizeHint().height();
    setClientHeight(std::max(height, kDesignHeight));
}

// Only the title bar stays: every child is hidden, since even one pixel row would show them.
void TInfoForm::collapse() {
    if (!collapsed_) {
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            child->hide();
        collapsed_ = true;
    }
    setClientHeight(kCollapsedClientHeight);
}

void TInfoForm::expand() {
    if (!collapsed_) return;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->show();
    collapsed_ = false;
}

void TInfoForm::setClientHeight(int height) {
    setFixedSize(clientWidth_, height);
}

bool TInfoForm::HandActivationBack() {
    if (!isActiveWindow() || !link_.ActivateFrame) return false;
    link_.ActivateFrame();
    return true;
}

void TInfoForm::setVisible(bool visible) {
    if (visible && !isVisible() && link_.StoredPosition) move(link_.StoredPosition());
    QWidget::setVisible(visible);
}

bool TInfoForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && link_.StartPoll) link_.StartPoll();
    return QWidget::event(event);
}

void TInfoForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (link_.PositionChanged) link_.PositionChanged(pos());
}

}  // namespace oxviewer
