/*
 * Builds the print layout dialog, fills it with its first images and keeps the preview in step
 * with the printer. Construction makes the widgets, then the menus, then runs FormCreate, and each
 * stage relies on the one before. The printer object holds the orientation and the sheet: a user's
 * choice is written there first, and LayoutPage reads it back to size the sheet, the printable
 * area and the window. The three lists feed both PaintFlags and the view settings of the images,
 * which are found as children of the sheet panel. Dismissing the dialog goes through done, which
 * may end the program.
 */
#include "print_form.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include "control/orvexv.h"
#include "im_api.h"
#include "platform/column_menu.h"
#include "platform/message_seam.h"
#include "platform/screen_place.h"
#include "prefs/display_style.h"
#include "print/sizing_frame.h"

namespace oxprint {

namespace {

using oxim::TOrvexV;

// A choice of one of the three lists: its text, its bit of PaintFlags and the view setting it
// gives every image on the page.
struct ListChoice {
    const char* text;
    // Zero for the first entry of a table, so a group with no bit set in PaintFlags means that
    // entry.
    unsigned bit;
    int setting;
};

// The first entry is the one a new list shows and the one chosen falls back to. It has to keep bit
// 0, because FormCreate starts PaintFlags at 0 without asking the lists.
constexpr ListChoice kHAlignChoices[] = {
    {"Align Center", 0, oxim::IM_ALIGNH_CENTER},
    {"Align Right", 8, oxim::IM_ALIGNH_RIGHT},
    {"Align Left", 4, oxim::IM_ALIGNH_LEFT},
};
constexpr ListChoice kVAlignChoices[] = {
    {"Align Center", 0, oxim::IM_ALIGNV_CENTER},
    {"Align Top", 1, oxim::IM_ALIGNV_TOP},
    {"Align Bottom", 2, oxim::IM_ALIGNV_BOTTOM},
};
constexpr ListChoice kScalingChoices[] = {
    {"Shrink to Fit", 0, oxim::sSHRINK_TO_FIT},
    {"Grow to Fit", 64, oxim::sGROW_TO_FIT},
    {"Stretch to Fit", 16, oxim::sSTRETCH_TO_FIT},
};
// The masks cover the nonzero bits of one table each and do not overlap, so a change in one list
// can clear its own group and leave the other two alone. A new entry's bit must be added to its
// mask.
constexpr unsigned kHAlignBits = 4 | 8;
constexpr unsigned kVAlignBits = 1 | 2;
constexpr unsigned kScalingBits = 64 | 16;

template <size_t N>
const ListChoice& chosen(const ListChoice (&choices)[N], const QComboBox* list) {
    // A combo box answers -1 when nothing is current; that, or an index past the table, gives the
    // first entry. The table's size comes from the template, so it cannot drift from the table
    // passed in.
    const int index = list->currentIndex();
    return choices[index >= 0 && index < int(N) ? index : 0];
}

// A control's default width is 160; the page's images are one wider.
constexpr QSize kPageImageSize(161, 120);
// In coordinates of the sheet panel, the image's parent. LayoutPage may still move or shrink it to
// suit the printer's sheet.
constexpr QRect kImageShapePlace(44, 8, 137, 120);
constexpr int kMinimizedMargin = 5;

// Shared by the sheet panel and the "Unprintable Border" legend square, so the two match.
QColor shadowColour() {
    return QPalette().color(QPalette::Dark);
}

QFrame* legendSquare(QWidget* parent, const QColor& colour, const QPoint& at, const char* name) {
    auto* square = new QFrame(parent);
    square->setObjectName(name);
    square->setFrameStyle(QFrame::Box | QFrame::Plain);
    square->setGeometry(QRect(at, QSize(17, 17)));
    // A plain child widget does not paint its Window colour by itself; without this the square
    // would show its parent's background.
    square->setAutoFillBackground(true);
    QPalette p = square->palette();
    p.setColor(QPalette::Window, colour);
    square->setPalette(p);
    return square;
}

QLabel* label(QWidget* parent, const QString& text, const QPoint& at, const char* name) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->move(at);
    // The size is taken from the text once, here. A label whose text changes later must be
    // adjusted again, as showPrinter does.
    l->adjustSize();
    return l;
}

// Enter presses the default button (Print) wherever the focus is, as the window is designed.
QPushButton* button(QWidget* parent, const QString& text, const QRect& place, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(place);
    b->setAutoDefault(false);
    return b;
}

template <size_t N>
QComboBox* choiceList(QWidget* parent, const ListChoice (&choices)[N], int top, const char* name) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    // Items go in table order, since chosen uses the list's index as the table's index. The first
    // one added becomes current and signals it, so callers connect their handlers only after this
    // returns: those handlers walk ActualPage, which is made later.
    for (const ListChoice& c : choices) list->addItem(c.text);
    list->setGeometry(72, top, 145, 21);
    return list;
}

