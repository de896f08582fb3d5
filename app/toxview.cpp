#include "toxview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrinter>
#include <QScreen>
#include <QStatusTipEvent>

#include "app/frame_menus.h"
#include "app/program.h"
#include "app/program_files.h"
#include "app/settings.h"
#include "app/titles.h"
#include "app/window_menu.h"
#include "im_api.h"
#include "intro/about_box.h"
#include "intro/intro_form.h"
#include "platform/handoff_channel.h"
#include "platform/help_window.h"
#include "platform/message_seam.h"
#include "platform/screen_depth.h"
#include "prefs/display_style.h"
#include "viewer/image_window.h"
#include "viewer/info_form.h"

// The resources live in a static library; nothing there would pull them into the program.
static void initProgramResources() {
    Q_INIT_RESOURCE(oxview);
}

namespace oxapp {

namespace {

constexpr quint32 kHandOffCode = 7136;

}  // namespace

TOXView::TOXView(Program& program, FrameSetup setup) : program_(program), setup_(std::move(setup)) {
    initProgramResources();
    program_.OXView = this;
    setObjectName("OXView");
    setWindowIcon(QIcon(":/icons/oxview.png"));
    QFont font("System");
    font.setPixelSize(13);
    setFont(font);
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName("ClientArea");
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mdiArea_->viewport()->setMouseTracking(true);
    mdiArea_->viewport()->installEventFilter(this);
    setCentralWidget(mdiArea_);
    TestBufferTimer.setInterval(250);
    connect(&TestBufferTimer, &QTimer::timeout, this, &TOXView::TestBufferTimerTimer);
    buildMenus();
    bindHandlers();
    FormCreate();
}

TOXView::~TOXView() {
    FormClose();
    // The image windows go while the frame still stands: their destruction updates its list
    // and menus. Then they know no frame any more.
    delete InfoBox.data();
    program_.BulkWindowOp = true;
    while (FirstWindow) delete FirstWindow;
    program_.BulkWindowOp = false;
}

void TOXView::buildMenus() {
    QHash<QString, QMenu*> menus;
    for (const MenuRow& row : frameMenuRows()) {
        const QString parentName = QString::fromLatin1(row.parent);
        QMenu* parentMenu = parentName.isEmpty() ? nullptr : menus.value(parentName);
        if (row.flags & kMenu) {
            QMenu* m = parentMenu ? parentMenu->addMenu(QString::fromUtf8(row.caption))
                                  : menuBar()->addMenu(QString::fromUtf8(row.caption));
            m->setObjectName(row.name);
            m->menuAction()->setObjectName(QString::fromLatin1(row.name) + "Action");
            m->menuAction()->setStatusTip(QString::fromUtf8(row.hint));
            m->setToolTipsVisible(false);
            menus.insert(row.name, m);
            menus_.insert(row.name, m);
            continue;
        }
        QAction* a = parentMenu->addAction(QString::fromUtf8(row.caption));
        a->setObjectName(row.name);
        a->setData(row.tag);
        if (*row.shortcut) {
            a->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
            a->setShortcutContext(Qt::ApplicationShortcut);
        }
        a->setStatusTip(QString::fromUtf8(row.hint));
        a->setCheckable(row.flags & kCheckable);
        a->setChecked(row.flags & kChecked);
        a->setEnabled(!(row.flags & kDisabled));
        items_.insert(row.name, a);
    }
}

QAction* TOXView::item(const QString& name) const {
    return items_.value(name);
}

QMenu* TOXView::menu(const QString& name) const {
    return menus_.value(name);
}

void TOXView::bindHandlers() {
    auto on = [this](const char* name, auto handler) {
        if (QAction* a = item(name)) connect(a, &QAction::triggered, this, handler);
    };
    // File
    on("OpenFile", [this] { OpenFileClick(); });
    on("ImageMaintainance1", [this] { ImageMaintainance1Click(); });
    on("SlideShow1", [this] { SlideShow1Click(); });
    on("OpenSlideShow1", [this] { OpenSlideShow1Click(); });
    on("CloseFileMenuItem", [this] { CloseFileClick(); });
    on("CloseAllMenuItem", [this] { CloseAllClick(); });
    on("Delete1", [this] { DeleteClick(); });
    on("Print1", [this] { Print1Click(); });
    on("PrintImage1", [this] { PrintImage1Click(); });
    on("MenuItem4", [this] { close(); });
    // View, Zoom, Align, Palette
    on("RotateRight", [this] { RotateRightClick(); });
    on("RotateLeft", [this] { RotateLeftClick(); });
    on("Flip", [this] { FlipClick(); });
    on("MirrorHorizontal", [this] { MirrorHorizontalClick(); });
    on("MirrorVertical", [this] { MirrorVerticalClick(); });
    for (const char* name : {"Off1", "Normal1", "HighQuality1"})
        on(name, [this, name] { ChangeDither(item(name)->data().toInt()); });
    on("AntiAlias", [this] { AntiAliasClick(); });
    on("Scrollbars", [this] { ScrollbarsClick(); });
    on("DoubleHeight", [this] { DoubleHeightClick(); });
    for (const char* name :
         {"GrowtoFit", "StretchtoFit", "ShrinktoFit", "FitSides", "FitHeight", "Zoomto25",
          "Zoomto50", "Zoomto75", "Zoomto100", "Zoomto200", "Zoomto300", "Zoomto400", "Zoomto500"})
        on(name, [this, name] { UpdZoom(item(name)->data().toInt()); });
    on("ZoomIn10", [this] { ZoomIn10Click(); });
    on("ZoomOut10", [this] { ZoomOut10Click(); });
    on("EnterPercent", [this] { EnterPercentClick(); });
    on("VerticallyTop", [this] { VerticallyTopClick(); });
    on("VerticallyCentered", [this] { VerticallyCenteredClick(); });
    on("VerticallyBottom", [this] { VerticallyBottomClick(); });
    on("HorizontallyLeft", [this] { HorizontallyLeftClick(); });
    on("HorizontallyCentered", [this] { HorizontallyCenteredClick(); });
    on("HorizontallyRight", [this] { HorizontallyRightClick(); });
    on("OptimizeCommonPalette1", [this] { OptimizeCommonPalette1Click(); });
    on("Preferences1", [this] { Preferences1Click(); });
    on("Display1", [this] { Display1Click(); });
    // Window
    on("Tile1", [this] { mdiArea_->tileSubWindows(); });
    on("Cascade1", [this] { mdiArea_->cascadeSubWindows(); });
    on("ImageInfoBox1", [this] { ImageInfoBox1Click(); });
    windowMenu_ = new WindowMenu(menu("Window"), program_.style);
    windowMenu_->entryChosen = [this](int tag) { SelectWindowClick(tag); };
    // Help
    on("MenuItem3", [this] { showAbout(); });
    on("Index1", [this] { showHelpIndex(); });
    on("Help2", [this] { showHelpTopic("contents"); });
    on("MoreabouttheOrvex1", [this] { showHelpTopic("Orvex"); });
    on("License1", [this] { showHelpTopic("License"); });
    followWindowActivation();
}

void TOXView::FormCreate() {
    program_.style = oxprefs::CreateDisplayStyle();
    HelpFile = programFiles().helpFile;
    program_.SettingsFile =
        chooseSettingsFile(setup_.settingsLocations.value_or(SettingsLocations::standard()));
    // The view menus show only while an image window is open.
    for (const char* name : {"View1", "Zoom1", "Align1"})
        menu(name)->menuAction()->setVisible(false);
    IM_Init(0);
    IM_SetScreenDepthProvider(oxplatform::screenDepth);
    if (!program_.PrintMode) {
        program_.ApplicationTitle = ProgramTitle();
        setWindowTitle(ProgramTitle());
    }
    HandCursor = QCursor(QPixmap(":/cursors/HANDCURSOR"), 12, 10);
    colourDepthTest();
    // The settings come after the style tables, which they fill.
    settingsUnread_ = ReadSettings(program_.SettingsFile, program_.settings, program_.style);
    // The stored suspend mask reaches the engine now, not only once the preferences dialog
    // has been opened.
    IM_SetSuspendMask(program_.settings.SuspendMask);
    IM_SetPictureMemory(program_.settings.PictureMemoryMB);
    IM_SetTileLimit(program_.settings.TileLimitMB);
    // The frame's state comes from StartMaximized as the program shows it. In print mode the
    // frame is never shown (a window manager would move it back from off the screen), and the
    // first-paint steps run once start-up is over and the lock has gone, so that other copies
    // do not wait for the print layout window to close.
    if (program_.PrintMode) QTimer::singleShot(0, this, &TOXView::FormPaint);
    oxprefs::ApplyDisplayStyle(this, program_.style);
    // Other copies find this one through the channel, which listens before the lock goes.
    if (setup_.runtimeFolder && !program_.PrintMode) {
        handoff_ = std::make_unique<oxplatform::HandoffServer>(
            *setup_.runtimeFolder,
            [this] {
                return oxplatform::WindowSearchAnswer{program_.ApplicationTitle, "TOXView",
                                                      windowTitle()};
            },
            [this](quint32 code, const QByteArray& name) { return HandOffReceived(code, name); });
        QString error;
        if (!handoff_->listen(&error)) handoff_.reset();
    }
    if (setup_.releaseStartupLock) setup_.releaseStartupLock();
    setup_.releaseStartupLock = nullptr;
}

void TOXView::colourDepthTest() {
    if (oxplatform::screenDepth() > 8) {
        menu("Palette1")->setEnabled(false);
        menu("Palette1")->menuAction()->setEnabled(false);
        // The submenu itself too: a menu enables its own item again whenever its enabled
        // state changes with the frame's (the frame is disabled while the intro runs).
        menu("Dither1")->setEnabled(false);
        menu("Dither1")->menuAction()->setEnabled(false);
    }
}

void TOXView::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FormShow();
    // The first paint comes once the window is on the screen.
    if (program_.FirstPaint) QTimer::singleShot(0, this, &TOXView::FormPaint);
}

