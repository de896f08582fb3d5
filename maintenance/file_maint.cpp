/*
 * Builds the maintenance window on top of the browse panel, lays out its controls and turns
 * buttons, menu items, keys and drops into file commands. Construction runs in a fixed order:
 * controls, menu, layout, handlers, then the state taken from the frame and the settings, which
 * the destructor hands back. Copy, move and delete all end in TransferFiles, which a drop reaches
 * through the same click handlers as the buttons. The selection in FileListBox1 decides which
 * commands are enabled, and the highlighted row of DirectoryListBoxR decides where files go, so a
 * drag only has to move that highlight.
 */
#include "file_maint.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "control/orvexv.h"
#include "maintenance/rename_form.h"
#include "platform/drive_list.h"
#include "platform/file_list.h"
#include "platform/file_transfer.h"
#include "platform/filter_list.h"
#include "platform/folder_list.h"
#include "platform/message_seam.h"

namespace oxmaintenance {

namespace {

// The stored size; the window opens maximized.
constexpr int kClientWidth = 600;
constexpr int kClientHeight = 387;
constexpr int kButtonWidth = 77;
constexpr int kMargin = 8;
constexpr int kGap = 3;
// The lists show names of about this many characters before they need more room.
constexpr int kListChars = 18;

const QString kCopyPrefix = QStringLiteral("Copy File: ");
const QString kMovePrefix = QStringLiteral("Move File: ");
const QString kDeletePrefix = QStringLiteral("Delete File: ");

// A free function because its result goes to the BrowsePanel constructor, when no member of this
// window exists yet.
oxbrowse::BrowseTraits maintenanceTraits() {
    oxbrowse::BrowseTraits traits;
    traits.previewInterval = 500;
    traits.previewsAddresses = false;
    traits.clickCopiesName = false;
    traits.retypedFileReloads = true;
    return traits;
}

// The size is set in pixels, not points, so it does not change with the screen's dots per inch.
QFont pixelFont(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

QLabel* heading(const QString& text, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

}  // namespace

// The base is initialized before the members, so link.panel is read before link is moved from. The
// calls in the body depend on each other: arrange() places the buttons and the menu bar the two
// build steps made, and FormCreate() enables buttons and sets check marks that must exist by then.
TFileMaint::TFileMaint(FrameLink link, QWidget* parent, int progressDelay)
    : BrowsePanel(link.panel, maintenanceTraits(), parent),
      link_(std::move(link)),
      progressDelay_(progressDelay) {
    setObjectName("FileMaint");
    setWindowTitle(QStringLiteral("Image File Maintance"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setFont(pixelFont(QStringLiteral("System"), 13));
    buildControls();
    buildMenu();
    arrange();
    bindHandlers();
    FormCreate();
    // Takes the larger value in each direction: a hint of 700 by 300 gives 700 by 387. As the
    // window is then maximized, this is the size it returns to when restored.
    resize(sizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));
    setWindowState(Qt::WindowMaximized);
}

// The check marks FormDestroy() reads belong to child objects, which the QWidget destructor
// deletes only after this body has run.
TFileMaint::~TFileMaint() {
    FormDestroy();
}

// --- Building --------------------------------------------------------------------------------

QPushButton* TFileMaint::addButton(const QString& caption, const char* name,
                                   void (TFileMaint::*handler)()) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    // Enter belongs to the field and the lists, never to a default button.
    button->setAutoDefault(false);
    // The handlers take no argument; the connection drops the checked flag that clicked carries.
    connect(button, &QPushButton::clicked, this, handler);
    return button;
}

// Adds what the browse panel lacks. The source lists, the filter list and the name field exist
// already from the base constructor, so the destination lists can copy their fonts and size
// settings.
void TFileMaint::buildControls() {
    Label3 = heading(QStringLiteral("Source"), this, "Label3");
    Label3->setBuddy(FileListBox1);
    Label5 = heading(QStringLiteral("Destination"), this, "Label5");
    CopyBtn = addButton(QStringLiteral("&Copy"), "CopyBtn", &TFileMaint::CopyBtnClick);
    MvBtn = addButton(QStringLiteral("&Move"), "MvBtn", &TFileMaint::MvBtnClick);
    RenameBtn = addButton(QStringLiteral("Rename"), "RenameBtn", &TFileMaint::RenameBtnClick);
    DelBtn = addButton(QStringLiteral("&Delete"), "DelBtn", &TFileMaint::DelBtnClick);
    BitBtn1 = addButton(QStringLiteral("&Refresh"), "BitBtn1", &TFileMaint::BitBtn1Click);
    CancelButton = addButton(QStringLiteral("E&xit"), "CancelButton", &TFileMaint::BitBtnClick);

    DirectoryListBoxR = new oxplatform::FolderList(this);
    DirectoryListBoxR->setObjectName("DirectoryListBoxR");
    DirectoryListBoxR->setFont(DirectoryListBox->font());
    // It names where files go; the window browses, and relative names follow, the source.
    DirectoryListBoxR->setChangesCurrentFolder(false);
    // Without this no drag or drop event reaches the list, and the handlers set in bindHandlers()
    // would not be called.
    DirectoryListBoxR->setAcceptDrops(true);
    Label5->setBuddy(DirectoryListBoxR);
    DriveComboBoxR = new oxplatform::DriveList(this);
    DriveComboBoxR->setObjectName("DriveComboBoxR");
    DriveComboBoxR->setFont(DriveComboBox->font());
    DriveComboBoxR->setSizeAdjustPolicy(DriveComboBox->sizeAdjustPolicy());
    DriveComboBoxR->setMinimumContentsLength(DriveComboBox->minimumContentsLength());
    DriveComboBoxR->setDirList(DirectoryListBoxR);

    // Screen readers name the lists by what they hold, as the headings do on the screen. A
    // combo box is named by its current entry on this desktop; its description says what it is.
    FileListBox1->setAccessibleName(Label3->text());
    DirectoryListBoxR->setAccessibleName(Label5->text());
    DirectoryListBox->setAccessibleName(QStringLiteral("Source folder"));
    Edit2->setAccessibleName(QStringLiteral("File name"));
    const std::pair<QWidget*, const char*> combos[] = {{DriveComboBox, "Source drive"},
                                                       {DriveComboBoxR, "Destination drive"},
                                                       {FilterComboBox1, "File types"}};
    for (const auto& [combo, what] : combos) {
        combo->setAccessibleName(QString::fromLatin1(what));
        combo->setAccessibleDescription(QString::fromLatin1(what));
    }

    FileListBox1->setDragEnabled(true);
    // The file list is a source of drags only; nothing can be dropped on it.
    FileListBox1->setDragDropMode(QAbstractItemView::DragOnly);
}

QAction* TFileMaint::addItem(QMenu* menu, const QString& caption, const char* name,
                             const QString& shortcut) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    // An item without shortcut text, such as the four Verify items, gets no key.
    if (!shortcut.isEmpty()) item->setShortcut(QKeySequence(shortcut));
    return item;
}

void TFileMaint::buildMenu() {
    FlMaintMenu = new QMenuBar(this);
    FlMaintMenu->setObjectName("FlMaintMenu");
    QMenu* file = FlMaintMenu->addMenu(QStringLiteral("&File"));
    file->setObjectName("File1");
    Copy1 = addItem(file, QStringLiteral("&Copy"), "Copy1", QStringLiteral("Ctrl+C"));
    Move1 = addItem(file, QStringLiteral("&Move"), "Move1", QStringLiteral("Ctrl+M"));
    Delete1 = addItem(file, QStringLiteral("&Delete"), "Delete1", QStringLiteral("Ctrl+D"));
    Cancel1 = addItem(file, QStringLiteral("E&xit"), "Cancel1", QStringLiteral("Ctrl+X"));
    QMenu* options = FlMaintMenu->addMenu(QStringLiteral("&Options"));
    options->setObjectName("Options1");
    VerifyCopies = addItem(options, QStringLiteral("Verify Copies"), "VerifyCopies");
    VerifyMoves = addItem(options, QStringLiteral("Verify Moves"), "VerifyMoves");
    VerifyDeletes = addItem(options, QStringLiteral("Verify Deletes"), "VerifyDeletes");
    VerifyOverwrites = addItem(options, QStringLiteral("Verify Overwrites"), "VerifyOverwrites");
    // Choosing one toggles its check mark.
    for (QAction* verify : {VerifyCopies, VerifyMoves, VerifyDeletes, VerifyOverwrites}) {
        verify->setCheckable(true);
        // Only a starting value: FormCreate() replaces it with the stored option.
        verify->setChecked(true);
    }
}

void TFileMaint::arrange() {
    // The panel's lists in the stored arrangement: the name field over the source lists, the
    // command buttons beside them, the destination lists on their right, the filter list under
    // all three. There is no folder label: the two folder lists show their folders.
    for (QWidget* w :
         {static_cast<QWidget*>(Edit2), static_cast<QWidget*>(mainlabel1),
          static_cast<QWidget*>(FileListBox1), static_cast<QWidget*>(DirectoryListBox),
          static_cast<QWidget*>(FilterComboBox1), static_cast<QWidget*>(DriveComboBox)})
        ListsGrid->removeWidget(w);
    // Taken out of the grid, the label is still a child of the window and would be painted
    // wherever it last stood.
    mainlabel1->hide();
    // A grid keeps the stretch of a row or column after its widgets are removed, so both are
    // cleared before the headings take row 1 and the buttons column 1.
    ListsGrid->setRowStretch(1, 0);
    ListsGrid->setColumnStretch(1, 0);
    ListsGrid->setVerticalSpacing(kGap);
    ListsGrid->addWidget(Edit2, 0, 0, 1, 2);
    ListsGrid->addWidget(Label3, 1, 0);
    ListsGrid->addWidget(Label5, 1, 2);
    ListsGrid->addWidget(FileListBox1, 2, 0);
    // The buttons are at least as wide as stored, and as wide as their texts need.
    ListsGrid->setColumnMinimumWidth(1, kButtonWidth);
    ButtonRow->setDirection(QBoxLayout::TopToBottom);
    for (QPushButton* b : {CopyBtn, MvBtn, RenameBtn, DelBtn}) ButtonRow->addWidget(b);
    // Takes up the spare height under the buttons, which keeps them together at the top of their
    // cell.
    ButtonRow->addStretch(1);
    ListsGrid->addLayout(ButtonRow, 2, 1);
    // Spans rows 2 and 3, so it is as tall as the file list and the source folder list together,
    // and the two drive lists line up in row 4.
    ListsGrid->addWidget(DirectoryListBoxR, 2, 2, 2, 1);
    ListsGrid->addWidget(DirectoryListBox, 3, 0);
    ListsGrid->addWidget(BitBtn1, 3, 1, Qt::AlignVCenter);
    ListsGrid->addWidget(DriveComboBox, 4, 0);
    ListsGrid->addWidget(CancelButton, 4, 1);
    ListsGrid->addWidget(DriveComboBoxR, 4, 2);
    ListsGrid->addWidget(FilterComboBox1, 5, 0, 1, 3);
    // Spare height is shared 2 to 1 between these rows: of 300 pixels the file list gets 200 and
    // the source folder list 100.
    ListsGrid->setRowStretch(2, 2);
    ListsGrid->setRowStretch(3, 1);
    const int listWidth = FileListBox1->fontMetrics().averageCharWidth() * kListChars;
    for (QWidget* list :
         {static_cast<QWidget*>(FileListBox1), static_cast<QWidget*>(DirectoryListBox),
          static_cast<QWidget*>(DirectoryListBoxR)})
        list->setMinimumWidth(listWidth);

    // The keyboard goes through the controls as they stand, row by row.
    const QList<QWidget*> order{Edit2,          FileListBox1,  CopyBtn,           MvBtn,
                                RenameBtn,      DelBtn,        DirectoryListBoxR, DirectoryListBox,
                                BitBtn1,        DriveComboBox, CancelButton,      DriveComboBoxR,
                                FilterComboBox1};
    // Each call places one widget right after its predecessor, so the chain has to be built from
    // the front: 13 widgets take 12 calls. A control added to the window needs its place in the
    // list above.
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    // A widget holds one layout, so the panel must not have set one on this window before.
    auto* top = new QHBoxLayout(this);
    top->setMenuBar(FlMaintMenu);
    top->setContentsMargins(kMargin, kMargin, 0, 0);
    top->setSpacing(kMargin);
    auto* controls = new QVBoxLayout;
    controls->setSpacing(kGap);
    controls->setContentsMargins(0, 0, 0, 4);
    controls->addLayout(ListsGrid, 1);
    controls->addLayout(DetailsGrid);
    top->addLayout(controls, 0);
    // With stretch 1 against 0 for the controls, extra window width goes to the preview.
    top->addLayout(PreviewArea, 1);
}

// Called after the controls are built and filled in, so changes made during building do not reach
// these handlers. Menu items share the slots of the buttons, which keeps both ways into a command
// identical.
void TFileMaint::bindHandlers() {
    connect(Copy1, &QAction::triggered, this, &TFileMaint::CopyBtnClick);
    connect(Move1, &QAction::triggered, this, &TFileMaint::MvBtnClick);
    connect(Delete1, &QAction::triggered, this, &TFileMaint::DelBtnClick);
    connect(Cancel1, &QAction::triggered, this, &TFileMaint::BitBtnClick);
    FileListBox1->OnMouseDown = [this](Qt::KeyboardModifiers keys) { FileListBox1MouseDown(keys); };
    FileListBox1->OnEndDrag = [this] { runDroppedTransfer(); };
    DirectoryListBoxR->OnChange = [this] { DirectoryListBoxRChange(); };
    DirectoryListBoxR->OnDragOver = [this](QDragMoveEvent* event) {
        DirectoryListBoxRDragOver(event);
    };
    DirectoryListBoxR->OnDragDrop = [this](QDropEvent* event) { DirectoryListBoxRDragDrop(event); };
    connect(DriveComboBoxR, &QComboBox::currentIndexChanged, this,
            &TFileMaint::DriveComboBoxRChange);
    connect(DriveComboBox, &QComboBox::currentIndexChanged, this, &TFileMaint::DriveComboBoxChange);
}

// --- Creation and the frame ----------------------------------------------------------------

void TFileMaint::FormCreate() {
    BrowsePanel::FormCreate();
    // The frame's state is noted here and given back in FormShow(). The active flag is masked out
    // because it tells which window has the focus, not how the frame is sized.
    frameState_ = link_.frameWindowState() & ~Qt::WindowActive;
    link_.showWindowMenu(false);
    DirectoryListBox->setIntegralHeight(true);
    DirectoryListBoxR->setIntegralHeight(true);
    // Needs the panel's FormCreate() to have run and the buttons and menu items to exist; it sets
    // their first enabled state.
    SelUpd();
    const VerifyOptions verify = link_.readVerifyOptions();
    VerifyCopies->setChecked(verify.VerifyCopies);
    VerifyMoves->setChecked(verify.VerifyMoves);
    VerifyDeletes->setChecked(verify.VerifyDeletes);
    VerifyOverwrites->setChecked(verify.VerifyOverwrites);
}

// Gives back what FormCreate() took: the window menu hidden there is shown again, and the four
// check marks are written as they stand now, however the window was left.
void TFileMaint::FormDestroy() {
    link_.enableOpenFile();
    link_.showWindowMenu(true);
    BrowsePanel::FormDestroy();
    link_.writeVerifyOptions({.VerifyCopies = VerifyCopies->isChecked(),
                              .VerifyMoves = VerifyMoves->isChecked(),
                              .VerifyDeletes = VerifyDeletes->isChecked(),
                              .VerifyOverwrites = VerifyOverwrites->isChecked()});
}

// Replaces the panel's version without calling it. Activations after the first only start the
// preview timer.
void TFileMaint::FormActivate() {
    // The first activation takes the filter's pattern, as the panel's does, but leaves the
    // field and the cursor as they are; the lists stand in their layout already.
    if (FirstActivation) {
        FileListBox1->setMask(FilterComboBox1->Mask());
        FirstActivation = false;
    }
    startPreviewTimer();
}

void TFileMaint::FormShow() {
    BrowsePanel::FormShow();
    // Puts the frame into the state it had when this window was created.
    link_.setFrameWindowState(frameState_);
}

void TFileMaint::FormHide() {
    // The frame takes over this window's state, so leaving a maximized window leaves a maximized
    // frame.
    link_.setFrameWindowState(windowState() & ~Qt::WindowActive);
}

void TFileMaint::hideEvent(QHideEvent* event) {
    BrowsePanel::hideEvent(event);
    // Spontaneous hide events come from the window system, for instance when the window is
    // minimized. Only a hide by the program itself counts as leaving and passes the state to the
    // frame.
    if (!event->spontaneous()) FormHide();
}

// --- Commands --------------------------------------------------------------------------------

QString TFileMaint::DestinationFolder() const {
    // The highlighted row wins over the opened folder, so a folder need not be opened to receive
    // files. With no current row, currentRow() is -1 and the opened folder is used.
    const int row = DirectoryListBoxR->currentRow();
    return row >= 0 ? DirectoryListBoxR->pathOf(row) : DirectoryListBoxR->Directory();
}

void TFileMaint::SelUpd() {
    const bool any = FileListBox1->SelCount() > 0;
    for (QPushButton* b : {CopyBtn, MvBtn, DelBtn, RenameBtn}) b->setEnabled(any);
    for (QAction* item : {Copy1, Move1, Delete1}) item->setEnabled(any);
    // The call must name the base class: the virtual OkSelUpd() leads back to SelUpd(), and an
    // unqualified call would recurse without end.
    BrowsePanel::OkSelUpd();
}

// Sends the panel's own selection updates through SelUpd(), so they also reach this window's
// buttons and menu items.
void TFileMaint::OkSelUpd() {
    SelUpd();
}

// The check mark is read when the command starts, so a change in the Options menu applies from the
// next command on. The same holds for moves and deletes.
void TFileMaint::CopyBtnClick() {
    TransferFiles(Transfer::Copy, kCopyPrefix, VerifyCopies->isChecked());
}

void TFileMaint::MvBtnClick() {
    TransferFiles(Transfer::Move, kMovePrefix, VerifyMoves->isChecked());
}

void TFileMaint::DelBtnClick() {
    TransferFiles(Transfer::Delete, kDeletePrefix, VerifyDeletes->isChecked());
}

void TFileMaint::BitBtnClick() {
    reject();
}

void TFileMaint::RenameBtnClick() {
    // Rename works on the current file alone, even when several are selected.
    const QString path = CurrentFile();
    if (path.isEmpty()) return;
    const int row = FileListBox1->ItemIndex();
    std::optional<QString> name;
    {
        // The inner block destroys the dialog before the file is renamed or a failure is reported.
        TRenameForm dialog(FileListBox1->Items()[row], this);
        name = dialog.run();
    }
    // No name from the dialog ends the command with file and entry unchanged.
    if (!name) return;
    QString reason;
    if (oxplatform::renameFile(path, *name, &reason) != oxplatform::RenameResult::Renamed) {
        reportFailures(
            {"Cannot rename the file \"" + path + "\" to \"" + *name + "\": " + reason + "."});
        return;
    }
    // The entry changes only once the file itself has been renamed. It must also change before the
    // preview test below, because CurrentFile() has to give the new path there while `path` still
    // holds the old one.
    FileListBox1->renameItem(row, *name);
    // The preview goes on showing the file under its new name.
    if (OrvexV1->Filename() == path) previewRestart(CurrentFile());
}

// Reads the list again and returns to the file that was current. It is found by name, since rows
// can shift: a file at row 4 is at row 5 once a new one sorts before it. If several files were
// selected, only the current one is selected afterwards.
void TFileMaint::BitBtn1Click() {
    if (FileListBox1->count() < 2) {
        FileListBox1->Update();
        return;
    }
    const int current = FileListBox1->ItemIndex();
    const QString remembered = current >= 0 ? FileListBox1->Items()[current] : QString();
    FileListBox1->Update();
    const int row = int(FileListBox1->Items().indexOf(remembered));
    // With no current file before, or when that file has gone, the list stays as Update() left it.
    if (remembered.isEmpty() || row < 0) return;
    DeselectAll();
    FileListBox1->setItemIndex(row);
    FileListBox1->setSelected(row, true);
    previewRestart(CurrentFile());
    SelUpd();
}

// --- The panel's handlers where this window's differ ---------------------------------------

void TFileMaint::FileListBox1KeyDown(int& key, Qt::KeyboardModifiers shift) {
    if (key != Qt::Key_Delete) {
        BrowsePanel::FileListBox1KeyDown(key, shift);
        return;
    }
    // Marks the key as used up before the command runs, as the command may open dialogs.
    key = 0;
    // As the Delete command, usable while a file is selected.
    if (DelBtn->isEnabled()) DelBtnClick();
}

void TFileMaint::DirectoryListBoxChange() {
    // This can change which file is selected, so the commands are updated after it.
    previewFolderFirstFile();
    SelUpd();
}

void TFileMaint::DirectoryListBoxRChange() {
    SelUpd();
}

void TFileMaint::DriveComboBoxRChange() {
    SelUpd();
}

void TFileMaint::DriveComboBoxChange() {
    SelUpd();
}

// --- Dragging files onto the destination -----------------------------------------------------

void TFileMaint::FileListBox1MouseDown(Qt::KeyboardModifiers keys) {
    // Copy or move is settled at the mouse press; pressing or releasing Ctrl during the drag
    // changes nothing. Both drag handlers read this flag, so the cursor shown and the operation
    // run agree.
    copyDrag_ = keys.testFlag(Qt::ControlModifier);
}

// Takes only drags that began in this window's own file list. Other data gives no FileDrag, and
// files dragged from another list fail the source comparison.
bool TFileMaint::acceptsDrag(const QDropEvent* event) const {
    const oxplatform::FileDrag* drag = oxplatform::FileDrag::of(event->mimeData());
    return drag && drag->source == FileListBox1;
}

void TFileMaint::DirectoryListBoxRDragOver(QDragMoveEvent* event) {
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    const QModelIndex under = DirectoryListBoxR->indexAt(event->position().toPoint());
    // Over the blank space below the last folder the highlight stays where it was, and a drop
    // there goes to that folder.
    if (under.isValid()) {
        DirectoryListBoxR->setCurrentRow(under.row());
        scrollWhileDragging(under.row());
    }
    // The drag's source shows a cross for a copy and the drag cursor for a move.
    event->setDropAction(copyDrag_ ? Qt::CopyAction : Qt::MoveAction);
    // Plain accept() keeps the action just set; acceptProposedAction() would put the proposed one
    // back.
    event->accept();
}

// Scrolls one row for each drag move over an edge row. With rows 5 to 14 in view, the pointer on 5
// brings row 4 to the top, and on 14 brings row 15 to the bottom. The tests against 0 and count()
// keep item() within the list.
void TFileMaint::scrollWhileDragging(int row) {
    const QRect view = DirectoryListBoxR->viewport()->rect();
    const QModelIndex top = DirectoryListBoxR->indexAt(view.topLeft());
    // Invalid when the folders do not fill the view; there is nothing below to scroll to then.
    const QModelIndex bottom = DirectoryListBoxR->indexAt(QPoint(0, view.bottom()));
    if (top.isValid() && row == top.row() && row > 0) {
        DirectoryListBoxR->scrollToItem(DirectoryListBoxR->item(row - 1),
                                        QAbstractItemView::PositionAtTop);
    } else if (bottom.isValid() && row == bottom.row() && row + 1 < DirectoryListBoxR->count()) {
        // The folders below come into reach too.
        DirectoryListBoxR->scrollToItem(DirectoryListBoxR->item(row + 1),
                                        QAbstractItemView::PositionAtBottom);
    }
}

void TFileMaint::DirectoryListBoxRDragDrop(QDropEvent* event) {
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(copyDrag_ ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
    droppedTransfer_ = copyDrag_ ? Transfer::Copy : Transfer::Move;
    // While the drag is still running, the operation waits for OnEndDrag. If the list is no longer
    // dragging, it starts at once.
    if (!FileListBox1->Dragging()) runDroppedTransfer();
}

void TFileMaint::runDroppedTransfer() {
    if (!droppedTransfer_) return;
    const Transfer operation = *droppedTransfer_;
    // Cleared before the command starts, because its questions run their own event loop and a
    // second call from there must find nothing waiting. This also makes each drop run once,
    // whichever of the two callers comes first.
    droppedTransfer_.reset();
    if (operation == Transfer::Copy)
        CopyBtnClick();
    else
        MvBtnClick();
}

}  // namespace oxmaintenance
