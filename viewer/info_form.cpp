#include "viewer/info_form.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>

#include "viewer/image_status.h"
#include "viewer/info_tracking.h"

namespace oxviewer {

namespace {

constexpr int kClientWidth = 286;
constexpr int kDesignClientHeight = 106;
// A window cannot be zero pixels high on X11; one pixel row under the title bar is the least.
constexpr int kCollapsedClientHeight = 1;
constexpr int kValueColumn = 70;
constexpr int kErrorBit = 8;

// Labels take the size of their text, also when the display style changes their font.
class FittingLabel : public QLabel {
  public:
    FittingLabel(const QString& name, const QString& text, QWidget* parent, int x, int y)
        : QLabel(text, parent) {
        setObjectName(name);
        move(x, y);
        adjustSize();
    }

  protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            adjustSize();
    }
};

void showText(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}

QLabel* captionAndValue(QWidget* parent, int number, const QString& caption,
                        const QString& valueName, int y) {
    new FittingLabel(QStringLiteral("Label%1").arg(number), caption, parent, 0, y);
    return new FittingLabel(valueName, QString(), parent, kValueColumn, y);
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
    setFixedSize(kClientWidth, kDesignClientHeight);
    createLabels();
    if (link_.ApplyStyle) link_.ApplyStyle(this);
    ShowTracker(tracking_.InfoTracker);
    show();
}

TInfoForm::~TInfoForm() {
    if (tracking_.box_ == this) tracking_.box_ = nullptr;
    if (link_.Destroyed) link_.Destroyed();
}

void TInfoForm::createLabels() {
    FileNm = captionAndValue(this, 1, QStringLiteral("Filename:"), QStringLiteral("FileNm"), 4);
    SizeLabel =
        captionAndValue(this, 2, QStringLiteral("File Size:"), QStringLiteral("SizeLabel"), 17);
    CreatedLabel =
        captionAndValue(this, 3, QStringLiteral("File Date:"), QStringLiteral("CreatedLabel"), 29);

    // Made before the panel, so that the panel covers it while shown.
    ErrorMessage = new QLabel(this);
    ErrorMessage->setObjectName(QStringLiteral("ErrorMessage"));
    ErrorMessage->setGeometry(4, 56, 257, 29);
    ErrorMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    ErrorMessage->setWordWrap(true);

    InfoPanel = new QFrame(this);
    InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
    InfoPanel->setFrameShape(QFrame::NoFrame);
    InfoPanel->setAutoFillBackground(true);
    InfoPanel->setGeometry(0, 44, 289, 61);
    DimLabel =
        captionAndValue(InfoPanel, 4, QStringLiteral("Dimensions:"), QStringLiteral("DimLabel"), 1);
    ColorLabel =
        captionAndValue(InfoPanel, 5, QStringLiteral("Colors:"), QStringLiteral("ColorLabel"), 13);
    PageLbl = captionAndValue(InfoPanel, 6, QStringLiteral("Page:"), QStringLiteral("PageLbl"), 25);
    Zoomlabel =
        captionAndValue(InfoPanel, 7, QStringLiteral("Zoom:"), QStringLiteral("Zoomlabel"), 36);
    Status = captionAndValue(InfoPanel, 8, QStringLiteral("Status:"), QStringLiteral("Status"), 48);
}

void TInfoForm::ShowTracker(TImageStatus* tracker) {
    tracking_.InfoTracker = tracker;
    if (!tracker) {
        collapse();
        return;
    }
    PollStatus(*tracker);
    expand();
    showText(FileNm, tracker->FileName);
    showText(SizeLabel, tracker->SizeText);
    showText(CreatedLabel, tracker->DateText);
    if (tracker->LastStatus & kErrorBit) {
        InfoPanel->hide();
        ErrorMessage->setText(tracker->ErrorText);
    } else {
        showText(ColorLabel, tracker->ColorsText);
        showText(DimLabel, tracker->DimensionsText);
        showText(PageLbl, tracker->PageText);
        showText(Zoomlabel, tracker->ZoomText);
        showText(Status, tracker->StatusWord);
        InfoPanel->show();
    }
    setClientHeight(InfoPanel->y() + InfoPanel->height());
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
        if (child != InfoPanel) child->show();
    collapsed_ = false;
}

void TInfoForm::setClientHeight(int height) {
    setFixedSize(kClientWidth, height);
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
