#include "browse/browse_panel.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "control/orvexv.h"
#include "im_api.h"
#include "platform/drive_list.h"
#include "platform/file_list.h"
#include "platform/file_names.h"
#include "platform/filter_list.h"
#include "platform/folder_list.h"
#include "platform/key_hooks.h"
#include "platform/masked_address.h"
#include "platform/message_seam.h"
#include "platform/path_label.h"
#include "platform/screen_cursor.h"
#include "prefs/display_style.h"

namespace oxbrowse {

const QString kImagePattern =
    QStringLiteral("*.TIF;*.BMP;*.PCX;*.DCX;*.GIF;*.JPG;*.JPE;*.JFI;*.PIC");
const QString kImageFilter = QStringLiteral(
    "All Supported Image Types|*.TIF;*.BMP;*.PCX;*.DCX;*.GIF;*.JPG;*.JPE;*.JFI;*.PIC|"
    "BitMap (*.BMP)|*.BMP|DCX (*.DCX)|*.DCX|GIF (*.GIF)|*.GIF|PCX (*.PCX)|*.PCX|"
    "TIFF (*.TIF)|*.TIF|JPEG (*.JPG;*.JPEG;*.JFIF)|*.JPG;*.JPE;*.JFI|All Files (*.*)|*.*");

namespace {

constexpr int kFileNameLength = 128;
constexpr int kPageScrollWidth = 16;
constexpr int kItemHeight = 16;
// Rows the type-ahead lets its item fall below the top row before it scrolls.
constexpr int kTypeAheadRows = 6;
// Between the program title and the file name in the caption of a decoded preview.
const QString kTitleGap = QStringLiteral("      ");

QFont pixelFont(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

QFont panelFont() {
    return pixelFont(QStringLiteral("MS Sans Serif"), 13);
}

QLabel* caption(const QString& text, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(panelFont());
    return label;
}

// A label whose text changes while the window runs; the layout gives it the room it needs.
QLabel* valueLabel(QWidget* parent, const char* name) {
    QLabel* label = caption(QString(), parent, name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The stored layout's margins and gaps, which the rules for the preview and the page scroll
// bar are written in.
constexpr int kMargin = 8;
constexpr int kGap = 6;
// Between the preview and the page scroll bar, and from the bar to the window's right edge.
constexpr int kBarGap = 2;
// Below the preview, as much as the bar is wide.
constexpr int kBelowPreview = kPageScrollWidth + 2;
constexpr int kBelowDetails = 4;
constexpr int kMinimumWidth = 500;
// File names up to this many characters show whole in a newly opened window.
constexpr int kNameChars = 32;
// ... and the window takes at most this many quarters of the screen's width for them.
constexpr int kWidestShare = 3;
// Beside a name in the file list: the item's margins.
constexpr int kNameRoom = 8;

bool hasWildcard(const QString& text) {
    return text.contains(u'*') || text.contains(u'?');
}

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isCarriageReturn(const QString& text) {
    return text == QStringLiteral("\r");
}

// The folder part of an absolute path, without a trailing "/" except for the root, and its name.
QString folderPart(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString namePart(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

}  // namespace

ScrollBarMetrics scrollBarMetrics(const QScrollBar* bar) {
    const QStyle* style = bar->style();
    return {style->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, bar),
            style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar)};
}

BrowsePanel::BrowsePanel(BrowseFrameLink link, BrowseTraits traits, QWidget* parent)
    : QDialog(parent), link_(std::move(link)), traits_(traits) {
    buildLists();
    buildPreview();
    buildDetails();
    buildLayouts();
    Timer1.setInterval(traits_.previewInterval);
    addressTimer_.setSingleShot(true);
    addressTimer_.setInterval(kAddressPause);
    bindHandlers();
}

BrowsePanel::~BrowsePanel() = default;

void BrowsePanel::buildLists() {
    // Creation order is the tab order: the field, the lists, the combo boxes.
    Edit2 = new QLineEdit(kImagePattern, this);
    Edit2->setObjectName("Edit2");
    Edit2->setMaxLength(kFileNameLength);
    Edit2->setFont(panelFont());
    FileListBox1 = new oxplatform::FileList(this);
    FileListBox1->setObjectName("FileListBox1");
    FileListBox1->setFont(panelFont());
    FileListBox1->setItemHeight(kItemHeight);
    FileListBox1->setFileTypes({.readOnly = true, .writable = true});
    FileListBox1->setMask(kImagePattern);
    mainlabel1 = new oxplatform::PathLabel(this);
    mainlabel1->setObjectName("mainlabel1");
    mainlabel1->setFont(panelFont());
    DirectoryListBox = new oxplatform::FolderList(this);
    DirectoryListBox->setObjectName("DirectoryListBox");
    DirectoryListBox->setFont(panelFont());
    FilterComboBox1 = new oxplatform::FilterList(this);
    FilterComboBox1->setObjectName("FilterComboBox1");
    FilterComboBox1->setFont(panelFont());
    FilterComboBox1->setFilter(kImageFilter);
    DriveComboBox = new oxplatform::DriveList(this);
    DriveComboBox->setObjectName("DriveComboBox");
    DriveComboBox->setFont(panelFont());
}

void BrowsePanel::buildPreview() {
    // The preview comes from the stored layout: shrink to fit, every attribute; creation gives
    // it the user's settings.
    OrvexV1 = new oxim::TOrvexV(this);
    OrvexV1->setObjectName("OrvexV1");
    OrvexV1->BeginLoading();
    OrvexV1->setScaling(oxim::sSHRINK_TO_FIT);
    OrvexV1->setAttributes(oxim::kAllAttributes);
    OrvexV1->setFocusPolicy(Qt::ClickFocus);
    OrvexV1->Loaded();
    // Known from the start: moving to the start-up folder during creation already defines the
    // preview through it.
    PreviewBuffer = OrvexV1->Buffer();

    PageScroll = new QScrollBar(Qt::Vertical, this);
    PageScroll->setObjectName("PageScroll");
    PageScroll->resize(kPageScrollWidth, PageScroll->height());
    PageScroll->setMinimum(1);
    PageScroll->setValue(1);
    PageScroll->setPageStep(1);
    PageScroll->setToolTip(QStringLiteral("Select Page"));
    PageScroll->hide();

    ScrPage = new QFrame(this);
    ScrPage->setObjectName("ScrPage");
    ScrPage->setFrameStyle(QFrame::Box | QFrame::Plain);
    ScrPage->setLineWidth(1);
    ScrPage->setAutoFillBackground(true);
    QPalette tag = ScrPage->palette();
    tag.setColor(QPalette::Window, Qt::yellow);
    tag.setColor(QPalette::WindowText, Qt::black);
    ScrPage->setPalette(tag);
    ScrPage->setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));
    PageCaption = new QLabel(ScrPage);
    PageCaption->setObjectName("PageCaption");
    PageCaption->move(4, 2);
    ScrPage->resize(40, PageCaption->sizeHint().height() + 4);
    ScrPage->hide();
}

void BrowsePanel::buildDetails() {
    SizeCaption = caption(QStringLiteral("Size:"), this, "SizeCaption");
    SizeLabel = valueLabel(this, "SizeLabel");
    DateCaption = caption(QStringLiteral("Date:"), this, "DateCaption");
    CreatedLabel = valueLabel(this, "CreatedLabel");
    FileInfoPanel = new QFrame(this);
    FileInfoPanel->setObjectName("FileInfoPanel");
    FileInfoPanel->setFrameShape(QFrame::NoFrame);
    DimCaption = caption(QStringLiteral("Dim:"), FileInfoPanel, "DimCaption");
    DimLabel = valueLabel(FileInfoPanel, "DimLabel");
    ColorCaption = caption(QStringLiteral("Colors:"), FileInfoPanel, "ColorCaption");
    ColorLabel = valueLabel(FileInfoPanel, "ColorLabel");
    PageLblCaption = caption(QStringLiteral("Page:"), FileInfoPanel, "PageLblCaption");
    PageLbl = valueLabel(FileInfoPanel, "PageLbl");
    FileInfoPanel->hide();
    ErrorMessage = valueLabel(this, "ErrorMessage");
    ErrorMessage->setAlignment(Qt::AlignCenter);
    ErrorMessage->setWordWrap(true);
    ErrorMessage->hide();
}

void BrowsePanel::buildLayouts() {
    // The lists in two columns, each list growing with the window.
    ListsGrid = new QGridLayout;
    ListsGrid->setSpacing(kGap);
    const int folders = traits_.folderColumn;
    ListsGrid->addWidget(Edit2, 0, 0);
    ListsGrid->addWidget(mainlabel1, 0, folders);
    ListsGrid->addWidget(FileListBox1, 1, 0);
    ListsGrid->addWidget(DirectoryListBox, 1, folders);
    ListsGrid->addWidget(FilterComboBox1, 2, 0);
    ListsGrid->addWidget(DriveComboBox, 2, folders);
    ListsGrid->setRowStretch(1, 1);
    ListsGrid->setColumnStretch(0, 1);
    ListsGrid->setColumnStretch(folders, 1);
    // The drive list holds whatever is mounted: its entries may be long, and it need not show
    // them whole when closed. The filter list's entries are the program's own and show whole.
    DriveComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    DriveComboBox->setMinimumContentsLength(8);
    FilterComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    ButtonRow = new QHBoxLayout;
    ButtonRow->setSpacing(kGap);

    // Size and date, then the image's details or, in their place, the error text.
    DetailsGrid = new QGridLayout;
    DetailsGrid->setHorizontalSpacing(kGap);
    DetailsGrid->setVerticalSpacing(0);
    DetailsGrid->setColumnStretch(3, 1);
    panelGrid_ = new QGridLayout(FileInfoPanel);
    panelGrid_->setContentsMargins(0, 0, 0, 0);
    panelGrid_->setHorizontalSpacing(kGap);
    panelGrid_->setVerticalSpacing(0);
    panelGrid_->setColumnStretch(3, 1);
    QGridLayout* sizeAndDate = traits_.sizeInDetails ? panelGrid_ : DetailsGrid;
    sizeAndDate->addWidget(SizeCaption, 0, 0);
    sizeAndDate->addWidget(SizeLabel, 0, 1, 1, 3);
    sizeAndDate->addWidget(DateCaption, 1, 0);
    sizeAndDate->addWidget(CreatedLabel, 1, 1, 1, 3);
    panelGrid_->addWidget(DimCaption, 2, 0);
    panelGrid_->addWidget(DimLabel, 2, 1);
    panelGrid_->addWidget(ColorCaption, 2, 2);
    panelGrid_->addWidget(ColorLabel, 2, 3);
    if (traits_.showsPages) {
        panelGrid_->addWidget(PageLblCaption, 3, 0);
        panelGrid_->addWidget(PageLbl, 3, 1, 1, 3);
    } else {
        PageLblCaption->hide();
        PageLbl->hide();
    }
    // The panel and the error text share their place, and keep it while neither shows.
    for (QWidget* w : {static_cast<QWidget*>(FileInfoPanel), static_cast<QWidget*>(ErrorMessage)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
        DetailsGrid->addWidget(w, 2, 0, 1, 4);
    }

    // The preview fills the rest; the page scroll bar stands at its right edge (placed by
    // placePageScroll, as its height follows its own rule).
    PreviewArea = new QVBoxLayout;
    PreviewArea->setSpacing(0);
    if (traits_.showsPages)
        PreviewArea->setContentsMargins(0, 0, kBarGap + kPageScrollWidth + kBarGap, kBelowPreview);
    else
        PreviewArea->setContentsMargins(0, 0, kBelowDetails, kBelowDetails);
    OrvexV1->setMinimumSize(80, 60);
    OrvexV1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    PreviewArea->addWidget(OrvexV1);
    OrvexV1->installEventFilter(this);
}

void BrowsePanel::arrangeStandard() {
    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(kMargin, kMargin, 0, 0);
    top->setSpacing(kMargin);
    auto* controls = new QVBoxLayout;
    controls->setSpacing(kGap);
    controls->setContentsMargins(0, 0, 0, kBelowDetails);
    controls->addLayout(ListsGrid, 1);
    controls->addLayout(ButtonRow);
    controls->addLayout(DetailsGrid);
    top->addLayout(controls, 1);
    top->addLayout(PreviewArea, 1);
}

// The values of the details line up in one column whatever the captions' font.
void BrowsePanel::alignDetails() {
    int captions = 0;
    for (QLabel* label : {SizeCaption, DateCaption, DimCaption, PageLblCaption})
        captions = std::max(captions, label->sizeHint().width());
    DetailsGrid->setColumnMinimumWidth(0, captions);
    panelGrid_->setColumnMinimumWidth(0, captions);
    // "Colors:" stands after room for large dimensions.
    panelGrid_->setColumnMinimumWidth(1, DimLabel->fontMetrics().horizontalAdvance("99999x99999"));
    // Values keep their row while they are empty.
    for (QLabel* label : {SizeLabel, CreatedLabel, DimLabel, ColorLabel, PageLbl})
        label->setMinimumHeight(label->fontMetrics().height());
}

// The window's buttons keep their stored size, or the larger one their styled captions need.
void BrowsePanel::fitButtonsToFonts() {
    for (int i = 0; i < ButtonRow->count(); ++i)
        if (QWidget* button = ButtonRow->itemAt(i)->widget())
            button->setMinimumSize(button->minimumSize().expandedTo(button->minimumSizeHint()));
}

void BrowsePanel::widenForNames() {
    // The file list opens wide enough for the names it lists, up to a name of kNameChars
    // characters; longer ones scroll. Its share of the window's width is not known in advance,
    // so the window grows and looks again, a few times at most.
    const QFontMetrics metrics = FileListBox1->fontMetrics();
    int widest = 0;
    for (const QString& name : FileListBox1->Items())
        widest = std::max(widest, metrics.horizontalAdvance(name));
    widest = std::min(widest, kNameChars * metrics.averageCharWidth());
    const QScreen* shownOn = screen();
    const int room = (shownOn ? shownOn->availableGeometry().width() : width()) * kWidestShare / 4;
    for (int attempt = 0; attempt < 4; ++attempt) {
        layout()->activate();
        const int missing = widest + kNameRoom - FileListBox1->viewport()->width();
        if (missing <= 0 || width() >= room) return;
        resize(std::min(room, width() + 2 * missing), height());
    }
}

void BrowsePanel::placePageScroll() {
    const QRect preview = OrvexV1->geometry();
    PageScroll->move(preview.right() + 1 + kBarGap, preview.top());
    if (PageScroll->height() > preview.height())
        PageScroll->resize(PageScroll->width(), preview.height());
}

bool BrowsePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == OrvexV1 && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placePageScroll();
    return QDialog::eventFilter(watched, event);
}

void BrowsePanel::bindHandlers() {
    FileListBox1->setFileEdit(Edit2);
    FileListBox1->OnClick = [this] { FileListBox1Click(); };
    FileListBox1->OnChange = [this] { FileListBox1Change(); };
    FileListBox1->OnEnter = [this] { FileListBox1Enter(); };
    FileListBox1->OnDblClick = [this] { FileListBox1DblClick(); };
    oxplatform::installKeyHooks(
        FileListBox1,
        {.keyDown = [this](int& key,
                           Qt::KeyboardModifiers shift) { FileListBox1KeyDown(key, shift); },
         .keyPress = [this](QString& text) { FileListBox1KeyPress(text); }});
    DirectoryListBox->setFileList(FileListBox1);
    DirectoryListBox->setDirLabel(mainlabel1);
    DirectoryListBox->OnChange = [this] { DirectoryListBoxChange(); };
    DirectoryListBox->OnExit = [this] { DirectoryListBoxExit(); };
    oxplatform::installKeyHooks(
        DirectoryListBox, {.keyPress = [this](QString& text) { DirectoryListBoxKeyPress(text); }});
    DriveComboBox->setDirList(DirectoryListBox);
    FilterComboBox1->setFileList(FileListBox1);
    FilterComboBox1->OnClick = [this] { FilterComboBox1Click(); };
    FilterComboBox1->OnChange = [this] { FilterComboBox1Change(); };
    oxplatform::installKeyHooks(
        Edit2,
        {.keyDown = [this](int& key, Qt::KeyboardModifiers shift) { Edit2KeyDown(key, shift); },
         .keyPress = [this](QString& text) { Edit2KeyPress(text); },
         .keyUp = [this](int key, Qt::KeyboardModifiers shift) { Edit2KeyUp(key, shift); }});
    connect(PageScroll, &QScrollBar::valueChanged, this, [this] { PageScrollChange(); });
    connect(PageScroll, &QScrollBar::sliderMoved, this, [this] { PageScrollScroll(true); });
    connect(PageScroll, &QScrollBar::sliderReleased, this, [this] { PageScrollScroll(false); });
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(&addressTimer_, &QTimer::timeout, this, [this] { previewTypedAddress(); });
}

// --- Creation, activation, layout ------------------------------------------------------------

void BrowsePanel::FormCreate() {
    if (!layout()) arrangeStandard();
    oxviewer::ResetStatus(Tracker, OrvexV1);
    FirstActivation = true;
    oxplatform::setBusyCursor();
    startPreviewTimer();
    SizeLabel->clear();
    CreatedLabel->clear();
    oxprefs::ApplyDisplayStyle(this, link_.style);
    alignDetails();
    fitButtonsToFonts();
    FileListBox1->setIntegralHeight(true);
    oxviewer::giveViewDefaults(*OrvexV1, link_.viewDefaults());
    const QString startup = link_.startupDirectory();
    if (!startup.isEmpty()) moveToFolder(startup);
    PreviewBuffer = OrvexV1->Buffer();
    resetDetails();
    FileInfoPanel->hide();
    startPreviewTimer();
    // The folder's first file is selected and previewed at once.
    if (FileListBox1->count() > 0) {
        FileListBox1->setSelected(0, true);
        previewRestart(CurrentFile());
    }
    OkSelUpd();
    // Never narrower than 500, nor than the fonts need, never shorter than the details; a menu
    // bar counts too.
    layout()->activate();
    setMinimumSize(layout()->totalMinimumSize().expandedTo(QSize(kMinimumWidth, 0)));
}

void BrowsePanel::FormDestroy() {
    oxplatform::setNormalCursor();
    link_.storeStartupDirectory(FileListBox1->Directory());
    OrvexV1->setFilename(QString());
}

void BrowsePanel::FormActivate() {
    if (FirstActivation) {
        oxplatform::setBusyCursor();
        FileListBox1->setMask(FilterComboBox1->Mask());
        Edit2->setText(FilterComboBox1->Mask());
        // Selected, so that the first name typed replaces the pattern.
        Edit2->selectAll();
        FirstActivation = false;
    }
    startPreviewTimer();
}

void BrowsePanel::FormShow() {
    OrvexV1->setAlignV(oxim::IM_ALIGNV_TOP);
}

void BrowsePanel::FormResize() {
    // The client size floor of the normal state is the window's minimum size (FormCreate); the
    // layout gives the preview the rest. The bar is placed on every resize, so that a file with
    // pages shown after a resize finds it at the window's edge.
    placePageScroll();
    if (OrvexV1->Pages() != 1) ShowPageScroll(OrvexV1->Pages());
    if (link_.showFrame) link_.showFrame(!isMinimized());
}

void BrowsePanel::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    if (event->type() == QEvent::WindowStateChange) FormResize();
}

void BrowsePanel::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void BrowsePanel::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void BrowsePanel::done(int result) {
    addressTimer_.stop();
    QDialog::done(result);
}

// --- Shared steps ------------------------------------------------------------------------------

QString BrowsePanel::CurrentFile() const {
    return FileListBox1->FileName();
}

QString BrowsePanel::absolutePath(const QString& text) const {
    return QDir::cleanPath(QDir::current().absoluteFilePath(text));
}

void BrowsePanel::startPreviewTimer() {
    if (!Timer1.isActive()) Timer1.start();
}

void BrowsePanel::resetDetails() {
    oxviewer::ResetStatus(Tracker, OrvexV1);
    SizeLabel->clear();
    CreatedLabel->clear();
}

void BrowsePanel::pageBarToFirst() {
    PageScroll->setValue(PageScroll->minimum());
}

void BrowsePanel::previewRestart(const QString& path) {
    // The page goes back first, so that the new file is never asked for the old file's page.
    if (OrvexV1->PageNo() != 0) OrvexV1->setPageNo(0);
    OrvexV1->setFilename(path);
    pageBarToFirst();
    FileInfoPanel->hide();
    resetDetails();
    startPreviewTimer();
}

void BrowsePanel::definePreview(const QString& path) {
    // The control's page follows the buffer, which starts at the first page; a page left over
    // from the previous file would be shown, and opened, for this one.
    if (OrvexV1->PageNo() != 0) OrvexV1->setPageNo(0);
    IM_DefineImage(PreviewBuffer, path.toUtf8().constData());
    pageBarToFirst();
}

bool BrowsePanel::moveToFolder(const QString& folder) {
    return DirectoryListBox->setDirectory(folder);
}

void BrowsePanel::DeselectAll() {
    FileListBox1->DeselectAll();
}

void BrowsePanel::OkSelUpd() {
    ErrorMessage->hide();
    OrvexV1->show();
}

// --- Preview timer and pages -------------------------------------------------------------------

void BrowsePanel::Timer1Timer() {
    // The busy cursor of a long step lasts until the next tick.
    if (oxplatform::busyCursorShown()) oxplatform::setNormalCursor();
    // Nothing to show: the preview is idle and the details stay hidden.
    if (OrvexV1->Filename().isEmpty()) {
        Timer1.stop();
        return;
    }
    // The details change only when the tracker has news.
    if (!oxviewer::PollStatus(Tracker)) return;
    SizeLabel->setText(Tracker.SizeText);
    CreatedLabel->setText(Tracker.DateText);
    const QString shown = oxplatform::withPasswordMasked(Tracker.FileName);
    if (Tracker.LastStatus >= 0 && (Tracker.LastStatus & IM_STATUS_ERROR)) {
        ErrorMessage->setText(Tracker.ErrorText);
        ErrorMessage->show();
        FileInfoPanel->hide();
        // The broken file is the one named now, and it has no pages to show.
        HidePageScroll();
        setWindowTitle(link_.programTitle() + kTitleGap + shown);
    } else {
        // An error shown for the file before gives way to this one's details.
        ErrorMessage->hide();
        if (Tracker.DimensionsKnown && OrvexV1->Pages() > 1)
            ShowPageScroll(OrvexV1->Pages());
        else
            HidePageScroll();
        ColorLabel->setText(Tracker.ColorsText);
        DimLabel->setText(Tracker.DimensionsText);
        PageLbl->setText(Tracker.PageText);
        FileInfoPanel->show();
        if (Tracker.Finished)
            setWindowTitle(link_.programTitle() + kTitleGap + shown);
        else
            setWindowTitle(Tracker.StatusWord + u' ' + shown);
    }
    if (Tracker.Finished) Timer1.stop();
}

void BrowsePanel::ShowPageScroll(int pages) {
    if (pages < 2 || !traits_.showsPages) {
        PageScroll->hide();
        return;
    }
    PageScroll->setMaximum(pages);
    PageScroll->setValue(OrvexV1->PageNo() + 1);
    // A bar tall enough for three pixels a page, but no taller than the preview; the page tag
    // stands at its middle.
    const ScrollBarMetrics metrics = scrollBarMetrics(PageScroll);
    const int height = std::min(metrics.thumb + 3 * pages + 2 * metrics.arrow, OrvexV1->height());
    PageScroll->resize(PageScroll->width(), height);
    placePageScroll();
    ScrPage->move(ScrPage->x(), PageScroll->y() + PageScroll->height() / 2 - ScrPage->height() / 2);
    PageScroll->show();
}

void BrowsePanel::HidePageScroll() {
    PageScroll->hide();
}

void BrowsePanel::PageScrollChange() {
    // While the thumb is dragged the bar's value may not have followed it yet.
    const int pos = PageScroll->sliderPosition();
    if (pos != OrvexV1->PageNo() + 1) OrvexV1->setPageNo(pos - 1);
    PageCaption->setText(QStringLiteral("Page ") + QString::number(pos));
    PageCaption->adjustSize();
    ScrPage->resize(PageCaption->width() + 8, ScrPage->height());
    ScrPage->move(PageScroll->x() - ScrPage->width() - 2, ScrPage->y());
    PageLbl->setText(QString::number(pos) + QStringLiteral(" of ") +
                     QString::number(OrvexV1->Pages()));
    resetDetails();
    startPreviewTimer();
}

void BrowsePanel::PageScrollScroll(bool tracking) {
    if (!tracking) {
        ScrPage->hide();
        return;
    }
    PageScrollChange();
    ScrPage->raise();
    ScrPage->show();
}

// --- File list -----------------------------------------------------------------------------------

void BrowsePanel::FileListBox1Click() {
    const int row = FileListBox1->ItemIndex();
    if (traits_.clickCopiesName && row >= 0) Edit2->setText(FileListBox1->Items()[row]);
    const QString current = CurrentFile();
    if (current != OrvexV1->Filename()) previewRestart(current);
    OkSelUpd();
}

void BrowsePanel::FileListBox1Change() {
    if (FileListBox1->count() > 0 && FileListBox1->SelCount() == 0)
        FileListBox1->setSelected(0, true);
    previewRestart(CurrentFile());
    ErrorMessage->hide();
    OkSelUpd();
}

void BrowsePanel::FileListBox1KeyDown(int& key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_Space) return;
    const int row = FileListBox1->ItemIndex();
    if (FileListBox1->count() > 0 && row >= 0) Edit2->setText(FileListBox1->Items()[row]);
}

