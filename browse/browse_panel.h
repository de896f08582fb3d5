// The browse panel: the controls and handlers that the open image dialog, the image
// maintenance window and the slide show builder share. The user picks a drive, a folder and a
// file pattern, sees the matching files, types a name, a path, a pattern or an address into the
// file name field (with type-ahead), and sees the current file in a live preview with its size,
// date, dimensions, colours and page count; multi-page files are paged with a scroll bar.
//
// Each browse window is a BrowsePanel: it builds its own buttons and rows, adds them to the
// panel's layouts (ButtonRow, or rows and columns of ListsGrid) and arranges those layouts
// (arrangeStandard, or an arrangement of its own), then calls FormCreate from its constructor
// once all its controls stand, and FormDestroy from its destructor. What the windows do
// differently is said once: the values in BrowseTraits, and the virtual handlers, which a
// window overrides where its own steps differ.
//
// The panel never waits for a decode: the engine decodes in its own threads and Timer1 polls
// the preview's status tracker. Every handler runs on the UI thread.
#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>

#include "prefs/display_style.h"
#include "viewer/image_status.h"
#include "viewer/view_defaults.h"

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollBar;
class QVBoxLayout;

namespace oxim {
class TOrvexV;
}

namespace oxplatform {
class DriveList;
class FileList;
class FilterList;
class FolderList;
}  // namespace oxplatform

namespace oxbrowse {

// What a browse window needs of the program around it; whoever creates the window fills it in.
struct BrowseFrameLink {
    std::function<oxviewer::ViewDefaults()> viewDefaults;  // Scaling, AlignH, AlignV, attributes
    std::function<QString()> startupDirectory;             // StartupDirectory
    std::function<void(const QString& folder)> storeStartupDirectory;
    std::function<int(const QString& path)> checkPath;  // 0 missing, 1 file, 2 folder
    std::function<QString()> programTitle;
    // Hides the main frame (false) while the window is minimized, and shows it again.
    std::function<void(bool shown)> showFrame;
    oxprefs::DisplayStyle style;  // the program's, as it stands when the window is made
};

// The plain values in which the browse windows differ.
struct BrowseTraits {
    int previewInterval = 250;      // Timer1, milliseconds
    bool previewsAddresses = true;  // type-ahead previews web addresses
    bool clickCopiesName = true;    // a click in the file list copies the item's name to Edit2
    // Typing the name of the file the preview already shows loads it again.
    bool retypedFileReloads = false;
    // Multi-page files are paged: the page scroll bar, its tag and the page line of the details.
    bool showsPages = true;
    // Size and date stand in the details panel and are hidden with it (by an error too).
    bool sizeInDetails = false;
    // The column of ListsGrid that holds the folder label, the folder list and the drive list;
    // the columns between it and the file column are the window's.
    int folderColumn = 1;
};

// The patterns of the file list and the filter list's entries.
extern const QString kImagePattern;
extern const QString kImageFilter;

class BrowsePanel : public QDialog {
    Q_OBJECT
  public:
    ~BrowsePanel() override;

    // Components, named as the windows name them. The panel owns them (as children).
    oxplatform::DriveList* DriveComboBox = nullptr;
    oxplatform::FolderList* DirectoryListBox = nullptr;
    QLabel* mainlabel1 = nullptr;  // the folder list's path
    oxplatform::FileList* FileListBox1 = nullptr;
    oxplatform::FilterList* FilterComboBox1 = nullptr;
    QLineEdit* Edit2 = nullptr;  // the file name field
    oxim::TOrvexV* OrvexV1 = nullptr;
    QFrame* FileInfoPanel = nullptr;
    QLabel* DimLabel = nullptr;
    QLabel* ColorLabel = nullptr;
    QLabel* PageLbl = nullptr;
    QLabel* SizeLabel = nullptr;
    QLabel* CreatedLabel = nullptr;
    QLabel* ErrorMessage = nullptr;
    QScrollBar* PageScroll = nullptr;
    QFrame* ScrPage = nullptr;  // the page tag beside the scroll bar while its thumb is dragged
    QLabel* PageCaption = nullptr;
    QTimer Timer1;  // the preview timer
    // The captions beside the details ("Size:", "Date:", "Dim:", "Colors:", "Page:").
    QLabel* SizeCaption = nullptr;
    QLabel* DateCaption = nullptr;
    QLabel* DimCaption = nullptr;
    QLabel* ColorCaption = nullptr;
    QLabel* PageLblCaption = nullptr;

    // The preview's status tracker, its buffer (taken from OrvexV1 at creation) and whether the
    // window has yet to be activated; all set afresh at each creation.
    oxviewer::TImageStatus Tracker;
    int PreviewBuffer = -1;
    bool FirstActivation = false;

    // The current file: the file list's folder and current item when that item is selected;
    // empty otherwise.
    QString CurrentFile() const;

    // The page scroll bar for a file of `pages` pages (hidden below two).
    void ShowPageScroll(int pages);
    void HidePageScroll();
    void DeselectAll();
    // The window's own update after a selection change; the panel's part hides ErrorMessage and
    // shows the preview.
    virtual void OkSelUpd();

