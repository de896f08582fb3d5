/*
 * Runs the dialog in which a slide show is put together: files leave the browse panel's file list
 * for a slide list, which can be saved to a file or played. A slide entry holds a file name and a
 * pointer to a folder record from Folders, so entries must go before the records do. SelectFolder
 * brings the file list, the current record and the slide list into step, and takes files already
 * on slides out of the listing. Option clicks change settings_ at once, except the random order,
 * which waits in randomize_ until the dialog closes. While a saved show is read, LoadingSlideShow
 * holds the listing back, and endLoading makes up for it.
 */
#include "slides/open_slide.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>

#include "control/orvexv.h"
#include "platform/file_dialog.h"
#include "platform/file_list.h"
#include "platform/file_names.h"
#include "platform/filter_list.h"
#include "platform/message_seam.h"
#include "platform/screen_cursor.h"
#include "platform/screen_place.h"
#include "prefs/display_style.h"
#include "slides/slide_list_box.h"
#include "slides/slide_show_form2.h"
#include "viewer/view_defaults.h"

namespace oxslides {

namespace {

// The stored size, which larger fonts make larger.
constexpr int kClientWidth = 631;
constexpr int kClientHeight = 336;
constexpr QSize kButtonSize(96, 26);
constexpr int kMoveButtonWidth = 40;
// ListsGrid's columns: the file list, the move buttons, the slides, the folder list.
constexpr int kButtonColumn = 1;
constexpr int kSlideColumn = 2;
constexpr int kFolderColumn = 3;
constexpr int kMargin = 8;
constexpr int kGap = 6;

// "0 seconds" stands for the shortest time, not for none.
struct TimeRow {
    const char* caption;
    // Milliseconds. This value, not the caption, goes into settings_.SlideTime and is what
    // CheckTimeItem looks for.
    int tag;
};
constexpr TimeRow kTimes[TOpenSlide::kTimeItems] = {
    {"0 seconds", 250},  {"1 second", 1000},  {"2 seconds", 2000},   {"3 seconds", 3000},
    {"4 seconds", 4000}, {"5 seconds", 5000}, {"6 seconds", 6000},   {"7 seconds", 7000},
    {"8 seconds", 8000}, {"9 seconds", 9000}, {"10 seconds", 10000},
};

// The options that each turn one setting on and off.
struct ToggleRow {
    const char* name;
    const char* caption;
    // The member in which buildMenus stores the action it makes for this row.
    QAction* TOpenSlide::*item;
    void (TOpenSlide::*handler)();
};
// The toggles stand in two tables because the time menu is added between them, and menu order is
// the order of adding.
constexpr ToggleRow kToggles[] = {
    {"ShowFileNames1", "Show File Names", &TOpenSlide::ShowFileNames1,
     &TOpenSlide::ShowFileNames1Click},
    {"ShowTitleBar1", "Show Title Bar", &TOpenSlide::ShowTitleBar1,
     &TOpenSlide::ShowTitleBar1Click},
};
constexpr ToggleRow kLaterToggles[] = {
    {"RemoveBadFiles", "Skip Undecodeable Images", &TOpenSlide::RemoveBadFiles,
     &TOpenSlide::RemoveBadFilesClick},
    {"RotatedPattern1", "Rotated Pattern", &TOpenSlide::RotatedPattern1,
     &TOpenSlide::RotatedPattern1Click},
    {"RandomizeSlideShow1", "Randomize Slide Show", &TOpenSlide::RandomizeSlideShow1,
     &TOpenSlide::RandomizeSlideShow1Click},
};

QFont systemFont() {
    QFont font(QStringLiteral("System"));
    font.setPixelSize(13);
    return font;
}

QAction* checkItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    // Qt flips the mark of a checkable item before it sends triggered, so the click handlers set
    // the mark again from the stored value.
    item->setCheckable(true);
    return item;
}

QPushButton* button(const QString& text, QWidget* parent, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Enter belongs to the field and the lists, never to a default button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// A move button: its caption is an arrow, so screen readers read its hint as its name.
QPushButton* moveButton(const QString& text, const QString& hint, bool hintShown, QWidget* parent,
                        const char* name) {
    QPushButton* b = button(text, parent, name);
    b->setAccessibleName(hint);
    if (hintShown) b->setToolTip(hint);
    b->setMinimumWidth(kMoveButtonWidth);
    return b;
}

oxbrowse::BrowseTraits builderTraits() {
    oxbrowse::BrowseTraits traits;
    traits.previewInterval = 250;
    traits.previewsAddresses = false;
    traits.clickCopiesName = false;
    traits.retypedFileReloads = true;
    traits.showsPages = false;
    traits.sizeInDetails = true;
    // Names column 3 for the folder list; arrange fills columns 1 and 2 of the same grid with the
    // move buttons and the slides.
    traits.folderColumn = kFolderColumn;
    return traits;
}

// The builder opens in the current folder, not in the stored start-up folder.
oxbrowse::BrowseFrameLink withoutStartupFolder(oxbrowse::BrowseFrameLink link) {
    // Changes only the by-value copy, so link_.panel keeps its own start-up folder function.
    link.startupDirectory = [] { return QString(); };
    return link;
}

}  // namespace

// The base class gets its copy of link.panel before `link` is moved from. As settings_ is
// initialised from values_, values_ must stay declared before it.
TOpenSlide::TOpenSlide(OpenSlideLink link, OpenSlideValues values, QWidget* parent)
    : BrowsePanel(withoutStartupFolder(link.panel), builderTraits(), parent),
      link_(std::move(link)),
      values_(std::move(values)),
      settings_(values_.settings) {
    setObjectName("OpenSlide");
    // No caption of its own: the preview timer writes it.
    setWindowTitle(QString());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setFont(systemFont());
    // Menus, controls and layout must exist before FormCreate, which sets check marks, fills the
    // lists and selects a row. Sizing comes after it, and centring last, once the size is final.
    buildMenus();
    buildSlideControls();
    arrange();
    FormCreate();
    resize(sizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));
    widenForNames();
    oxplatform::centreOnScreen(this);
}