void BrowsePanel::FileListBox1KeyPress(QString& text) {
    if (isCarriageReturn(text)) text.clear();
}

void BrowsePanel::FileListBox1Enter() {
    const int row = FileListBox1->ItemIndex();
    if (FileListBox1->count() > 0 && row >= 0) Edit2->setText(FileListBox1->Items()[row]);
}

// --- Folder list ---------------------------------------------------------------------------------

void BrowsePanel::DirectoryListBoxChange() {
    oxplatform::setBusyCursor();
    startPreviewTimer();
    previewFolderFirstFile();
}

void BrowsePanel::previewFolderFirstFile() {
    if (FileListBox1->count() > 0) {
        FileListBox1->setSelected(0, true);
        definePreview(CurrentFile());
        OrvexV1->setBuffer(PreviewBuffer);
        resetDetails();
        FileInfoPanel->hide();
        startPreviewTimer();
    } else {
        OrvexV1->setFilename(QString());
        resetDetails();
        FileInfoPanel->hide();
    }
}

void BrowsePanel::DirectoryListBoxExit() {
    // Leaving the list asks for nothing new: a preview already on its first page of the current
    // file is left to go on decoding.
    if (FileListBox1->count() > 0) {
        if (OrvexV1->PageNo() != 0) OrvexV1->setPageNo(0);
        pageBarToFirst();
        const QString current = CurrentFile();
        if (OrvexV1->Filename() != current) OrvexV1->setFilename(current);
    } else if (!OrvexV1->Filename().isEmpty()) {
        OrvexV1->setFilename(QString());
    }
}

