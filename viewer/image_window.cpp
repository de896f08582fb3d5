#include "image_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QStyle>

#include "im_api.h"
#include "imaging/control/orvexv.h"
#include "prefs/display_style.h"
#include "viewer/info_tracking.h"

namespace oxviewer {

namespace {

constexpr int kDesignWidth = 341;
constexpr int kDesignHeight = 228;
// Eighths of a degree in one notch of a mouse wheel.
constexpr int kWheelNotch = 120;

bool isPlusKey(int key) {
    return key == Qt::Key_Plus || key == Qt::Key_Equal;
}
bool isMinusKey(int key) {
    return key == Qt::Key_Minus || key == Qt::Key_Underscore;
}

// The children fill the client area of the window.
class Client : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void resizeEvent(QResizeEvent*) override {
        for (QObject* child : children())
            if (auto* w = qobject_cast<QWidget*>(child); w && w->objectName() != "Edit1")
                w->setGeometry(rect());
    }
};

}  // namespace

TImageView::TImageView(FrameLink link, const ViewDefaults& defaults,
                       const oxprefs::DisplayStyle& style, QMdiArea* area)
    : link_(std::move(link)) {
    setAttribute(Qt::WA_DeleteOnClose);
    static const QIcon icon(":/icons/oxview.png");
    setWindowIcon(icon);
    QFont font("System");
    font.setPixelSize(13);
    setFont(font);
    auto* client = new Client(this);
    client->setObjectName("Client");
    setWidget(client);
    resize(kDesignWidth, kDesignHeight);

    ErrorMessage = new QLabel(client);
    ErrorMessage->setObjectName("ErrorMessage");
    ErrorMessage->setAlignment(Qt::AlignCenter);
    ErrorMessage->setWordWrap(true);
    ErrorMessage->setMouseTracking(true);
    ErrorMessage->hide();
    ErrorMessage->installEventFilter(this);

    OrvexV1 = new oxim::TOrvexV(client);
    OrvexV1->setObjectName("OrvexV1");
    OrvexV1->BeginLoading();
    OrvexV1->setAttributes(oxim::kAllAttributes);
    OrvexV1->setScaling(oxim::sSHRINK_TO_FIT);
    OrvexV1->Loaded();

    Edit1 = new QLineEdit(client);
    Edit1->setObjectName("Edit1");
    Edit1->installEventFilter(this);
    OrvexV1->setFocusProxy(Edit1);
    client->setFocusProxy(Edit1);
    setFocusProxy(Edit1);

    OrvexV1->OnResize = [this](QObject*) { OrvexV1Resize(); };
    OrvexV1->OnMouseDown = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        OrvexV1MouseDown(x, y);
    };
    OrvexV1->OnMouseMove = [this](QObject*, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift,
                                  int x, int y) { OrvexV1MouseMove(buttons, shift, x, y); };
    OrvexV1->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers shift) {
        OrvexV1KeyDown(key, shift);
        key = 0;  // every key is the window's; no character goes anywhere
    };
    OrvexV1->OnKeyUp = [this](QObject*, int&, Qt::KeyboardModifiers) { OrvexV1KeyUp(); };
    OrvexV1->OnkeyPress = [](QObject*, QString& text) { text.clear(); };
    OrvexV1->OnMouseWheel = [this](QObject*, Qt::KeyboardModifiers shift, int delta) {
        OrvexV1MouseWheel(shift, delta);
    };
    // A window maximised before it is in the area keeps its old size inside the maximised
    // frame, and has no normal size to come back to.
    if (area) area->addSubWindow(this);
    FormCreate(defaults, style);
}

TImageView::~TImageView() {
    FormDestroy();
}

QSize TImageView::sizeHint() const {
    const QSize design(kDesignWidth, kDesignHeight);
    const QMdiArea* area = mdiArea();
    if (!area) return design;
    const QSize room = area->viewport()->size();
    return (room * 2 / 3).expandedTo(design).boundedTo(room);
}

void TImageView::FormCreate(const ViewDefaults& defaults, const oxprefs::DisplayStyle& style) {
    ResetStatus(Tracker, OrvexV1);
    MenuEntry = nullptr;
    DoubleHeightOn = false;
    Edit1->move(-200, Edit1->y());  // out of sight; it only holds the keyboard focus
    // Maximising shows and activates the window at once; it waits until the window shows, once
    // its opener has given it its file.
    if (link_.takeMaximizeFirstImage()) maximiseWhenShown_ = true;
    oxprefs::ApplyDisplayStyle(this, style);
    Rotation = 0;
    setWindowTitle(QString());
    giveViewDefaults(*OrvexV1, defaults);
    link_.created(this);  // the frame's menus, count and window list
    if (QWidget* paletteWindow = link_.commonPaletteWindow()) IM_SetPalWindow(this, paletteWindow);
}

void TImageView::FormDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (link_.Info->InfoTracker == &Tracker) link_.Info->SetInfoTracker(nullptr);
    OrvexV1->setFilename(QString());  // which releases the image's buffer
    link_.destroyed(this);
}