TOpenSlide::~TOpenSlide() {
    FormDestroy();
    // The entries point at the records.
    SelSldListBox->clear();
    Folders.FreeFolders();
}

// --- Building ------------------------------------------------------------------------------------

void TOpenSlide::buildMenus() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName("MainMenu1");
    File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    File1->setObjectName("File1");
    SaveSlideShow1 = File1->addAction(QStringLiteral("&Save Slide Show"));
    SaveSlideShow1->setObjectName("SaveSlideShow1");
    SaveSlideShow1->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    // Nothing to save yet; setShowButtons or ReadSlideShow enables it once there are slides.
    SaveSlideShow1->setEnabled(false);
    connect(SaveSlideShow1, &QAction::triggered, this, [this] { SaveSlideShow1Click(); });
    Preferences1 = File1->addAction(QStringLiteral("&Preferences ..."));
    Preferences1->setObjectName("Preferences1");
    connect(Preferences1, &QAction::triggered, this, [this] { Preferences1Click(); });

    Options1 = MainMenu1->addMenu(QStringLiteral("&Options"));
    Options1->setObjectName("Options1");
    NumberofPicturesperShow = Options1->addMenu(QStringLiteral("&Number Images per Slide "));
    NumberofPicturesperShow->setObjectName("NumberofPicturesperShow");
    const char* const imageNames[] = {"N1ImageperSlide1", "N2Imagesperslide1", "N3Imagesperslide1",
                                      "N4Imagesperslide1"};
    for (int n = 1; n <= 4; ++n) {
        const QString caption = n == 1 ? QStringLiteral("1 Image per Slide")
                                       : QStringLiteral("%1 Images per Slide").arg(n);
        QAction* item = checkItem(NumberofPicturesperShow, imageNames[n - 1], caption);
        // `n` is captured by value, so each item keeps its own number after the loop has moved on.
        connect(item, &QAction::triggered, this, [this, n] { SetImagesPerSlide(n); });
        ImagesPerSlide[n - 1] = item;
    }
    auto addToggles = [this](const auto& rows) {
        for (const ToggleRow& row : rows) {
            QAction* item = checkItem(Options1, row.name, QString::fromLatin1(row.caption));
            // Fills the member named by the row, for example ShowFileNames1, which showCheckMarks
            // needs to be set before it runs.
            this->*row.item = item;
            connect(item, &QAction::triggered, this,
                    [this, handler = row.handler] { (this->*handler)(); });
        }
    };
    addToggles(kToggles);
    TimeMenu = Options1->addMenu(QStringLiteral("Minimum Time Between Slides"));
    TimeMenu->setObjectName("TimeMenu");
    for (int i = 0; i < kTimeItems; ++i) {
        // The temporary Latin-1 bytes last until the end of this statement, and checkItem has made
        // its own QString from them by then.
        QAction* item = checkItem(TimeMenu, QStringLiteral("Time%1").arg(i).toLatin1().constData(),
                                  QString::fromLatin1(kTimes[i].caption));
        // SetTime and CheckTimeItem read the time back from here, so the table is not needed after
        // building.
        item->setData(kTimes[i].tag);
        connect(item, &QAction::triggered, this, [this, item] { SetTime(item); });
        Time[i] = item;
    }
    addToggles(kLaterToggles);
}