void BrowsePanel::DirectoryListBoxKeyPress(QString& text) {
    if (!isCarriageReturn(text)) return;
    text.clear();
    if (!DirectoryListBox->openCurrent()) oxplatform::beep();
}

// --- Filter list ---------------------------------------------------------------------------------

void BrowsePanel::FilterComboBox1Click() {
    oxplatform::setBusyCursor();
    startPreviewTimer();
    FileListBox1->setMask(FilterComboBox1->Mask());
    OrvexV1->setFilename(QString());
    OrvexV1->setPageNo(0);
    pageBarToFirst();
    if (FileListBox1->count() > 0) OrvexV1->setFilename(CurrentFile());
    startPreviewTimer();
}

void BrowsePanel::FilterComboBox1Change() {
    if (FileListBox1->count() > 0) {
        FileListBox1->setSelected(0, true);
        OrvexV1->setFilename(CurrentFile());
        if (OrvexV1->PageNo() != 0) OrvexV1->setPageNo(0);
        pageBarToFirst();
    } else {
        OrvexV1->setFilename(QString());
    }
}

// --- File name field -----------------------------------------------------------------------------

void BrowsePanel::Edit2KeyDown(int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        FileListBox1->setFocus(Qt::TabFocusReason);
        return;
    }
    if (!isEnter(key)) return;
    key = 0;
    enterTypedText();
}