void whiteBackground(QWidget* widget) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, Qt::white);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

}  // namespace

// The sheet's preview: the physical page in the shadow colour, its edge drawn as a single line.
class SheetPanel : public QWidget {
  public:
    explicit SheetPanel(QWidget* parent) : QWidget(parent) {
        QPalette p = palette();
        p.setColor(QPalette::Window, shadowColour());
        setPalette(p);
        setAutoFillBackground(true);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Shadow));
        // A one-pixel outline reaches one pixel beyond the rectangle's width and height. For a
        // panel 300 wide, drawing with width 299 puts the right edge on column 299, the last one
        // visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

TPrintForm::TPrintForm(PrintFrameLink link, PrintFormValues values, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      link_(std::move(link)),
      values_(std::move(values)) {
    setObjectName("PrintForm");
    setWindowTitle("Orvex' Print Page Setup");
    QFont font("System");
    font.setPixelSize(13);
    // Set before any child exists, because the labels measure their text as they are made.
    setFont(font);
    buildComponents();
    buildMenus();
    FormCreate();
}

void TPrintForm::buildComponents() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName("MainMenu1");
    // Positions below are relative to this widget, which LayoutPage places under the menu bar, so
    // the height of the menu does not enter into them.
    client_ = new QWidget(this);

    Label1 = label(client_, "Print to:", {8, 16}, "Label1");
    CurrentPrinterlabel = label(client_, QString(), {80, 16}, "CurrentPrinterlabel");
    CurrentPrinterlabel->setMinimumWidth(136);
    Label1->setBuddy(CurrentPrinterlabel);

    PrintNowBtn = button(client_, "Print", {10, 48, 79, 33}, "PrintNowBtn");
    PrintNowBtn->setDefault(true);
    PrintNowBtn->setAutoDefault(true);
    connect(PrintNowBtn, &QPushButton::clicked, this, &TPrintForm::PrintNowBtnClick);
    PrinterSetup = button(client_, "Select Printer", {112, 48, 101, 33}, "PrinterSetup");
    connect(PrinterSetup, &QPushButton::clicked, this, &TPrintForm::PrinterSetupClick);

    PrintStyle = new QGroupBox("Layout", client_);
    PrintStyle->setObjectName("PrintStyle");
    PrintStyle->setGeometry(8, 104, 105, 65);
    LandscapeButton = new QRadioButton("Landscape", PrintStyle);
    LandscapeButton->setObjectName("LandscapeButton");
    LandscapeButton->setGeometry(8, 18, 92, 20);
    PortraitButton = new QRadioButton("Portrait", PrintStyle);
    PortraitButton->setObjectName("PortraitButton");
    PortraitButton->setGeometry(8, 40, 92, 20);
    orientationGroup_ = new QButtonGroup(this);
    orientationGroup_->addButton(LandscapeButton, QPageLayout::Landscape);
    orientationGroup_->addButton(PortraitButton, QPageLayout::Portrait);
    // idClicked answers clicks by the user, not setChecked. FormCreate and printerChanged can
    // therefore set the buttons from the printer without writing the orientation back to it.
    connect(orientationGroup_, &QButtonGroup::idClicked, this, &TPrintForm::PrintStyleClick);

    Button1 = button(client_, "Cancel", {148, 144, 65, 25}, "Button1");
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);

    Label4 = label(client_, "Horzontal:", {8, 187}, "Label4");
    HAlign = choiceList(client_, kHAlignChoices, 184, "HAlign");
    Label4->setBuddy(HAlign);
    connect(HAlign, &QComboBox::currentIndexChanged, this, &TPrintForm::HAlignChange);
    Label5 = label(client_, "Vertical:", {8, 211}, "Label5");
    VAlign = choiceList(client_, kVAlignChoices, 208, "VAlign");
    Label5->setBuddy(VAlign);
    connect(VAlign, &QComboBox::currentIndexChanged, this, &TPrintForm::VAlignChange);
    Label6 = label(client_, "Scale:", {8, 235}, "Label6");
    Scaling = choiceList(client_, kScalingChoices, 232, "Scaling");
    Label6->setBuddy(Scaling);
    connect(Scaling, &QComboBox::currentIndexChanged, this, &TPrintForm::ScalingChange);

    Shape1 = legendSquare(client_, Qt::white, {8, 296}, "Shape1");
    Label2 = label(client_, "Printable area", {32, 298}, "Label2");
    Shape1->setAccessibleName(Label2->text());
    Shape2 = legendSquare(client_, shadowColour(), {8, 320}, "Shape2");
    Label3 = label(client_, "Unprintable Border", {32, 322}, "Label3");
    Shape2->setAccessibleName(Label3->text());

    Label11 = new QLabel("Page Layout", client_);
    Label11->setObjectName("Label11");
    Label11->setAlignment(Qt::AlignHCenter);
    Label11->setGeometry(224, 56, 100, Label11->sizeHint().height());

    ActualPage = new SheetPanel(client_);
    ActualPage->setObjectName("ActualPage");
    ActualPage->setAccessibleName("Page Layout");
    ActualPage->move(224, 80);
    PageShape = new QWidget(ActualPage);
    PageShape->setObjectName("PageShape");
    PageShape->setAccessibleName("Printable area");
    whiteBackground(PageShape);

    // The frame's thickness: the style's sizing frame less its one-pixel border.
    FrameX = FrameY = std::max(2, style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth) - 1);
    // windowRect and setWindowRect add and remove this same thickness, so the frame and the
    // geometry reckoned around it agree. A style metric of 4 gives 3; metrics of 3 or less give 2.
    sizingFrame_ = new SizingFrame(QSize(FrameX, FrameY), ActualPage);

    ImageShape = new TOrvexV(ActualPage);
    ImageShape->setObjectName("ImageShape");
    ImageShape->setGeometry(kImageShapePlace);
    // Comes after the three lists are built, since bindImage ends by reading them through
    // applyChoices.
    bindImage(ImageShape);
}

