/*
 * Plays a slide list by pointing views at library buffers, driven by a clock that polls.
 * FormCreate builds the widgets, loads the first slide and what follows it, and starts the clock.
 * On a tick nextSlideReady looks at the off-screen buffers; once they have finished, showNextSlide
 * switches the views to them and refills what left the screen. Order supplies entry numbers, and
 * BufSource remembers which entry a buffer holds so that a failed one can be struck out. Closing
 * goes through done, which runs FormClose once to stop the clock, release the buffers and bring
 * back the other windows.
 */
#include "slides/slide_show_form2.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <algorithm>

#include "control/orvexv.h"
#include "im_api.h"
#include "platform/message_seam.h"
#include "prefs/display_style.h"
#include "slides/slide_layout.h"

namespace oxslides {

namespace {

constexpr int kPanelHeight = 25;
constexpr int kLabelLeft = 4;
constexpr int kLabelTop = 4;
constexpr int kEsc = 27;
constexpr int kSpace = 32;

QFont pixelFont(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

void setBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The character a key stands for, as the old forms saw key presses.
int keyCharacter(const QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            return kEsc;
        case Qt::Key_Space:
            return kSpace;
        default:
            return event->text().isEmpty() ? 0 : event->text().front().unicode();
    }
}

QByteArray pathBytes(const QString& path) {
    return path.toUtf8();
}

}  // namespace

// Members initialise in the order the class declares them. Order and BlinkOn read `values` before
// values_ takes it over by move, and n_ reads values_ after that, so moving these declarations
// would change what is read.
TSlideShowForm2::TSlideShowForm2(SlideShowLink link, SlideShowValues values, QWidget* parent,
                                 SlideShowSeams seams)
    : QDialog(parent),
      Timer1(seams.clock ? std::move(seams.clock) : std::make_unique<TimerClock>()),
      // The mark of an undecodeable entry is an entry number too: a show stops short of it.
      Order(int(std::min<qsizetype>(values.slides.size(), kUndecodeable)), values.randomize,
            seams.random ? std::move(seams.random) : clockSeededRandom()),
      BlinkOn(values.blinkOn),
      link_(std::move(link)),
      values_(std::move(values)),
      n_(std::clamp(values_.SlideShowSlides, 1, 4)) {
    setObjectName("SlideShowForm2");
    setFont(pixelFont("System", 13));
    // A time below zero cannot be waited for; it plays as the shortest.
    values_.SlideTime = std::max(values_.SlideTime, 0);
    Timer1->onTick = [this] { Timer1Timer(); };
    FormCreate();
}

TSlideShowForm2::~TSlideShowForm2() {
    // The handler captures `this`, so it is cleared before the form comes apart.
    Timer1->onTick = nullptr;
    Timer1->stop();
    // After a normal close FormClose has already released the buffers. Their numbers are fixed, so
    // releasing them again could take images from a later player.
    if (!closed_)
        for (int b = 0; b < kBuffers; ++b) IM_DefineImage(b, "");
}

void TSlideShowForm2::FormCreate() {
    if (!values_.ShowTitleBar) setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    buildViews();
    buildNamePanels();
    buildFileNamePanel();
    oxprefs::ApplyDisplayStyle(this, values_.style);
    link_.showFrame(false);
    link_.showBuilder(false);
    Paused = false;
    HoldCount = 0;
    FirstActivate = true;
    setWindowTitle(values_.programTitle);
    Views = {OrvexV1, OrvexV2, OrvexV3, OrvexV4};
    setBackground(this, values_.background);
    for (int i = 0; i < n_; ++i) {
        giveViewDefaults(Views[i]);
        Views[i]->setBuffer(i);
    }
    LayoutImages(n_);
    LoadNextImages(0, n_);
    ShowNamePanels();
    if (values_.SlideRotatedPattern) {
        // With three images a slide the views show buffers 0 to 2, buffer 3 decodes the next
        // image, and the first view is the one to change.
        NextBuffer = n_;
        NextView = 0;
        LoadNextImages(n_, 1);
    } else {
        LoadNextImages(4, n_);
    }
    Timer1->setInterval(values_.SlideTime);
    Timer1->start();
    // PlaceNamePanels works out the centres that ShowNamePanels aligns the panels to, so it comes
    // first.
    PlaceNamePanels(n_);
    ShowNamePanels();
    // The window fills the screen from its first showing; FormActivate only makes sure of it.
    setWindowState(values_.ShowTitleBar ? Qt::WindowMaximized : Qt::WindowFullScreen);
}

void TSlideShowForm2::buildViews() {
    const char* const names[] = {"OrvexV1", "OrvexV2", "OrvexV3", "OrvexV4"};
    oxim::TOrvexV** const views[] = {&OrvexV1, &OrvexV2, &OrvexV3, &OrvexV4};
    for (int i = 0; i < 4; ++i) {
        auto* view = new oxim::TOrvexV(this);
        view->setObjectName(names[i]);
        // The player defines and releases buffers 0 to 7 itself.
        view->setAutoBufID(false);
        view->setAutoCloseBuf(false);
        // Realized now, on no buffer: realizing later would define the buffer it shows by then
        // anew, cancelling the image the player has put there.
        view->HandleNeeded();
        view->setVisible(false);
        view->setAccessibleDescription(QStringLiteral("Slide image %1").arg(i + 1));
        view->OnMouseDown = [this](QObject* sender, Qt::MouseButton, Qt::KeyboardModifiers, int x,
                                   int y) {
            OrvexVMouseDown(static_cast<oxim::TOrvexV*>(sender), x, y);
        };
        view->OnMouseUp = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            OrvexVMouseUp();
        };
        // A focused view gets the key presses itself; the filter passes them to FormKeyPress.
        view->installEventFilter(this);
        *views[i] = view;
    }
}

