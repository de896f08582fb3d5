// TSlideShowForm2, the slide show player: a full-screen window that plays the builder's slide
// list with one to four images a slide, changing slides no sooner than the slide time and only
// once the next slide has decoded. While one slide is on screen the next decodes into library
// buffers off screen, so a change only switches the buffers the views show:
//   - normal pattern: buffers 0-3 and 4-7 are two banks, one on screen, one decoding;
//   - rotated pattern with n images a slide: buffers 0..n are a ring, and one position changes
//     a tick, positions taken in turn.
// The engine never hands out the numbers 0 to 7 (IM_GetUniqueBuf), so no other window's buffer
// is ever one of these.
//
// Use: the builder makes it with a link and the show's values, runs it modally
// (oxplatform::runModal) and frees it when the run returns; it may keep BlinkOn for the next
// show. The player hides the main frame and the builder while it runs and shows them again when
// it closes; it releases buffers 0 to 7 when it closes. UI thread only; it never waits for a
// decode, its clock polls the buffers' status.
#pragma once

#include <QColor>
#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

#include "prefs/display_style.h"
#include "slides/slide_clock.h"
#include "slides/slide_play_order.h"
#include "viewer/view_defaults.h"

class QFrame;
class QLabel;

namespace oxim {
class TOrvexV;
}

namespace oxslides {

// What the player needs of the windows around it; whoever creates it fills in every member.
struct SlideShowLink {
    // false: hide the window; true: show it again if it is hidden.
    std::function<void(bool shown)> showFrame;    // the main frame
    std::function<void(bool shown)> showBuilder;  // the builder
};

// The show and the settings it is played with, as they stand when it starts.
struct SlideShowValues {
    // Full path of each entry of the slide list, in list order; the first 65535 are played.
    QStringList slides;
    bool randomize = false;   // the check mark of "Randomize Slide Show"
    int SlideShowSlides = 1;  // images per slide; brought into 1 to 4
    int SlideTime = 5000;     // minimum milliseconds between slides; below 0 plays as 0
    bool ShowFileNames = false;
    bool ShowTitleBar = false;
    bool SlideRemoveBadFiles = false;
    bool SlideRotatedPattern = false;
    oxviewer::ViewDefaults viewDefaults;  // Scaling, AlignH, AlignV and the attribute byte
    QColor background = Qt::black;        // the "Slide Show Window" colour
    oxprefs::DisplayStyle style;          // the program's
    QString programTitle;
    bool blinkOn = false;  // the phase of the "Paused" caption that the last show ended with
};

// Stand-ins for tests: the clock that drives the show and the source of its shuffles.
struct SlideShowSeams {
    std::unique_ptr<SlideClock> clock;  // none: a real timer
    SlideRandom random;                 // none: a generator seeded from the clock
};

class TSlideShowForm2 : public QDialog {
    Q_OBJECT
  public:
    // Runs FormCreate. `values.slides` must hold at least one entry.
    TSlideShowForm2(SlideShowLink link, SlideShowValues values, QWidget* parent = nullptr,
                    SlideShowSeams seams = {});
    ~TSlideShowForm2() override;

    static constexpr int kDecodingInterval = 250;  // while the next slide decodes
    static constexpr int kPausedInterval = 500;
    static constexpr int kBuffers = 8;
    static inline const QString kPausedSuffix = QStringLiteral("   Paused");
    static inline const QString kNoValidImages =
        QStringLiteral("Slide Show contains no valid images");
    static inline const QString kNoValidImagesTitle = QStringLiteral("Slide Show");

    // Components.
    oxim::TOrvexV* OrvexV1 = nullptr;
    oxim::TOrvexV* OrvexV2 = nullptr;
    oxim::TOrvexV* OrvexV3 = nullptr;
    oxim::TOrvexV* OrvexV4 = nullptr;
    std::array<QFrame*, 4> NmPanel{};  // NmPanel1 .. NmPanel4, each holding its label
    std::array<QLabel*, 4> Label{};    // Label1 .. Label4
    QFrame* FileNamePanel = nullptr;
    QLabel* FileNameCaption = nullptr;
    std::unique_ptr<SlideClock> Timer1;

    // Run-time state.
    std::array<oxim::TOrvexV*, 4> Views{};
    SlidePlayOrder Order;
    // The entry whose image was last defined into each library buffer 0..7.
    std::array<int, kBuffers> BufSource{};
    bool Paused = false;
    bool SavedPaused = false;
    int HoldCount = 0;
    int NextBuffer = 0;  // rotated pattern: the buffer that holds (or decodes) the next image
    int NextView = 0;    // rotated pattern: the index into Views of the position changing next
    bool BlinkOn = false;
    bool FirstActivate = true;

    // Images per slide, 1 to 4.
    int images() const { return n_; }

    // Handlers.
    void FormActivate();
    void FormResize();
    void Timer1Timer();
    // Every key the window or a view gets comes here and is consumed: Esc closes, Space pauses
    // and resumes. `key` is the character's code.
    void FormKeyPress(int key);
    void OrvexVMouseDown(oxim::TOrvexV* view, int x, int y);
    void OrvexVMouseUp();

    // Every way the window closes passes here and runs FormClose once.
    void done(int result) override;

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void FormCreate();
    void FormClose();
    void buildViews();
    void buildNamePanels();
    void buildFileNamePanel();
    void giveViewDefaults(oxim::TOrvexV* view);
    void LayoutImages(int n);
    void LoadNextImages(int first, int count);
    void PlaceNamePanels(int n);
    void ShowNamePanels();
    // Timer1Timer's steps: the buffers of the next slide checked and refilled; false while one
    // still decodes or once the show has ended.
    bool nextSlideReady(int first, int count);
    void showNextSlide(int first);
    void blinkPausedCaption();
    void endWithoutValidImages();
    // The frame and the builder follow the window into and out of the minimized state.
    void followMinimized();

    SlideShowLink link_;
    SlideShowValues values_;
    int n_ = 1;
    std::array<int, 4> panelTag_{};  // horizontal centre of each name panel's image
    bool closed_ = false;
    bool minimized_ = false;
};

}  // namespace oxslides