void BrowsePanel::Edit2KeyPress(QString& text) {
    if (isCarriageReturn(text)) text.clear();
}

bool BrowsePanel::openTypedName(const QString&, const QString&) {
    return false;
}

void BrowsePanel::enterTypedText() {
    const QString typed = Edit2->text().trimmed();
    // A web address is neither a path nor a pattern, whatever its query holds.
    const bool address = IM_IsWebAddress(typed.toUtf8().constData());
    const QString full = address ? typed : absolutePath(typed);
    const bool wild = !address && hasWildcard(full);
    if (!wild && openTypedName(typed, full)) return;
    // A folder is entered; otherwise the name's folder is, and the name or pattern kept.
    QString folder, name;
    if (!wild && link_.checkPath(full) == 2) {
        folder = full;
    } else {
        folder = address ? QString() : folderPart(full);
        name = namePart(full);
        if (folder.isEmpty() || link_.checkPath(folder) != 2) {
            oxplatform::beep();
            return;
        }
    }
    if (folder != FileListBox1->Directory()) {
        if (wild) FileListBox1->setMask(QStringLiteral("x"));
        if (!moveToFolder(folder)) {
            // A folder that may not be entered is as good as missing.
            oxplatform::beep();
            return;
        }
    }
    if (wild) {
        if (FileListBox1->Mask() != name) FileListBox1->setMask(name);
        Edit2->clear();
    } else {
        Edit2->setText(name);
        if (!name.isEmpty()) oxplatform::beep();
    }
    Edit2->selectAll();
}