void TOpenSlide::buildSlideControls() {
    Select = new QLabel(QStringLiteral("Select"), this);
    Select->setObjectName("Select");
    SelSldListBox = new SlideListBox(this);
    SelSldListBox->setObjectName("SelSldListBox");
    SelSldListBox->setAccessibleName(QStringLiteral("Select"));
    Select->setBuddy(SelSldListBox);
    SelSldListBox->OnClick = [this] { SelSldListBoxClick(); };

    SelSldButton = moveButton(QStringLiteral("--->"), QStringLiteral("Copy Selected"), true, this,
                              "SelSldButton");
    SelAllButton =
        moveButton(QStringLiteral("> > "), QStringLiteral("Copy All"), false, this, "SelAllButton");
    DeSelAllButton = moveButton(QStringLiteral("< <"), QStringLiteral("Remove All"), true, this,
                                "DeSelAllButton");
    DeSelSldButton = moveButton(QStringLiteral("<---"), QStringLiteral("Remove Selected"), true,
                                this, "DeSelSldButton");
    connect(SelSldButton, &QPushButton::clicked, this, [this] { SelSldButtonClick(); });
    connect(SelAllButton, &QPushButton::clicked, this, [this] { SelAllButtonClick(); });
    connect(DeSelAllButton, &QPushButton::clicked, this, [this] { DeSelAllButtonClick(); });
    connect(DeSelSldButton, &QPushButton::clicked, this, [this] { DeSelSldButtonClick(); });

    OKButton = button(QStringLiteral("Start Slide Show"), this, "OKButton");
    OKButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    OKButton->setMinimumSize(kButtonSize);
    // Disabled until there is a slide to show; OkSelUpd and setShowButtons change it.
    OKButton->setEnabled(false);
    Cancel = button(QStringLiteral("Cancel"), this, "Cancel");
    Cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    Cancel->setMinimumSize(kButtonSize);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { CancelClick(); });
}