void TOXView::FormPaint() {
    if (!program_.FirstPaint) return;
    program_.FirstPaint = false;
    auto introEnded = [this] {
        setEnabled(true);
        TestBufferTimer.start();
        item("Preferences1")->setEnabled(true);
        // Told only now, and without waiting for an answer: while the start-up lock was held a
        // box would have kept every other copy waiting, and the files open behind it anyway.
        if (!settingsUnread_.isEmpty())
            oxplatform::showNotice(program_.PrintMode ? nullptr : this, ProgramTitle(),
                                   settingsUnread_, oxplatform::MessageIcon::Warning);
        // Waiting files open at once rather than a poll interval later.
        if (program_.filesWaiting()) QTimer::singleShot(0, this, &TOXView::TestBufferTimerTimer);
    };
    if (program_.PrintMode && !program_.filesWaiting()) {
        // Nothing to print, and a frame that is never shown could not be closed: the program
        // ends after the command line's messages.
        close();
        return;
    }
    if (!setup_.runIntro) {
        program_.intro.IntroDone = true;
        introEnded();
    } else {
        // The intro keeps the frame from input while it runs, shown or not.
        oxintro::TIntroForm intro(
            program_.intro, this, program_.style, [this] { return program_.filesWaiting(); },
            introEnded);
        intro.run();
    }
    if (program_.PrintMode) runPrintMode();
}

