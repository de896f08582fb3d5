// TOpenSlide, the slide show builder: a browse panel with, beside its file list, the list of
// chosen slides (SelSldListBox) and four buttons that move files between the two lists. The
// slides may come from many folders; each entry keeps its file name and the record of its
// folder, shared by every entry of that folder. Its menu saves the show to a slide show file,
// opens the preferences dialog and sets the show's options; "Start Slide Show" plays the show
// in the full-screen player (TSlideShowForm2), which hides the builder and the frame while it
// runs.
//
// Use: the main frame makes it with a link and the slide show settings (and, to load a show,
// the file's name, read while the builder is made), runs it modally (oxplatform::runModal),
// takes the settings back from Settings() once the run returns, and frees it. Freeing it runs
// the panel's closing steps (the folder into StartupDirectory) and frees the folder records.
// Folder texts keep their own letter case and are compared exactly. UI thread only.
#pragma once

#include <array>
#include <functional>

#include "browse/browse_panel.h"
#include "slides/slide_list.h"
#include "slides/slide_show_file.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;

namespace oxslides {

class SlideListBox;
struct SlideShowValues;

// The settings the builder reads and changes, named by their keys.
struct SlideShowSettings {
    int SlideShowSlides = 1;  // images per slide
    bool ShowFileNames = false;
    bool ShowTitleBar = false;
    int SlideTime = 5000;  // minimum milliseconds between slides
    bool SlideRemoveBadFiles = false;
    bool SlideRotatedPattern = false;
    bool SlideRandomize = false;  // taken from "Randomize Slide Show" when the builder closes

    bool operator==(const SlideShowSettings&) const = default;
};

// What the builder needs of the program around it; whoever creates it fills in every member.
struct OpenSlideLink {
    // The panel's link. Its start-up folder is not used: the builder opens in the current folder.
    oxbrowse::BrowseFrameLink panel;
    // Runs the preferences dialog modally over the builder and answers the view defaults it
    // leaves, which the builder's preview then takes.
    std::function<oxviewer::ViewDefaults()> runPreferences;
};

// The builder's own values, as they stand when it is made.
struct OpenSlideValues {
    SlideShowSettings settings;
    // A slide show file to read while the builder is made; empty: the builder starts empty.
    QString showFile;
    QString programFolder;  // where the save dialog starts
    // The phase of the player's "Paused" caption, kept from one show to the next.
    bool blinkOn = false;
};

class TOpenSlide : public oxbrowse::BrowsePanel {
    Q_OBJECT
  public:
    // Runs FormCreate, which reads `values.showFile` when there is one.
    TOpenSlide(OpenSlideLink link, OpenSlideValues values, QWidget* parent = nullptr);
    ~TOpenSlide() override;

    // The settings as the builder leaves them; SlideRandomize follows the check mark of
    // "Randomize Slide Show" once the builder has closed.
    const SlideShowSettings& Settings() const { return settings_; }
    bool BlinkOn() const { return values_.blinkOn; }

    static inline const QString kSaveFilter =
        QStringLiteral("Slide Show Files (*.SLD)|*.SLD|All Files (*.*)|*.*");
    static constexpr int kTimeItems = 11;

    // Components.
    QMenuBar* MainMenu1 = nullptr;
    QMenu* File1 = nullptr;
    QAction* SaveSlideShow1 = nullptr;
    QAction* Preferences1 = nullptr;
    QMenu* Options1 = nullptr;
    QMenu* NumberofPicturesperShow = nullptr;
    // N1ImageperSlide1 ... N4Imagesperslide1
    std::array<QAction*, 4> ImagesPerSlide{};
    QAction* ShowFileNames1 = nullptr;
    QAction* ShowTitleBar1 = nullptr;
    QMenu* TimeMenu = nullptr;
    std::array<QAction*, kTimeItems> Time{};  // Time0 ... Time10, their Tag in data()
    QAction* RemoveBadFiles = nullptr;
    QAction* RotatedPattern1 = nullptr;
    QAction* RandomizeSlideShow1 = nullptr;
    QLabel* Select = nullptr;
    SlideListBox* SelSldListBox = nullptr;
    QPushButton* SelSldButton = nullptr;    // "--->"
    QPushButton* SelAllButton = nullptr;    // "> > "
    QPushButton* DeSelAllButton = nullptr;  // "< <"
    QPushButton* DeSelSldButton = nullptr;  // "<---"
    QPushButton* OKButton = nullptr;        // "Start Slide Show"
    QPushButton* Cancel = nullptr;

    // State. The folder records (FirstFolder to LastFolder) live as long as the builder.
    SlideFolders Folders;
    const TSlideFolder* CurrentFolder = nullptr;  // the folder the file list shows
    bool RescanPending = false;
    bool MoveAll = false;           // while "> > " or "< <" runs
    bool LoadingSlideShow = false;  // while a slide show file is read

    // Operations.
    void SelectFolder(const QString& folder);
    void HideChosenFiles();
    void SetImagesPerSlide(int n);
    void UncheckTimeItems();
    void CheckTimeItem(int time);
    // Reads `file` into the slide list and the options, and ends loading mode.
    void ReadSlideShow(const QString& file);

    // Handlers.
    void SelSldButtonClick();
    void SelAllButtonClick();
    void DeSelSldButtonClick();
    void DeSelAllButtonClick();
    void SelSldListBoxClick();
    void OKButtonClick();
    void CancelClick();
    void SaveSlideShow1Click();
    void Preferences1Click();
    void SetTime(QAction* item);
    void ShowFileNames1Click();
    void ShowTitleBar1Click();
    void RemoveBadFilesClick();
    void RotatedPattern1Click();
    void RandomizeSlideShow1Click();

    void OkSelUpd() override;
    void FileListBox1Click() override;
    void FileListBox1Change() override;
    void DirectoryListBoxChange() override;
    void FilterComboBox1Click() override;
    // The builder has no first-activation step and keeps the user's vertical alignment.
    void FormActivate() override {}
    void FormShow() override {}

    // Every way the builder closes passes here.
    void done(int result) override;

  private:
    void FormCreate();
    void FormClose();
    void buildMenus();
    void buildSlideControls();
    void arrange();
    void endLoading();
    void showCheckMarks();
    void setShowButtons(bool enabled);
    void addBackToFileList(const QString& name);
    void selectFirstFile();
    void selectFirstSlide();
    // Hides (false) or shows the builder without ending its modal run.
    void showBuilder(bool shown);
    SlideShowOptions fileOptions() const;
    SlideShowValues playerValues() const;

    OpenSlideLink link_;
    OpenSlideValues values_;
    SlideShowSettings settings_;
    bool randomize_ = false;  // the check mark of "Randomize Slide Show"
    bool closed_ = false;
};

}  // namespace oxslides