void TPrintForm::buildMenus() {
    // An empty key sequence leaves the command without a shortcut. The handler's type is left open
    // because Exit passes a slot of the base class.
    auto item = [this](QMenu* menu, const char* caption, const char* name, QKeySequence key,
                       auto handler) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    File1 = MainMenu1->addMenu("&File");
    File1->setObjectName("File1");
    Insert1 = File1->addMenu("&Insert Image");
    Insert1->setObjectName("Insert1");
    Remove1 = item(File1, "&Remove Image", "Remove1", Qt::Key_Delete, &TPrintForm::Remove1Click);
    Print1 = item(File1, "&Print", "Print1", {}, &TPrintForm::PrintNowBtnClick);
    // Closing a visible dialog rejects it, so this ends in done just as Cancel does.
    Exit1 = item(File1, "E&xit", "Exit1", {}, &QDialog::close);

    Adjust1 = MainMenu1->addMenu("&Adjust");
    Adjust1->setObjectName("Adjust1");
    ReducetoFit = item(Adjust1, "&Reduce to Fit", "ReducetoFit", QKeySequence("Ctrl+R"),
                       &TPrintForm::ReducetoFitClick);
    ReduceAllToFit1 = item(Adjust1, "Reduce All To Fit", "ReduceAllToFit1", QKeySequence("Ctrl+A"),
                           &TPrintForm::ReduceAllToFit1Click);
    ExpandtoFullPage1 = item(Adjust1, "Expand to &Full Page", "ExpandtoFullPage1",
                             QKeySequence("Ctrl+F"), &TPrintForm::ExpandtoFullPage1Click);
    ExpandtoPrintableArea1 = item(Adjust1, "Expand to &Printable Area", "ExpandtoPrintableArea1",
                                  QKeySequence("Ctrl+P"), &TPrintForm::ExpandtoPrintableArea1Click);
    CenteronPage1 = item(Adjust1, "&Center on Page", "CenteronPage1", QKeySequence("Ctrl+C"),
                         &TPrintForm::CenteronPage1Click);
    TileImages1 = item(Adjust1, "&Tile Images", "TileImages1", QKeySequence("Ctrl+T"),
                       &TPrintForm::TileImages1Click);
    // Nothing is selected yet; ImageShapeEnter turns these commands on.
    setSelectionCommandsEnabled(false);
}