void TOpenSlide::arrange() {
    // The lists across the left: files, the move buttons, the slides, the folders; the
    // preview on the right with the details below it.
    auto* moves = new QVBoxLayout;
    // Equal stretches above and below keep the four buttons in the middle of the lists' height.
    moves->addStretch(1);
    for (QPushButton* b : {SelSldButton, SelAllButton, DeSelAllButton, DeSelSldButton})
        moves->addWidget(b);
    moves->addStretch(1);
    ListsGrid->addLayout(moves, 1, kButtonColumn);
    ListsGrid->addWidget(Select, 0, kSlideColumn);
    // Spans rows 1 and 2, so the slide list reaches one grid row further down than the move
    // buttons.
    ListsGrid->addWidget(SelSldListBox, 1, kSlideColumn, 2, 1);
    ListsGrid->setColumnStretch(kSlideColumn, 1);
    ButtonRow->addWidget(OKButton);
    ButtonRow->addWidget(Cancel);
    ButtonRow->addStretch(1);

    auto* top = new QHBoxLayout(this);
    top->setMenuBar(MainMenu1);
    // No right or bottom margin here: the preview runs to the window's edge, while the lists'
    // column brings its own bottom margin.
    top->setContentsMargins(kMargin, kMargin, 0, 0);
    top->setSpacing(kMargin);
    auto* lists = new QVBoxLayout;
    lists->setSpacing(kGap);
    lists->setContentsMargins(0, 0, 0, kMargin);
    lists->addLayout(ListsGrid, 1);
    lists->addLayout(ButtonRow);
    auto* preview = new QVBoxLayout;
    preview->setSpacing(0);
    preview->setContentsMargins(0, 0, 0, 4);
    preview->addLayout(PreviewArea, 1);
    preview->addLayout(DetailsGrid);
    // Width is shared 3 to 2 as far as minimum sizes allow: of 500 pixels about 300 go to the
    // lists and 200 to the preview.
    top->addLayout(lists, 3);
    top->addLayout(preview, 2);
}

// --- Creation and closing ------------------------------------------------------------------------

void TOpenSlide::FormCreate() {
    BrowsePanel::FormCreate();  // the panels, the folder list and the file list
    RescanPending = false;
    // Goes through the setter so that the stored number and the four check marks agree from the
    // start.
    SetImagesPerSlide(settings_.SlideShowSlides);
    randomize_ = settings_.SlideRandomize;
    showCheckMarks();
    if (!values_.showFile.isEmpty()) {  // a saved show to edit
        // Must be set before the reading starts, since the change handlers and SelectFolder test
        // it; endLoading, called from ReadSlideShow, clears it.
        LoadingSlideShow = true;
        ReadSlideShow(values_.showFile);
    } else {
        // The file list has listed its folder: that folder is the current one.
        SelectFolder(withTrailingSlash(FileListBox1->Directory()));
    }
    // SelectFolder may have set the busy cursor, and it does not set it back itself.
    oxplatform::setNormalCursor();
    // A loaded show opens on its first slide; a new one, or a show that gave no entries, on the
    // first file. With both lists empty nothing is selected.
    if (SelSldListBox->count() > 0) {
        selectFirstSlide();
    } else if (FileListBox1->count() > 0) {
        selectFirstFile();
    }
    SelSldListBox->setIntegralHeight(true);  // 9 (the panel's part did the file list's)
}

// Copies the stored values into the marks. setChecked does not send triggered, so no click handler
// runs and flips a setting back. The images-per-slide marks are left to SetImagesPerSlide.
void TOpenSlide::showCheckMarks() {
    ShowFileNames1->setChecked(settings_.ShowFileNames);
    RemoveBadFiles->setChecked(settings_.SlideRemoveBadFiles);
    ShowTitleBar1->setChecked(settings_.ShowTitleBar);
    RotatedPattern1->setChecked(settings_.SlideRotatedPattern);
    CheckTimeItem(settings_.SlideTime);
    RandomizeSlideShow1->setChecked(randomize_);
}

// accept and reject both end here, so FormClose runs before the base class finishes the dialog,
// whichever way it is closed.
void TOpenSlide::done(int result) {
    FormClose();
    BrowsePanel::done(result);
}

void TOpenSlide::FormClose() {
    // A second call must not store the random order again or touch the timer.
    if (closed_) return;
    closed_ = true;
    // Stored on Cancel too, because reject also leads through done.
    settings_.SlideRandomize = randomize_;
    Timer1.stop();
}

void TOpenSlide::CancelClick() {
    reject();
}

// --- Loading -------------------------------------------------------------------------------------

