#include "intro_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "control/orvexv.h"
#include "im_api.h"
#include "platform/screen_place.h"
#include "prefs/display_style.h"

namespace oxintro {

namespace {

constexpr int kClientWidth = 322;
constexpr int kClientHeight = 212;
constexpr int kFirstTickMs = 100;
constexpr int kShownMs = 3000;
constexpr int kUnseenMs = 1;

// Scroll bars, progressive display, anti-aliasing and dithering; no fast dithering.
constexpr oxim::TAttributesSet kViewAttributes =
    (1 << oxim::sVIEW_SCROLLBARS) | (1 << oxim::sVIEW_PROGRESSIVE) | (1 << oxim::sANTI_ALIAS) |
    (1 << oxim::sDITHER_ENABLE);

}  // namespace

TIntroForm::TIntroForm(IntroFlags& flags, QWidget* paletteWindow,
                       const oxprefs::DisplayStyle& style, std::function<bool()> filesWaiting,
                       std::function<void()> enableFrame)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      flags_(flags),
      filesWaiting_(std::move(filesWaiting)),
      enableFrame_(std::move(enableFrame)) {
    setWindowModality(Qt::ApplicationModal);
    setGeometry(-1000, 297, kClientWidth, kClientHeight);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);

    // Built as from a stored layout: the control takes its own buffer when realized.
    OrvexV1 = new oxim::TOrvexV(Panel1);
    OrvexV1->setObjectName("OrvexV1");
    OrvexV1->BeginLoading();
    OrvexV1->setGeometry(1, 1, kClientWidth - 2, 144);
    OrvexV1->setScaling(oxim::sSTRETCH_TO_FIT);
    OrvexV1->setAttributes(kViewAttributes);
    OrvexV1->Loaded();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kFirstTickMs);
    connect(Timer1, &QTimer::timeout, this, &TIntroForm::Timer1Timer);

    FormCreate(paletteWindow, style);
    Timer1->start();
}

TIntroForm::~TIntroForm() {
    // The engine keys palette windows by window; a later window at this address must not
    // inherit the frame's palette.
    IM_SetPalWindow(this, nullptr);
}

void TIntroForm::FormCreate(QWidget* paletteWindow, const oxprefs::DisplayStyle& style) {
    oxprefs::ApplyDisplayStyle(this, style);
    IM_LoadRes(OrvexV1->Buffer(), nullptr, "#1024", "#1024");
    // One pixel narrower than the image, which the view stretches to the control.
    OrvexV1->resize(OrvexV1->SizeX() - 1, OrvexV1->height());
    IM_SetPalWindow(this, paletteWindow);
}

void TIntroForm::run() {
    if (!Timer1->isActive()) return;
    if (flags_.IntroFirstTick && filesWaiting_ && filesWaiting_()) {
        // Nothing is shown while files wait, so nothing is gained by waiting for the first
        // tick: the intro ends now and the files open at once.
        flags_.IntroFirstTick = false;
        secondTick();
        return;
    }
    QEventLoop loop;
    runLoop_ = &loop;
    disableOtherWindows();
    loop.exec(QEventLoop::DialogExec);
    runLoop_ = nullptr;
    enableOtherWindows();
}

void TIntroForm::disableOtherWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == this || !window->isVisible() || !window->isEnabled()) continue;
        window->setEnabled(false);
        disabledWindows_.append(window);
    }
}

void TIntroForm::enableOtherWindows() {
    for (const QPointer<QWidget>& window : std::as_const(disabledWindows_))
        if (window) window->setEnabled(true);
    disabledWindows_.clear();
}

void TIntroForm::Timer1Timer() {
    if (flags_.IntroFirstTick)
        firstTick();
    else
        secondTick();
}

void TIntroForm::firstTick() {
    Timer1->setInterval(kShownMs);
    flags_.IntroFirstTick = false;
    if (filesWaiting_ && filesWaiting_()) {
        // The intro ends at once and is never seen.
        Timer1->setInterval(kUnseenMs);
        return;
    }
    resize(width(), kClientHeight);
    oxplatform::centreOnScreen(this);
    show();
}

void TIntroForm::secondTick() {
    Timer1->stop();
    if (enableFrame_) enableFrame_();
    close();
    flags_.IntroDone = true;
}

void TIntroForm::closeEvent(QCloseEvent* event) {
    if (Timer1->isActive()) {
        event->ignore();
        return;
    }
    event->accept();
    // Ends the modal run once the closing tick has returned to the loop.
    if (runLoop_) runLoop_->quit();
}

}  // namespace oxintro
