// TOXView, the main frame: a multiple-document window whose children are the image windows.
// It owns the menu bar (built from frame_menus), the poll timer TestBufferTimer, the hand-off
// server through which other copies give it file names, and the start-up and shut-down steps
// (FormCreate, FormPaint, FormClose).
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

class QMdiArea;
class QMenu;

namespace oxplatform {
class HandoffServer;
class HelpWindow;
struct RuntimeFolder;
}  // namespace oxplatform

namespace oxapp {

class TOXView : public QMainWindow {
    Q_OBJECT
public:
    // Runs FormCreate. `releaseStartupLock` is called at its end, once the hand-off server
    // listens; `runtimeFolder` is where the server's socket goes (null: no server, as in tests
    // that need none).
    TOXView(std::function<void()> releaseStartupLock = {},
            const oxplatform::RuntimeFolder* runtimeFolder = nullptr);
    ~TOXView() override;

    // Menus and items by their names ("OpenFile", "View1" ...).
    QAction* item(const QString& name) const;
    QMenu* menu(const QString& name) const;

    QMdiArea* MdiArea() const { return mdiArea_; }
    QTimer TestBufferTimer;
    QString HelpFile;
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

    // Set by the windows that come with later parts of the program.
    std::function<void()> openPendingFiles;      // opens waiting files in image windows
    std::function<void()> onMouseOverFrame;      // the info box shows no image

    // The caption the frame shows without a menu hint.
    QString restingCaption() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate(const oxplatform::RuntimeFolder* runtimeFolder);
    void buildMenus();
    void bindHandlers();
    void showHint(const QString& hint);
    void colourDepthTest();
    void showHelpTopic(const QString& topic);
    void showHelpIndex();
    void showAbout();
    void moveOffScreen();

    QMdiArea* mdiArea_ = nullptr;
    std::unique_ptr<oxplatform::HandoffServer> handoff_;
    std::function<void()> releaseStartupLock_;
    QPointer<oxplatform::HelpWindow> help_;
    QString savedCaption_;
    bool captionSaved_ = false;
    bool closed_ = false;
};

// The one main frame while it exists.
extern QPointer<TOXView> OXView;

}  // namespace oxapp