void TOpenSlide::ReadSlideShow(const QString& file) {
    // Starts from the present settings, so an option the reader does not write keeps its value.
    SlideShowOptions options = fileOptions();
    // The qualifier is needed: the member function of the same name hides the free one. Folder
    // records are added to Folders, and the entries returned point at them.
    const SlideShowRead read = oxslides::ReadSlideShow(file, Folders, options);
    SelSldListBox->append(read.entries);
    if (SelSldListBox->count() > 0) SaveSlideShow1->setEnabled(true);
    SetImagesPerSlide(options.SlideShowSlides);
    // The title bar setting is not among the file's options and stays as it was.
    settings_.ShowFileNames = options.ShowFileNames;
    settings_.SlideTime = options.SlideTime;
    settings_.SlideRemoveBadFiles = options.SlideRemoveBadFiles;
    settings_.SlideRotatedPattern = options.SlideRotatedPattern;
    randomize_ = options.RandomizeShow;
    showCheckMarks();
    // Loading ends before the message shows, so that the builder works normally under it.
    endLoading();
    // The box gets the parent window as its owner, because this dialog is still under construction
    // and not on the screen.
    if (read.conversionError)
        oxplatform::showMessage(parentWidget(), frameLink().programTitle(), *read.conversionError,
                                oxplatform::MessageButtons::Ok, oxplatform::MessageIcon::Error);
}

// Forces a full refresh through SelectFolder. RescanPending makes it list even an unchanged
// folder, the null CurrentFolder makes the record count as new so that chosen files are hidden,
// and LoadingSlideShow must be cleared first or both steps would be skipped.
void TOpenSlide::endLoading() {
    RescanPending = true;
    CurrentFolder = nullptr;
    LoadingSlideShow = false;
    SelectFolder(withTrailingSlash(FileListBox1->Directory()));
    OkSelUpd();
}

// --- Folders -------------------------------------------------------------------------------------

void TOpenSlide::SelectFolder(const QString& folder) {
    const QString shown = withTrailingSlash(FileListBox1->Directory());
    // While a saved show is read, its folders are recorded but not listed.
    if ((folder != shown || RescanPending) && !LoadingSlideShow) {
        // Cleared before listing, so that a handler calling back in here during the listing does
        // not start another one.
        RescanPending = false;
        oxplatform::setBusyCursor();
        if (folder != shown)
            moveToFolder(folder);
        else
            FileListBox1->Update();
    }
    // Records are compared by address here and in HideChosenFiles and DeSelSldButtonClick, so a
    // folder has to keep one and the same record.
    const TSlideFolder* record = Folders.FindOrAddFolder(folder);
    if (record != CurrentFolder) {  // files already on slides leave the new folder's list
        CurrentFolder = record;
        if (!LoadingSlideShow) HideChosenFiles();
    }
    SelSldListBox->setShownFolder(CurrentFolder);
    startPreviewTimer();
}

// Removes at most one row for each slide of the current folder. With a, b and c listed and b and c
// on slides, only a remains; a slide chosen twice finds nothing the second time. The same name
// from another folder is left alone.
void TOpenSlide::HideChosenFiles() {
    const std::vector<SlideEntry>& entries = SelSldListBox->entries();
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (entry->Folder != CurrentFolder) continue;
        const QStringList& items = FileListBox1->Items();
        for (int row = int(items.size()) - 1; row >= 0; --row) {
            if (items[row] != entry->Name) continue;
            FileListBox1->removeItem(row);
            // Leaves the row loop at once, as the removal has changed the list it was counting
            // through.
            break;
        }
    }
}

// --- Moving files between the lists --------------------------------------------------------------