void TSlideShowForm2::buildNamePanels() {
    for (int k = 0; k < 4; ++k) {
        auto* panel = new QFrame(this);
        panel->setObjectName(QStringLiteral("NmPanel%1").arg(k + 1));
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setFont(pixelFont("MS Sans Serif", 13));
        // The panels keep the face colour of panels, not the show's background.
        setBackground(panel, QApplication::palette().color(QPalette::Button));
        panel->setGeometry(0, 0, 2 * kLabelLeft, kPanelHeight);
        auto* label = new QLabel(panel);
        label->setObjectName(QStringLiteral("Label%1").arg(k + 1));
        // Names may hold "<" and "&"; they are shown as they are.
        label->setTextFormat(Qt::PlainText);
        label->move(kLabelLeft, kLabelTop);
        NmPanel[k] = panel;
        Label[k] = label;
    }
}

void TSlideShowForm2::buildFileNamePanel() {
    FileNamePanel = new QFrame(this);
    FileNamePanel->setObjectName("FileNamePanel");
    FileNamePanel->setFrameStyle(QFrame::Box | QFrame::Plain);
    FileNamePanel->setLineWidth(1);
    QPalette palette = FileNamePanel->palette();
    palette.setColor(QPalette::Window, Qt::yellow);
    palette.setColor(QPalette::WindowText, Qt::black);
    FileNamePanel->setPalette(palette);
    FileNamePanel->setAutoFillBackground(true);
    FileNamePanel->setFont(pixelFont("MS Sans Serif", 11));
    FileNamePanel->setGeometry(0, 0, 16, kPanelHeight);
    FileNamePanel->setVisible(false);
    FileNameCaption = new QLabel(FileNamePanel);
    FileNameCaption->setObjectName("FileNameCaption");
    FileNameCaption->setTextFormat(Qt::PlainText);
    FileNameCaption->setAlignment(Qt::AlignCenter);
    // The panel opens under the pointer, so a release may land on it or its caption; eventFilter
    // then ends the hold.
    FileNamePanel->installEventFilter(this);
    FileNameCaption->installEventFilter(this);
}

void TSlideShowForm2::giveViewDefaults(oxim::TOrvexV* view) {
    setBackground(view, values_.background);
    // The qualified call is needed: the plain name would find this member instead.
    oxviewer::giveViewDefaults(*view, values_.viewDefaults);
}

void TSlideShowForm2::FormActivate() {
    // Later activations leave the window state as it is.
    if (!FirstActivate) return;
    setWindowState(values_.ShowTitleBar ? Qt::WindowMaximized : Qt::WindowFullScreen);
    FirstActivate = false;
}

void TSlideShowForm2::LayoutImages(int n) {
    const std::array<QRect, 4> cells = slideCells(n, size());
    for (int i = 0; i < n; ++i) {
        Views[i]->setGeometry(cells[i]);
        Views[i]->setVisible(true);
    }
}

