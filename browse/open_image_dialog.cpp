#include "browse/open_image_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include "control/orvexv.h"
#include "im_api.h"
#include "platform/drive_list.h"
#include "platform/file_list.h"
#include "platform/filter_list.h"
#include "platform/folder_list.h"
#include "platform/screen_cursor.h"
#include "platform/screen_place.h"
#include "viewer/image_window.h"

namespace oxbrowse {

namespace {

// The stored size, which larger fonts make larger.
constexpr int kClientWidth = 594;
constexpr int kClientHeight = 326;
constexpr QSize kButtonSize(96, 26);

QFont systemFont() {
    QFont font(QStringLiteral("System"));
    font.setPixelSize(13);
    return font;
}

// The OK button's glyph: a green tick; its disabled look is drawn from it.
QIcon okGlyph() {
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0, 128, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    const QPointF tick[] = {{3, 9}, {7, 14}, {15, 4}};
    painter.drawPolyline(tick, 3);
    return QIcon(pixmap);
}

QPushButton* button(const QString& text, const QIcon& glyph, QWidget* parent, const char* name) {
    auto* b = new QPushButton(glyph, text, parent);
    b->setObjectName(name);
    b->setMinimumSize(kButtonSize);
    // Enter belongs to the field and the list, never to a default button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// Sets the frame's flags and the cursor back at the end of OpenSelected, however it ends.
class OpeningRun {
  public:
    explicit OpeningRun(const TOpnFile::FrameLink& link) : link_(link) {
        link_.setBulkWindowOp(true);
    }
    ~OpeningRun() {
        link_.setBulkWindowOp(false);
        oxplatform::setNormalCursor();
    }

  private:
    const TOpnFile::FrameLink& link_;
};

}  // namespace

TOpnFile::TOpnFile(FrameLink link, QWidget* parent)
    : BrowsePanel(link.panel, BrowseTraits{}, parent), link_(std::move(link)) {
    setObjectName("OpnFile");
    setWindowTitle(QStringLiteral("Open an Image File"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setFont(systemFont());
    buildButtons();
    arrangeStandard();
    FormCreate();
    resize(sizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));
    widenForNames();
    oxplatform::centreOnScreen(this);
}

TOpnFile::~TOpnFile() {
    FormDestroy();
}

void TOpnFile::buildButtons() {
    OKButton = button(QStringLiteral("OK"), okGlyph(), this, "OKButton");
    SelectButton = button(QStringLiteral("Select"), QIcon(), this, "SelectButton");
    CancelButton =
        button(QStringLiteral("Cancel"), style()->standardIcon(QStyle::SP_DialogCancelButton), this,
               "CancelButton");
    for (QPushButton* b : {OKButton, SelectButton, CancelButton}) ButtonRow->addWidget(b);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    connect(SelectButton, &QPushButton::clicked, this, [this] { SelectButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { BitBtnClick(); });
}

void TOpnFile::FormCreate() {
    BrowsePanel::FormCreate();
    link_.showWindowMenu(false);
}

void TOpnFile::FormDestroy() {
    link_.enableOpenFile();
    link_.showWindowMenu(true);
    BrowsePanel::FormDestroy();
    link_.destroyed();
}

void TOpnFile::OkSelUpd() {
    const bool any = FileListBox1->SelCount() > 0;
    OKButton->setEnabled(any);
    SelectButton->setEnabled(any);
    BrowsePanel::OkSelUpd();
}

void TOpnFile::OpenSelected() {
    // Modality keeps the frame from input while the dialog shows; hidden, it no longer does,
    // so the frame has nothing to enable or disable here.
    const OpeningRun run(link_);
    const int current = FileListBox1->ItemIndex();
    const int page = OrvexV1->PageNo();
    const QStringList items = FileListBox1->Items();
    for (int row = 0; row < items.size(); ++row) {
        if (!FileListBox1->Selected(row)) continue;
        oxplatform::setBusyCursor();
        startPreviewTimer();
        oxviewer::TImageView* window = link_.openImageWindow(FileListBox1->pathOf(items[row]));
        if (row == current && window && page != 0) window->OrvexV1->setPageNo(page);
    }
    link_.refreshMenus();
}

void TOpnFile::OKButtonClick() {
    hide();
    OpenSelected();
    accept();
}

void TOpnFile::SelectButtonClick() {
    hideKeepingRun();
    OpenSelected();
    show();
    raise();
    activateWindow();
}

void TOpnFile::BitBtnClick() {
    reject();
}

void TOpnFile::hideKeepingRun() {
    // The dialog's own hiding would end its modal run; the window's hiding only hides it.
    QWidget::setVisible(false);
}

void TOpnFile::FileListBox1DblClick() {
    const QString current = CurrentFile();
    // A double-click beside the items, with no current file, opens nothing.
    if (current.isEmpty()) return;
    link_.openImageWindow(current);
    accept();
}

void TOpnFile::FileListBox1KeyDown(int& key, Qt::KeyboardModifiers shift) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) {
        BrowsePanel::FileListBox1KeyDown(key, shift);
        return;
    }
    key = 0;
    hide();
    OpenSelected();
    link_.focusNewestWindow();
    accept();
}

bool TOpnFile::openTypedName(const QString& typed, const QString& path) {
    QString name;
    if (IM_IsWebAddress(typed.toUtf8().constData()))
        name = typed;
    else if (frameLink().checkPath(path) == 1)
        name = path;
    else
        return false;
    link_.openImageWindow(name);
    accept();
    return true;
}

}  // namespace oxbrowse