void TOpenSlide::SelSldButtonClick() {
    // With MoveAll set the selection is ignored, and SelAllButtonClick has already made sure that
    // there is a file.
    if (FileListBox1->SelCount() == 0 && !MoveAll) return;
    setShowButtons(true);
    // The chosen files leave the file list, in its order, and join the slides at the end.
    std::vector<SlideEntry> chosen;
    // The row advances only past files that stay, since a removal brings the next file into the
    // same row. With a, b, c listed and a, c selected: row 0 takes a, row 0 is now b and is
    // passed, row 1 takes c.
    for (int row = 0; row < FileListBox1->count();) {
        if (!MoveAll && !FileListBox1->Selected(row)) {
            ++row;
            continue;
        }
        // The name must be read before the row is removed. The entry keeps the folder's record,
        // not a path.
        chosen.push_back(SlideEntry{FileListBox1->Items()[row], CurrentFolder});
        FileListBox1->removeItem(row);
    }
    SelSldListBox->append(chosen);
    if (FileListBox1->count() > 0)
        selectFirstFile();
    else if (SelSldListBox->count() > 0)
        selectFirstSlide();
}

void TOpenSlide::SelAllButtonClick() {
    if (FileListBox1->count() == 0) return;
    oxplatform::setBusyCursor();
    // Set only around the call, so that a later click on the single move button obeys the
    // selection again.
    MoveAll = true;
    SelSldButtonClick();
    MoveAll = false;
    // The selection helpers skip the timer when the file to preview is already the one shown, so
    // it is started here in any case.
    startPreviewTimer();
}

void TOpenSlide::DeSelSldButtonClick() {
    // From the end, so that removing a slide leaves the rows still to visit where they were.
    for (int row = SelSldListBox->count() - 1; row >= 0; --row) {
        if (!MoveAll && !SelSldListBox->Selected(row)) continue;
        // A copy of the entry, so the name and folder do not depend on the row that is about to be
        // removed.
        const SlideEntry entry = SelSldListBox->entry(row);
        // A slide from another folder just leaves the list; its file appears again when
        // SelectFolder next lists that folder.
        if (entry.Folder == CurrentFolder) addBackToFileList(entry.Name);
        SelSldListBox->removeAt(row);
    }
    if (SelSldListBox->count() == 0) setShowButtons(false);
    if (SelSldListBox->count() > 0)
        selectFirstSlide();
    else if (FileListBox1->count() > 0)
        selectFirstFile();
}

void TOpenSlide::addBackToFileList(const QString& name) {
    // The file goes back only where the listing would show it: not a second time when it is
    // listed still (it was chosen twice, or listed again under another pattern), and not under
    // a pattern that does not take it.
    if (FileListBox1->Items().contains(name)) return;
    if (!oxplatform::FileMask(FileListBox1->Mask()).matches(name)) return;
    FileListBox1->insertItem(name);
}

void TOpenSlide::DeSelAllButtonClick() {
    if (SelSldListBox->count() == 0) return;
    oxplatform::setBusyCursor();
    MoveAll = true;
    DeSelSldButtonClick();
    MoveAll = false;
    startPreviewTimer();
}

// Saving and starting both need at least one slide, so the two buttons change together.
void TOpenSlide::setShowButtons(bool enabled) {
    SaveSlideShow1->setEnabled(enabled);
    OKButton->setEnabled(enabled);
}

// The list must not be empty; callers check the count. The old selection is cleared first, leaving
// row 0 alone selected, and the click handler is called directly to load the preview.
void TOpenSlide::selectFirstFile() {
    FileListBox1->DeselectAll();
    FileListBox1->setItemIndex(0);
    FileListBox1->setSelected(0, true);
    FileListBox1Click();
}

// Needs at least one slide, which the callers check.
void TOpenSlide::selectFirstSlide() {
    SelSldListBox->selectOnly(0);
    SelSldListBoxClick();
}

void TOpenSlide::SelSldListBoxClick() {
    const int row = SelSldListBox->ItemIndex();
    if (SelSldListBox->count() == 0 || row < 0) return;
    const QString path = SelSldListBox->entry(row).FullPath();
    // Clicking the slide already in the preview must not load it again or restart the timer.
    if (path == OrvexV1->Filename()) return;
    OrvexV1->setFilename(path);
    startPreviewTimer();
    oxviewer::ResetStatus(Tracker, OrvexV1);
}

// Ties the start button to the number of slides, not to the file selection, then lets the panel do
// its own part.
void TOpenSlide::OkSelUpd() {
    OKButton->setEnabled(SelSldListBox->count() > 0);
    BrowsePanel::OkSelUpd();
}