void TImageView::showEvent(QShowEvent* event) {
    QMdiSubWindow::showEvent(event);
    if (!maximiseWhenShown_) return;
    maximiseWhenShown_ = false;
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TImageView::closeEvent(QCloseEvent* event) {
    // The window is freed when closed (WA_DeleteOnClose).
    QMdiSubWindow::closeEvent(event);
}

void TImageView::FormActivate() {
    link_.activated(this);
}

void TImageView::FormDeactivate() {
    if (OrvexV1->cursor().shape() != Qt::ArrowCursor) OrvexV1->unsetCursor();
}

void TImageView::OrvexV1Resize() {
    if (!link_.isCurrent(this)) return;
    const bool larger =
        IM_GetLogWidth(OrvexV1) > OrvexV1->width() || IM_GetLogHeight(OrvexV1) > OrvexV1->height();
    if (larger)
        OrvexV1->setCursor(link_.HandCursor);
    else
        OrvexV1->unsetCursor();
}

void TImageView::showError(const QString& text) {
    ErrorMessage->setText(text);
    OrvexV1->hide();
    ErrorMessage->show();
}

void TImageView::OrvexV1KeyDown(int key, Qt::KeyboardModifiers shift) {
    const int x = IM_GetViewPosX(OrvexV1), y = IM_GetViewPosY(OrvexV1);
    const int page = OrvexV1->height() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int& counter = *link_.ArrowStepCounter;
    auto step = [&counter] {
        counter = std::min(counter + 1, 1024);
        return counter / 4;
    };
    switch (key) {
        case Qt::Key_Left:
            IM_SetViewPos(OrvexV1, x - step(), y);
            return;
        case Qt::Key_Right:
            IM_SetViewPos(OrvexV1, x + step(), y);
            return;
        case Qt::Key_Up:
            IM_SetViewPos(OrvexV1, x, y - step());
            return;
        case Qt::Key_Down:
            IM_SetViewPos(OrvexV1, x, y + step());
            return;
        case Qt::Key_PageUp:
            IM_SetViewPos(OrvexV1, x, y - page);
            return;
        case Qt::Key_PageDown:
            IM_SetViewPos(OrvexV1, x, y + page);
            return;
        case Qt::Key_F4:
            if ((shift & ~Qt::KeypadModifier) == Qt::AltModifier) link_.endProgram();
            return;
        default:
            break;
    }
    if (isPlusKey(key)) link_.zoomIn();
    if (isMinusKey(key)) link_.zoomOut();
}

void TImageView::OrvexV1KeyUp() {
    if (ZoomChanged) {
        ZoomChanged = false;
        link_.refreshMenus();
    }
    *link_.ArrowStepCounter = 1;
}

// Ctrl with the wheel zooms as the plus and minus keys do, a step a notch; a fine wheel's
// smaller turns add up to notches.
void TImageView::OrvexV1MouseWheel(Qt::KeyboardModifiers shift, int delta) {
    if (!(shift & Qt::ControlModifier)) return;
    wheelZoomTurn_ += delta;
    for (; wheelZoomTurn_ >= kWheelNotch; wheelZoomTurn_ -= kWheelNotch) link_.zoomIn();
    for (; wheelZoomTurn_ <= -kWheelNotch; wheelZoomTurn_ += kWheelNotch) link_.zoomOut();
}

void TImageView::OrvexV1MouseDown(int x, int y) {
    DownX = x;
    DownY = y;
    ViewX = IM_GetViewPosX(OrvexV1);
    ViewY = IM_GetViewPosY(OrvexV1);
}

void TImageView::OrvexV1MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x,
                                  int y) {
    link_.Info->SetInfoTracker(&Tracker);
    if (buttons == Qt::LeftButton && (shift & ~Qt::KeypadModifier) == Qt::NoModifier)
        IM_SetViewPos(OrvexV1, ViewX + DownX - x, ViewY + DownY - y);
}

bool TImageView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1) {
        switch (event->type()) {
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                OrvexV1KeyDown(key->key(), key->modifiers());
                return true;  // the characters are swallowed too
            }
            case QEvent::KeyRelease:
                if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) OrvexV1KeyUp();
                return true;
            case QEvent::ShortcutOverride: {
                // Plain keys are the window's; menu shortcuts (Ctrl) and access keys (Alt)
                // reach the menus. The focus holder is a line edit, which would claim Ctrl+C,
                // Ctrl+X, Ctrl+V and Ctrl+A for its clipboard: it never sees those.
                auto* key = static_cast<QKeyEvent*>(event);
                if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return true;
                event->accept();
                return false;
            }
            default:
                break;
        }
    } else if (watched == ErrorMessage && event->type() == QEvent::MouseMove) {
        auto* move = static_cast<QMouseEvent*>(event);
        OrvexV1MouseMove(move->buttons(), move->modifiers(), int(move->position().x()),
                         int(move->position().y()));
    } else if (event->type() == QEvent::Paint && watched == widget()) {
        link_.formShow();
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

}  // namespace oxviewer
