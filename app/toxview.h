// TOXView, the main frame: a multiple-document window whose children are the image windows.
// It owns the menu bar (built from frame_menus), the poll timer TestBufferTimer, the hand-off
// server through which other copies give it file names, and the start-up and shut-down steps
// (FormCreate, FormPaint, FormClose).
#pragma once

#include <QCursor>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "app/settings.h"
#include "platform/help_window.h"
#include "viewer/image_window.h"

class QMdiArea;
class QMenu;
class QPrinter;

namespace oxplatform {
class HandoffServer;
struct RuntimeFolder;
}  // namespace oxplatform

namespace oxviewer {
class TInfoForm;
}

namespace oxapp {

class WindowMenu;

// How the program (or a test) starts the frame.
struct FrameSetup {
    // Called at the end of FormCreate, once the hand-off server listens.
    std::function<void()> releaseStartupLock;
    // Where the hand-off server's socket goes; none: no server.
    const oxplatform::RuntimeFolder* runtimeFolder = nullptr;
    // Where the settings file may be; none: the usual places.
    std::optional<SettingsLocations> settingsLocations;
    // Tests that have no use for the intro's three seconds leave it out.
    bool runIntro = true;
    // Whether the system has printers; none: asked of the system. Tests that must never reach
    // a real printer say false, and pages go to PDF files.
    std::function<bool()> printersInstalled;
};

class Program;

class TOXView : public QMainWindow {
    Q_OBJECT
  public:
    // Runs FormCreate. `program` is the run's state, which must outlive the frame.
    explicit TOXView(Program& program, FrameSetup setup = {});
    ~TOXView() override;

    // Menus and items by their names ("OpenFile", "View1" ...).
    QAction* item(const QString& name) const;
    QMenu* menu(const QString& name) const;

    QMdiArea* MdiArea() const { return mdiArea_; }
    QTimer TestBufferTimer;
    QString HelpFile;
    // The hand shown over images larger than their window, which image windows are handed.
    QCursor HandCursor;
    bool PrintAllImages = false;

    // A hand-off from another copy: data code and the name without its closing zero.
    int HandOffReceived(quint32 code, const QByteArray& name);

    // The first-paint steps (the intro); they run once.
    void FormPaint();
    // The shut-down steps; they run once, however the program ends.
    void FormClose();
    void FormShow();
    void FormMouseMove();
    void TestBufferTimerTimer();

    // The window list, in order of creation.
    oxviewer::TImageView* FirstWindow = nullptr;
    oxviewer::TImageView* LastWindow = nullptr;
    oxviewer::TImageView* CurrentWindow = nullptr;
    int OpenWindowCount = 0;
    // The image info box while it exists.
    QPointer<oxviewer::TInfoForm> InfoBox;
    // The image maintenance window, the open image dialog and the slide show builder while they
    // run; they keep the keyboard focus (FormShow), in that order.
    QPointer<QWidget> ImageMaintenanceWindow;
    QPointer<QWidget> OpenImageDialog;
    QPointer<QWidget> SlideShowBuilder;

    // Window-menu entries.
    void AddMenu(oxviewer::TImageView* window);
    void DeleteMenu(oxviewer::TImageView* window);
    void SelectWindowClick(int tag);
    WindowMenu* windowMenu() const { return windowMenu_; }
    // Opens waiting files in image windows (the first step of each poll).
    void openPendingFiles();
    // Opens `path` in a new image window the way every opener does; answers the window.
    oxviewer::TImageView* openImageWindow(const QString& path);

    // "&Open ...": the open image dialog, modal.
    void OpenFileClick();
    // "Image &Maintainance ...": the image maintenance window, modal.
    void ImageMaintainance1Click();
    // "Create &Slide Show ..." and "&Load Slide Show ...": the slide show builder, modal, empty
    // or with the show file picked first.
    void SlideShow1Click();
    void OpenSlideShow1Click();
    // The phase of the slide show's blinking "Paused" caption, kept from one show to the next.
    bool SlideShowBlinkOn = false;
    // "&Print Image" and "Print All &Images": the print layout window, modal.
    void Print1Click();
    void PrintImage1Click();
    // The program's printer object, made when it is first needed.
    QPrinter& Printer();

    // View commands.
    void RefreshMenus();
    void SetZoom(int scale);
    void UpdZoom(int tag);
    void ZoomIn10Click();
    void ZoomOut10Click();
    void EnterPercentClick();
    void RotateRightClick();
    void RotateLeftClick();
    void FlipClick();
    void MirrorHorizontalClick();
    void MirrorVerticalClick();
    void ChangeDither(int tag);
    void AntiAliasClick();
    void ScrollbarsClick();
    void DoubleHeightClick();
    void VerticallyTopClick();
    void VerticallyCenteredClick();
    void VerticallyBottomClick();
    void HorizontallyLeftClick();
    void HorizontallyCenteredClick();
    void HorizontallyRightClick();
    void OptimizeCommonPalette1Click();
    // The Options menu's dialogs, run modally over the frame. The preferences dialog answers
    // the defaults it leaves (the slide show builder runs it too).
    oxviewer::ViewDefaults Preferences1Click();
    void Display1Click();
    // The windows a view command acts on: all of them with "Apply to All", else the current one.
    QList<oxviewer::TImageView*> targets() const;
    QList<oxviewer::TImageView*> windows() const;

    // The caption the frame shows without a menu hint.
    QString restingCaption() const;
    // The help window while it exists.
    oxplatform::HelpWindow* helpWindow() const { return help_.window(); }

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void FormCreate();
    void buildMenus();
    void bindHandlers();
    void showHint(const QString& hint);
    void dropChildCaption();
    void colourDepthTest();
    // The help window, read from HelpFile when it is first opened.
    oxplatform::HelpWindow* openHelp();
    void showHelpTopic(const QString& topic);
    void showHelpIndex();
    void showAbout();
    void followWindowActivation();
    oxviewer::TImageView::FrameLink imageWindowLink();
    void windowCreated(oxviewer::TImageView* window);
    void windowDestroyed(oxviewer::TImageView* window);
    void windowActivated(oxviewer::TImageView* window);
    void setWindowItemsEnabled(bool enabled);
    void CloseFileClick();
    void CloseAllClick();
    void DeleteClick();
    void ImageInfoBox1Click();
    void pollWindow(oxviewer::TImageView* window, bool& unfinished);
    // Print mode: the print layout window with the waiting files; its closing ends the program.
    void runPrintMode();
    void alignAll(bool vertical, int code);
    void refreshAlignChecks();

    Program& program_;
    QMdiArea* mdiArea_ = nullptr;
    // The menus and items by name, looked up on every refresh of the menus.
    QHash<QString, QAction*> items_;
    QHash<QString, QMenu*> menus_;
    WindowMenu* windowMenu_ = nullptr;
    std::unique_ptr<oxplatform::HandoffServer> handoff_;
    std::unique_ptr<QPrinter> printer_;
    FrameSetup setup_;
    oxplatform::HelpEngine help_;
    // Why the settings file could not be read at start-up, as the user is told; empty when it was.
    QString settingsUnread_;
    QString savedCaption_;
    bool captionSaved_ = false;
    bool closed_ = false;
    bool droppingChildCaption_ = false;
};

}  // namespace oxapp