void BrowsePanel::Edit2KeyUp(int, Qt::KeyboardModifiers) {
    const QString text = Edit2->text();
    const QString typed = text.trimmed();
    // A web address or an existing file is previewed as it is typed; anything else but a path
    // is typed ahead in the file list.
    if (!hasWildcard(typed)) {
        if (traits_.previewsAddresses && IM_IsWebAddress(typed.toUtf8().constData())) {
            scheduleAddressPreview(typed);
            return;
        }
        const QString full = absolutePath(text);
        if (!text.isEmpty() && link_.checkPath(full) == 1) {
            if (traits_.retypedFileReloads || OrvexV1->Filename() != full) previewRestart(full);
            return;
        }
    }
    addressTimer_.stop();
    pendingAddress_.clear();
    if (typed.contains(u'/')) return;
    typeAhead(typed);
}

void BrowsePanel::typeAhead(const QString& typed) {
    const QStringList& items = FileListBox1->Items();
    if (items.isEmpty()) return;
    // The list is sorted with the comparison used here, so the first item that the text does
    // not sort after is found by halving.
    const qsizetype length = typed.size();
    const auto found = std::partition_point(items.begin(), items.end(), [&](const QString& item) {
        return oxplatform::compareNamesNoCase(typed, QStringView(item).left(length)) > 0;
    });
    if (found == items.end()) return;
    if (oxplatform::compareNamesNoCase(typed, QStringView(*found).left(length)) != 0) return;
    const int row = int(found - items.begin());
    if (row == FileListBox1->ItemIndex()) return;
    DeselectAll();
    definePreview(FileListBox1->pathOf(*found));
    resetDetails();
    FileInfoPanel->hide();
    FileListBox1->setItemIndex(row);
    FileListBox1->setSelected(row, true);
    startPreviewTimer();
    HidePageScroll();
    // The list scrolls only when the item is out of sight.
    const int top = FileListBox1->TopIndex();
    if (row < top || row > top + kTypeAheadRows) FileListBox1->setTopIndex(row);
}

void BrowsePanel::scheduleAddressPreview(const QString& address) {
    // Keys that leave the address as it is (arrows, the release of Enter) do not put the
    // preview off again.
    if (address == pendingAddress_) return;
    pendingAddress_ = address;
    addressTimer_.start();
}

void BrowsePanel::previewTypedAddress() {
    const QString address = pendingAddress_;
    if (address.isEmpty() || Edit2->text().trimmed() != address) return;
    if (OrvexV1->Filename() != address) previewRestart(address);
}

}  // namespace oxbrowse