void TSlideShowForm2::LoadNextImages(int first, int count) {
    // With nothing left to play there is nothing to take; the next tick ends the show.
    if (Order.ValidCount <= 0) return;
    for (int b = first; b < first + count; ++b) {
        const int entry = Order.takeNext();
        // Recorded with the definition, so nextSlideReady can strike out the right entry if the
        // image fails.
        BufSource[b] = entry;
        IM_DefineImage(b, pathBytes(values_.slides[entry]).constData());
    }
}

void TSlideShowForm2::PlaceNamePanels(int n) {
    if (!values_.ShowFileNames) {
        for (QFrame* panel : NmPanel) panel->setVisible(false);
        return;
    }
    for (int k = 0; k < 4; ++k) {
        const QRect image = Views[k]->geometry();
        NmPanel[k]->move(NmPanel[k]->x(), image.top() + image.height() - NmPanel[k]->height());
        // For an image at 400 that is 400 wide the centre is 600; in ShowNamePanels a label 92
        // wide then gets a panel from 550 to 650.
        panelTag_[k] = image.left() + image.width() / 2;
    }
    for (int k = n; k < 4; ++k) NmPanel[k]->setVisible(false);
}

void TSlideShowForm2::ShowNamePanels() {
    // Runs for all four views, even with file names switched off, since the accessible names are
    // set here too.
    for (int k = 0; k < 4; ++k) {
        const QString name = Views[k]->Filename();
        QLabel* label = Label[k];
        label->setText(name);
        label->adjustSize();
        label->move(label->x(), (NmPanel[k]->height() - label->height() - 2) / 2);
        NmPanel[k]->setGeometry(panelTag_[k] - label->width() / 2 - 4, NmPanel[k]->y(),
                                label->width() + 8, NmPanel[k]->height());
        // A screen reader names each image by the file it shows.
        Views[k]->setAccessibleName(name);
    }
}

void TSlideShowForm2::Timer1Timer() {
    if (Paused || isMinimized()) {
        // Ticks go on at this rate so that the caption blinks and a resumed show is noticed within
        // one interval.
        Timer1->setInterval(kPausedInterval);
        blinkPausedCaption();
        return;
    }
    setWindowTitle(values_.programTitle);
    if (Order.ValidCount <= 0) {
        endWithoutValidImages();
        return;
    }
    const bool rotated = values_.SlideRotatedPattern;
    // In the normal pattern the first view shows buffer 0 or 4, so this gives the other bank: 4 -
    // 0 = 4 and 4 - 4 = 0.
    const int first = rotated ? NextBuffer : 4 - OrvexV1->Buffer();
    if (!nextSlideReady(first, rotated ? 1 : n_)) return;
    showNextSlide(first);
    ShowNamePanels();
    // Counted from the change, so a slow decode does not shorten the time the new slide stays up.
    Timer1->setInterval(values_.SlideTime);
}

bool TSlideShowForm2::nextSlideReady(int first, int count) {
    for (int c = first; c < first + count; ++c) {
        // With the option off, a failed image counts as ready and takes its turn like a good one.
        if (values_.SlideRemoveBadFiles && (IM_BufStatus(c) & IM_STATUS_ERROR)) {
            Order.markUndecodeable(BufSource[c]);
            if (Order.ValidCount <= 0) {
                endWithoutValidImages();
                return false;
            }
            // While the replacement decodes, the test below ends the tick, and the next tick
            // starts again from the first buffer.
            LoadNextImages(c, 1);
        }
        if (!(IM_BufStatus(c) & (IM_STATUS_DECODED | IM_STATUS_ERROR))) {
            Timer1->setInterval(kDecodingInterval);
            return false;
        }
    }
    return true;
}

void TSlideShowForm2::showNextSlide(int first) {
    if (values_.SlideRotatedPattern) {
        // With n_ at 3, view 0 first takes buffer 3, which frees buffer 0 for loading; next, view
        // 1 takes buffer 0 and frees buffer 1. Buffers wrap after n_ and views after n_ - 1, so
        // the buffer refilled is one that no view shows.
        Views[NextView]->setBuffer(NextBuffer);
        NextBuffer = NextBuffer == n_ ? 0 : NextBuffer + 1;
        // The buffer that has just left the screen decodes the image after.
        LoadNextImages(NextBuffer, 1);
        NextView = NextView + 1 == n_ ? 0 : NextView + 1;
        return;
    }
    // Hidden views are switched too; the next tick reads the buffer of OrvexV1 to tell which bank
    // is on screen.
    for (int i = 0; i < 4; ++i) Views[i]->setBuffer(first + i);
    LoadNextImages(4 - first, n_);
}