// --- The browse panel's handlers, as the builder has them ----------------------------------------

void TOpenSlide::FileListBox1Click() {
    const QString current = CurrentFile();
    if (current == OrvexV1->Filename()) return;
    OrvexV1->setFilename(current);
    startPreviewTimer();
    oxviewer::ResetStatus(Tracker, OrvexV1);
}

void TOpenSlide::FileListBox1Change() {
    if (LoadingSlideShow) return;
    SelectFolder(withTrailingSlash(FileListBox1->Directory()));
    // Picks the first file only when the user has none selected, so a refresh does not override a
    // selection.
    if (FileListBox1->count() > 0 && FileListBox1->SelCount() == 0 && FileListBox1->isEnabled()) {
        FileListBox1->setSelected(0, true);
        OrvexV1->setFilename(CurrentFile());
        // An earlier file may have left the error message or the information panel in view; the
        // image takes its place again.
        OrvexV1->show();
        ErrorMessage->hide();
        FileInfoPanel->hide();
        oxviewer::ResetStatus(Tracker, OrvexV1);
        startPreviewTimer();
    }
    OkSelUpd();
}

void TOpenSlide::DirectoryListBoxChange() {
    if (LoadingSlideShow) return;
    SelectFolder(withTrailingSlash(FileListBox1->Directory()));
    if (FileListBox1->count() > 0) {
        FileListBox1->setSelected(0, true);
        OrvexV1->setFilename(CurrentFile());
    } else {
        // An empty folder must not keep showing a picture from the folder before it.
        OrvexV1->setFilename(QString());
        FileInfoPanel->hide();
    }
}

void TOpenSlide::FilterComboBox1Click() {
    FileListBox1->setMask(FilterComboBox1->Mask());
    // Cleared first, so that a filter matching no file leaves the preview empty.
    OrvexV1->setFilename(QString());
    if (FileListBox1->count() > 0) OrvexV1->setFilename(CurrentFile());
}

// --- Options -------------------------------------------------------------------------------------

void TOpenSlide::SetImagesPerSlide(int n) {
    settings_.SlideShowSlides = n;
    for (int i = 0; i < 4; ++i) ImagesPerSlide[i]->setChecked(i + 1 == n);
}

void TOpenSlide::UncheckTimeItems() {
    for (QAction* item : Time) item->setChecked(false);
}

// A time that is not in the table leaves every item unmarked and the setting untouched: 250 marks
// "0 seconds", 1500 marks nothing.
void TOpenSlide::CheckTimeItem(int time) {
    UncheckTimeItems();
    for (QAction* item : Time)
        if (item->data().toInt() == time) item->setChecked(true);
}

void TOpenSlide::SetTime(QAction* item) {
    UncheckTimeItems();
    // Also puts back the mark that Qt took off when the user clicked the item already chosen.
    item->setChecked(true);
    settings_.SlideTime = item->data().toInt();
}

void TOpenSlide::ShowFileNames1Click() {
    // The stored value is flipped and the mark follows it, so the two agree whatever Qt did to the
    // mark. The other toggles work the same way.
    settings_.ShowFileNames = !settings_.ShowFileNames;
    ShowFileNames1->setChecked(settings_.ShowFileNames);
}

void TOpenSlide::ShowTitleBar1Click() {
    settings_.ShowTitleBar = !settings_.ShowTitleBar;
    ShowTitleBar1->setChecked(settings_.ShowTitleBar);
}

void TOpenSlide::RemoveBadFilesClick() {
    settings_.SlideRemoveBadFiles = !settings_.SlideRemoveBadFiles;
    RemoveBadFiles->setChecked(settings_.SlideRemoveBadFiles);
}

void TOpenSlide::RotatedPattern1Click() {
    settings_.SlideRotatedPattern = !settings_.SlideRotatedPattern;
    RotatedPattern1->setChecked(settings_.SlideRotatedPattern);
}