void TPrintForm::FormCreate() {
    PaintFlags = 0;
    SelectedImage = nullptr;
    oxprefs::ApplyDisplayStyle(this, values_.style);
    // Gives the window its size before it is centred.
    LayoutPage();
    oxplatform::centreOnScreen(this);
    showPrinter();
    (landscape() ? LandscapeButton : PortraitButton)->setChecked(true);
    // Run again now that the printer's name and orientation are shown. ImageShape still exists at
    // this point in each way of opening, so it is kept on the page too.
    LayoutPage();
    ImageCount = 0;
    switch (values_.opening) {
        case PrintOpening::AllImages:
            // Deleting it also takes it out of the sheet's children, so tiling does not give it a
            // cell, and the guarded pointer becomes null.
            delete ImageShape;
            for (const PageSource& source : imageWindows()) AddPageImage(source.buffer);
            TileImages();
            break;
        case PrintOpening::CommandLine:
            delete ImageShape;
            for (const QString& file : values_.files) {
                // Each file gets a buffer of its own instead of one shared with an image window.
                // Auto-close therefore goes back on, after bindImage inside AddPageImage has
                // turned it off.
                TOrvexV* control = AddPageImage(IM_GetUniqueBuf());
                control->setAutoCloseBuf(true);
                control->setFilename(file);
                // AddPageImage took the name before the file was set, so it is given again.
                control->setAccessibleName(file);
            }
            // Hiding Remove also disarms it: Remove1Click returns at once when its action is not
            // visible.
            Insert1->menuAction()->setVisible(false);
            Remove1->setVisible(false);
            TileImages();
            break;
        case PrintOpening::CurrentImage:
            ImageShape->setBuffer(values_.currentBuffer);
            ImageShape->setAccessibleName(ImageShape->Filename());
            // Counted by hand, because this image did not come through AddPageImage.
            ImageCount = 1;
            IM_SetPalWindow(ImageShape, this);
            break;
    }
    // Covers an opening that brought no images, with no image windows or an empty file list; Print
    // then stays off until one is inserted.
    setPrintEnabled(ImageCount > 0);
    buildInsertMenu();
}

QList<PageSource> TPrintForm::imageWindows() const {
    // Calling an empty std::function would throw, so a missing link counts as no open windows.
    return link_.imageWindows ? link_.imageWindows() : QList<PageSource>();
}

void TPrintForm::buildInsertMenu() {
    QList<QAction*> items;
    // The windows are read once, while the dialog is being made. The action carries the buffer
    // number as its data, and InsertImageClick reads it from there; choosing the same entry twice
    // puts two controls on one buffer.
    for (const PageSource& source : imageWindows()) {
        auto* a = new QAction(source.fileName, Insert1);
        a->setData(source.buffer);
        connect(a, &QAction::triggered, this, [this, a] { InsertImageClick(a); });
        items.append(a);
    }
    Insert1->setEnabled(!items.isEmpty());
    // When the columns cannot hold every image on the screen, the last place lists them all.
    new oxplatform::ColumnMenu(Insert1, items,
                               {QStringLiteral("&More Images..."), QStringLiteral("MoreImages"),
                                QStringLiteral("Select Image"), 0, [this](QWidget* list) {
                                    oxprefs::ApplyDisplayStyle(list, values_.style);
                                }});
}