    // Handlers.
    virtual void FileListBox1Click();
    virtual void FileListBox1Change();
    virtual void FileListBox1KeyDown(int& key, Qt::KeyboardModifiers shift);
    virtual void FileListBox1KeyPress(QString& text);
    virtual void FileListBox1Enter();
    virtual void FileListBox1DblClick() {}
    virtual void DirectoryListBoxChange();
    virtual void DirectoryListBoxExit();
    virtual void DirectoryListBoxKeyPress(QString& text);
    virtual void FilterComboBox1Click();
    virtual void FilterComboBox1Change();
    virtual void Edit2KeyDown(int& key, Qt::KeyboardModifiers shift);
    virtual void Edit2KeyUp(int key, Qt::KeyboardModifiers shift);
    virtual void Edit2KeyPress(QString& text);
    void PageScrollChange();
    // While the thumb is dragged (`tracking`) and when scrolling ends.
    void PageScrollScroll(bool tracking);
    void Timer1Timer();
    virtual void FormActivate();
    virtual void FormShow();
    void FormResize();

    // Every way the window closes passes here.
    void done(int result) override;

    // How long the file name field waits, after the last key, before previewing a typed web
    // address; a host is never asked for a half-typed name.
    static constexpr int kAddressPause = 500;
    // True while a typed address waits for that pause to be previewed.
    bool addressPreviewPending() const { return addressTimer_.isActive(); }

  protected:
    // Builds the panel's controls and their layouts, not yet installed: the window adds its own
    // controls to them and arranges them (arrangeStandard, or its own arrangement of the same
    // layouts) before it calls FormCreate.
    BrowsePanel(BrowseFrameLink link, BrowseTraits traits, QWidget* parent);

    // The panel's controls in layouts that grow with the window and the display style's fonts.
    // ListsGrid: the file name field, file list and filter list in column 0, the folder label,
    // folder list and drive list in the traits' folder column (1 unless said), the lists' row
    // (1) taking what height there is; a window may add columns or rows of its own.
    // ButtonRow: empty, for the window's buttons. DetailsGrid: "Size:" and "Date:" with their
    // values (or the details panel holds them, as the traits say), then the details panel and,
    // in its place, the error text. PreviewArea: the preview, with room at its right edge for
    // the page scroll bar of a window that shows pages, which the panel places itself.
    QGridLayout* ListsGrid = nullptr;
    QHBoxLayout* ButtonRow = nullptr;
    QGridLayout* DetailsGrid = nullptr;
    QVBoxLayout* PreviewArea = nullptr;
    // The open dialog's arrangement: the lists, the buttons and the details in a column on the
    // left, the preview on the right, both growing with the window. FormCreate uses it when the
    // window has arranged nothing; an arrangement of its own places all four layouts.
    void arrangeStandard();
    // Widens the window, once sized and created, until its file list shows the names in it.
    void widenForNames();

    // The panel's creation steps. The window's own steps follow in its FormCreate.
    void FormCreate();
    // The panel's closing steps: the preview cleared and the folder stored in StartupDirectory.
    void FormDestroy();

    // The window's own step of Enter in the file name field, taken for a text without wildcards:
    // `typed` is the field's text without the blanks around it, `path` its full path (a web
    // address stays as typed). Answers true when the window dealt with it; the panel then
    // navigates no further.
    virtual bool openTypedName(const QString& typed, const QString& path);

    const BrowseFrameLink& frameLink() const { return link_; }

    // Shared steps of the handlers.
    void previewRestart(const QString& path);
    // The preview's buffer defined with `path` directly, at its first page.
    void definePreview(const QString& path);
    void resetDetails();
    void pageBarToFirst();
    void startPreviewTimer();
    // The file list moves to `folder` through the folder list; false when it cannot.
    bool moveToFolder(const QString& folder);
    // The steps of DirectoryListBoxChange after its busy cursor: the preview shows the folder's
    // first file, or nothing in an empty folder.
    void previewFolderFirstFile();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildLists();
    void buildPreview();
    void buildDetails();
    void buildLayouts();
    void alignDetails();
    void fitButtonsToFonts();
    void placePageScroll();
    void bindHandlers();
    void enterTypedText();
    void typeAhead(const QString& typed);
    void scheduleAddressPreview(const QString& address);
    void previewTypedAddress();
    QString absolutePath(const QString& text) const;

    BrowseFrameLink link_;
    BrowseTraits traits_;
    QGridLayout* panelGrid_ = nullptr;
    QTimer addressTimer_;
    QString pendingAddress_;
};

// The thumb and arrow heights of a vertical scroll bar in `bar`'s style, from which the page
// scroll bar's height is made.
struct ScrollBarMetrics {
    int thumb = 0;
    int arrow = 0;
};
ScrollBarMetrics scrollBarMetrics(const QScrollBar* bar);

}  // namespace oxbrowse