void TSlideShowForm2::blinkPausedCaption() {
    BlinkOn = !BlinkOn;
    setWindowTitle(BlinkOn ? values_.programTitle : values_.programTitle + kPausedSuffix);
}

void TSlideShowForm2::endWithoutValidImages() {
    // Stopped first, so that no tick can run while the message is up and raise it again.
    Timer1->stop();
    oxplatform::showMessage(this, kNoValidImagesTitle, kNoValidImages);
    reject();
}

void TSlideShowForm2::FormKeyPress(int key) {
    if (key == kEsc) {
        reject();
    } else if (key == kSpace) {
        Paused = !Paused;
        if (Paused) {
            Timer1->setInterval(kPausedInterval);
            setWindowTitle(values_.programTitle + kPausedSuffix);
        } else {
            // The interval stays at the paused one, so the next change is checked soon.
            setWindowTitle(values_.programTitle);
        }
    }
}

void TSlideShowForm2::OrvexVMouseDown(oxim::TOrvexV* view, int x, int y) {
    // A second button pressed during a hold is ignored. Saving again would store the pause made by
    // the hold itself, and the show would stay paused after the release.
    if (HoldCount != 0) return;
    SavedPaused = Paused;
    HoldCount = 1;
    Paused = true;
    FileNameCaption->setText(view->Filename());
    FileNameCaption->adjustSize();
    const int panelHeight = FileNamePanel->height();
    const int width = FileNameCaption->width() + 16;
    FileNameCaption->move((width - FileNameCaption->width()) / 2,
                          (panelHeight - FileNameCaption->height()) / 2 - 2);
    // x and y are relative to the view, while the panel is a child of the window, so the view's
    // position is added; the panel ends up centred on the pointer.
    FileNamePanel->setGeometry(view->x() + x - width / 2, view->y() + y - panelHeight / 2, width,
                               panelHeight);
    FileNamePanel->raise();
    FileNamePanel->setVisible(true);
}

void TSlideShowForm2::OrvexVMouseUp() {
    FileNamePanel->setVisible(false);
    Paused = SavedPaused;
    HoldCount = 0;
}

void TSlideShowForm2::FormResize() {
    // All are hidden first, so only the n_ views that LayoutImages places come back.
    for (oxim::TOrvexV* view : Views) view->setVisible(false);
    LayoutImages(n_);
    PlaceNamePanels(n_);
    ShowNamePanels();
    followMinimized();
}

void TSlideShowForm2::followMinimized() {
    // Only a change into or out of the minimized state moves the other windows: showing them at
    // every size change would put them over the show.
    const bool minimized = isMinimized();
    if (minimized == minimized_) return;
    // Stored before the calls, so a state change they set off finds nothing left to do.
    minimized_ = minimized;
    link_.showFrame(!minimized);
    link_.showBuilder(!minimized);
}

void TSlideShowForm2::FormClose() {
    Timer1->stop();
    Order.PlayOrder.clear();
    // A count of 0 makes LoadNextImages return at once, so nothing refills the buffers released
    // below.
    Order.ValidCount = 0;
    for (int b = 0; b < kBuffers; ++b) IM_DefineImage(b, "");
    link_.showFrame(true);
    link_.showBuilder(true);
}

void TSlideShowForm2::done(int result) {
    if (!closed_) {
        // Set before FormClose, so a nested call cannot run it twice. The other windows return
        // before QDialog::done hides this one.
        closed_ = true;
        FormClose();
    }
    QDialog::done(result);
}

bool TSlideShowForm2::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(event);
}

bool TSlideShowForm2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        FormKeyPress(keyCharacter(static_cast<QKeyEvent*>(event)));
        // Consumed here; passed on, the key could travel up from the view to keyPressEvent and
        // toggle the pause twice.
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease &&
        (watched == FileNamePanel || watched == FileNameCaption)) {
        OrvexVMouseUp();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TSlideShowForm2::keyPressEvent(QKeyEvent* event) {
    // The base class is not called, so QDialog's own handling of Esc and Enter takes no part.
    FormKeyPress(keyCharacter(event));
    event->accept();
}

void TSlideShowForm2::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void TSlideShowForm2::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Minimizing may come without a resize, so the state is followed here as well; followMinimized
    // ignores a repeat.
    if (event->type() == QEvent::WindowStateChange) followMinimized();
}

}  // namespace oxslides