void TPrintForm::bindImage(TOrvexV* control) {
    // Must run before the control receives its buffer, an order both FormCreate and AddPageImage
    // keep.
    control->setAutoBufID(false);
    control->setAutoCloseBuf(false);
    // Realized now, on no buffer, so that the buffer it is given afterwards is shown as it is
    // rather than defined afresh.
    control->HandleNeeded();
    whiteBackground(control);
    // Lets both Tab and a click give the image focus, and gaining focus selects it through
    // OnEnter.
    control->setFocusPolicy(Qt::StrongFocus);
    control->OnEnter = [this](QObject* sender) { ImageShapeEnter(static_cast<TOrvexV*>(sender)); };
    control->OnMouseDown = [this](QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers,
                                  int x, int y) {
        ImageShapeMouseDown(static_cast<TOrvexV*>(sender), button, x, y);
    };
    control->OnMouseMove = [this](QObject* sender, Qt::MouseButtons buttons, Qt::KeyboardModifiers,
                                  int x, int y) {
        ImageShapeMouseMove(static_cast<TOrvexV*>(sender), buttons, x, y);
    };
    control->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers shift) {
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
            key == Qt::Key_Down) {
            // Moves the selected image, whichever control sent the key. The key is passed by
            // reference and set to 0 once used; other keys are left as they came.
            moveSelectedByKey(key, shift);
            key = 0;
        }
    };
    applyChoices(control);
}

TOrvexV* TPrintForm::AddPageImage(int buffer) {
    auto* control = new TOrvexV(ActualPage);
    control->move(0, 0);
    IM_SetPalWindow(control, this);
    bindImage(control);
    control->setBuffer(buffer);
    control->resize(kPageImageSize);
    control->setAccessibleName(control->Filename());
    // A child added to a window already on screen stays hidden until shown, which is the case for
    // images inserted from the menu.
    control->show();
    ++ImageCount;
    // Needed after Remove1Click has emptied the page and turned printing off.
    setPrintEnabled(true);
    return control;
}

void TPrintForm::InsertImageClick(QAction* item) {
    AddPageImage(item->data().toInt());
}

bool TPrintForm::landscape() const {
    // Asks the printer, not the radio buttons, which merely follow it.
    return values_.printer->pageLayout().orientation() == QPageLayout::Landscape;
}

PrinterSheet TPrintForm::sheet() const {
    if (link_.readSheet) return link_.readSheet(*values_.printer);
    return sheetOfLayout(values_.printer->pageLayout(), values_.printer->resolution());
}

void TPrintForm::LayoutPage() {
    const PageGeometry page = pageGeometry(sheet(), landscape());
    PreviewScale = page.previewScale;
    PrintOffset = page.printOffset;
    PhysicalSize = page.physicalSize;
    ActualPage->resize(page.sheet);
    PageShape->setGeometry(page.printable);
    // windowRect includes the sizing frame of the selected image, so the frame is held on the page
    // along with the image.
    for (TOrvexV* control : pageImages())
        setWindowRect(control, keepOnPage(windowRect(control), page.printable));
    Label11->resize(ActualPage->width(), Label11->height());
    const QRect sheetArea = ActualPage->geometry();
    // QRect's bottom is the last row inside, hence the + 1. A sheet 400 high at top 80 gives 480,
    // plus 5 makes 485; a sheet 200 high ends at 280, above the last legend label, and the label
    // decides instead.
    const int clientHeight =
        std::max(sheetArea.bottom() + 1, Label3->geometry().bottom() + 1) + kMinimizedMargin;
    const int clientWidth = sheetArea.right() + 1 + kMinimizedMargin;
    const int menuHeight = MainMenu1->sizeHint().height();
    MainMenu1->setGeometry(0, 0, clientWidth, menuHeight);
    client_->setGeometry(0, menuHeight, clientWidth, clientHeight);
    // Fixes the size against the user as well, so the window changes size only when the page is
    // laid out again.
    setFixedSize(clientWidth, menuHeight + clientHeight);
}