void TOXView::FormShow() {
    // The browse windows that come later take the keyboard focus back here.
    for (QWidget* w :
         {ImageMaintenanceWindow.data(), OpenImageDialog.data(), SlideShowBuilder.data()})
        if (w && w->isVisible()) w->setFocus();
}

void TOXView::FormMouseMove() {
    program_.info.SetInfoTracker(nullptr);
}

int TOXView::HandOffReceived(quint32 code, const QByteArray& name) {
    if (code != kHandOffCode) return 0;
    std::lock_guard lock(program_.PendingLock);
    if (!program_.PendingFiles) return 0;
    program_.PendingFiles->append(QString::fromUtf8(name));
    TestBufferTimer.start();
    return 1;
}

void TOXView::FormClose() {
    if (closed_) return;
    closed_ = true;
    {
        std::lock_guard lock(program_.PendingLock);
        program_.PendingFiles.reset();
    }
    // The info box hands its position over when it hides, so that it is written too.
    if (InfoBox) InfoBox->hide();
    // Settings that could not be read are defaults; written, they would replace the user's.
    if (settingsUnread_.isEmpty())
        WriteSettings(program_.SettingsFile, program_.settings, program_.style, frameState(*this));
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
    handoff_.reset();
    IM_DeInit();
}

void TOXView::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

QString TOXView::restingCaption() const {
    return captionSaved_ ? savedCaption_ : windowTitle();
}

void TOXView::showHint(const QString& hint) {
    if (!hint.isEmpty()) {
        if (!captionSaved_) {
            savedCaption_ = windowTitle();
            captionSaved_ = true;
        }
        setWindowTitle(hint);
    } else if (captionSaved_) {
        captionSaved_ = false;
        setWindowTitle(savedCaption_);
    }
}

bool TOXView::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        if (!program_.PrintMode) showHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TOXView::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange) dropChildCaption();
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormShow();
}

// With a child maximised, Qt adds the child's caption to the frame's as " - [caption]". The
// frame's caption already names the current image, which would then show twice.
void TOXView::dropChildCaption() {
    if (droppingChildCaption_) return;
    const QString caption = windowTitle();
    for (QMdiSubWindow* child : mdiArea_->subWindowList()) {
        if (!child->isMaximized() || child->windowTitle().isEmpty()) continue;
        const QString added = " - [" + child->windowTitle() + "]";
        if (caption.size() <= added.size() || !caption.endsWith(added)) continue;
        droppingChildCaption_ = true;
        setWindowTitle(caption.chopped(added.size()));
        droppingChildCaption_ = false;
        return;
    }
}

bool TOXView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mdiArea_->viewport() && event->type() == QEvent::MouseMove) FormMouseMove();
    return QMainWindow::eventFilter(watched, event);
}

oxplatform::HelpWindow* TOXView::openHelp() {
    return help_.window() ? help_.window() : help_.open(HelpFile, this);
}

void TOXView::showHelpTopic(const QString& topic) {
    if (oxplatform::HelpWindow* window = openHelp()) window->showTopic(topic);
}

void TOXView::showHelpIndex() {
    if (oxplatform::HelpWindow* window = openHelp()) window->showIndex(QString());
}

void TOXView::showAbout() {
    oxintro::TDemo1AboutBox box(ProgramTitle(), program_.style, this);
    oxplatform::runModal(&box);
}

}  // namespace oxapp