void TOpenSlide::RandomizeSlideShow1Click() {
    // Held in randomize_ until FormClose, so code that needs the order before then must not read
    // settings_.SlideRandomize.
    randomize_ = !randomize_;
    RandomizeSlideShow1->setChecked(randomize_);
}

SlideShowOptions TOpenSlide::fileOptions() const {
    // The values are matched by position, so their order must follow the fields of
    // SlideShowOptions.
    return {settings_.SlideShowSlides,     settings_.ShowFileNames,       settings_.SlideTime,
            settings_.SlideRemoveBadFiles, settings_.SlideRotatedPattern, randomize_};
}

// --- Saving, preferences and the show ------------------------------------------------------------

void TOpenSlide::SaveSlideShow1Click() {
    oxplatform::FileDialogSetup setup;
    setup.caption = QStringLiteral("Save As");
    setup.folder = values_.programFolder;
    setup.filter = kSaveFilter;
    setup.defaultSuffix = QStringLiteral("SLD");
    setup.saving = true;
    setup.confirmOverwrite = true;
    setup.confirmCreate = true;
    const std::optional<QString> file = oxplatform::chooseFile(this, setup);
    // No file means the dialog was cancelled, and nothing is written.
    if (!file) return;
    QString error;
    // A show that could not be saved is said so: the user would otherwise lose it unawares.
    if (!WriteSlideShow(*file, fullPaths(SelSldListBox->entries()), fileOptions(), &error))
        oxplatform::showMessage(this, frameLink().programTitle(), error,
                                oxplatform::MessageButtons::Ok, oxplatform::MessageIcon::Error);
}

void TOpenSlide::Preferences1Click() {
    // The result of the preferences call is applied to the preview image straight away.
    oxviewer::giveViewDefaults(*OrvexV1, link_.runPreferences());
}

// Gathers the values the player starts with from the slide list, the settings and the panel's
// link.
SlideShowValues TOpenSlide::playerValues() const {
    SlideShowValues v;
    v.slides = fullPaths(SelSldListBox->entries());
    // Taken from randomize_, because the setting still holds the value from before this dialog was
    // opened.
    v.randomize = randomize_;
    v.SlideShowSlides = settings_.SlideShowSlides;
    v.SlideTime = settings_.SlideTime;
    v.ShowFileNames = settings_.ShowFileNames;
    v.ShowTitleBar = settings_.ShowTitleBar;
    v.SlideRemoveBadFiles = settings_.SlideRemoveBadFiles;
    v.SlideRotatedPattern = settings_.SlideRotatedPattern;
    v.viewDefaults = frameLink().viewDefaults();
    v.style = frameLink().style;
    // Reads the colour out of v.style, which must therefore be filled in first.
    v.background = oxprefs::colorFromValue(v.style.DisplayColors[oxprefs::kSlideShowSlot]);
    v.programTitle = frameLink().programTitle();
    v.blinkOn = values_.blinkOn;
    return v;
}

void TOpenSlide::OKButtonClick() {
    if (SelSldListBox->count() == 0) return;
    // The player lives on the stack for its modal run. It hides and shows this dialog through the
    // callback, so `this` has to outlive it.
    TSlideShowForm2 player(
        SlideShowLink{frameLink().showFrame, [this](bool shown) { showBuilder(shown); }},
        playerValues(), this);
    oxplatform::runModal(&player);
    // Read back before the player is destroyed, so the next show started from here begins with the
    // same state.
    values_.blinkOn = player.BlinkOn;
    startPreviewTimer();
}

void TOpenSlide::showBuilder(bool shown) {
    // The dialog's own hiding would end its modal run; the window's hiding only hides it.
    if (!shown) {
        // Calls the QWidget version by name to pass over QDialog's override, which would leave the
        // dialog's event loop.
        QWidget::setVisible(false);
    } else if (isHidden()) {
        // Only a hidden builder is shown, raised and activated; a repeated request does not take
        // the focus again.
        show();
        raise();
        activateWindow();
    }
}

}  // namespace oxslides