void TPrintForm::showPrinter() {
    const QPrinter& printer = *values_.printer;
    QString name = printer.printerName();
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // The folder is dropped: "/tmp/out.pdf" shows as "PDF file out.pdf", and an unset name as
        // "PDF file".
        const QString file = QFileInfo(printer.outputFileName()).fileName();
        name = file.isEmpty() ? QString("PDF file") : "PDF file " + file;
    }
    CurrentPrinterlabel->setText(name);
    CurrentPrinterlabel->adjustSize();
}

void TPrintForm::applyChoices(TOrvexV* control) const {
    // Sets all three groups from the lists' present state, so a new image and a changed list can
    // use the same call.
    control->setAlignH(oxim::TIM_ALignH(chosen(kHAlignChoices, HAlign).setting));
    control->setAlignV(oxim::TIM_AlignV(chosen(kVAlignChoices, VAlign).setting));
    control->setScaling(oxim::TViewAttributes(chosen(kScalingChoices, Scaling).setting));
}

void TPrintForm::HAlignChange() {
    // Clears the group's old bit before setting the new one. With right, top and stretch the flags
    // are 8 + 1 + 16 = 25; choosing left leaves 17 and adds 4, giving 21.
    PaintFlags = (PaintFlags & ~kHAlignBits) | chosen(kHAlignChoices, HAlign).bit;
    for (TOrvexV* control : pageImages()) applyChoices(control);
}

void TPrintForm::VAlignChange() {
    PaintFlags = (PaintFlags & ~kVAlignBits) | chosen(kVAlignChoices, VAlign).bit;
    for (TOrvexV* control : pageImages()) applyChoices(control);
}

void TPrintForm::ScalingChange() {
    PaintFlags = (PaintFlags & ~kScalingBits) | chosen(kScalingChoices, Scaling).bit;
    for (TOrvexV* control : pageImages()) applyChoices(control);
}

void TPrintForm::setSelectionCommandsEnabled(bool enabled) {
    // Holds the commands that act on the selected image. Reduce All and Tile work on the whole
    // page and stay out of it.
    for (QAction* a :
         {ReducetoFit, ExpandtoFullPage1, ExpandtoPrintableArea1, CenteronPage1, Remove1})
        a->setEnabled(enabled);
}

void TPrintForm::setPrintEnabled(bool enabled) {
    PrintNowBtn->setEnabled(enabled);
    // The menu's Print prints what the button would; an empty page is not worth a sheet.
    Print1->setEnabled(enabled);
}

// --- Printer and orientation -----------------------------------------------------------------

void TPrintForm::PrintStyleClick() {
    // The printer is changed first, because LayoutPage takes both orientation and sheet from it.
    values_.printer->setPageOrientation(LandscapeButton->isChecked() ? QPageLayout::Landscape
                                                                     : QPageLayout::Portrait);
    LayoutPage();
    showPrinter();
}

void TPrintForm::PrinterSetupClick() {
    QPrintDialog dialog(values_.printer, this);
    oxplatform::runModal(&dialog);
    // Runs whatever the dialog's outcome; after a cancel it reads the printer's state again just
    // the same.
    printerChanged();
}

void TPrintForm::printerChanged() {
    (landscape() ? LandscapeButton : PortraitButton)->setChecked(true);
    showPrinter();
    LayoutPage();
}

// --- Minimizing and closing ------------------------------------------------------------------

void TPrintForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Minimizing and restoring arrive as window state changes, and the base class has handled the
    // event by then.
    if (event->type() == QEvent::WindowStateChange) FormResize();
}

void TPrintForm::FormResize() {
    // Any state other than minimized asks for the frame to be shown, so the link may be told true
    // when it is shown already.
    if (link_.showFrame) link_.showFrame(!isMinimized());
}

void TPrintForm::done(int result) {
    // Accepting, rejecting and closing a visible dialog all arrive here. The base class hides the
    // dialog before FormClose can end the program.
    QDialog::done(result);
    FormClose();
}

void TPrintForm::FormClose() {
    // done can be called more than once; the flag keeps endProgram to a single call.
    if (closed_) return;
    closed_ = true;
    if (values_.opening == PrintOpening::CommandLine && link_.endProgram) link_.endProgram();
}

}  // namespace oxprint
