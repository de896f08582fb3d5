// TPrintForm, the print layout window "Orvex' Print Page Setup": the printer's sheet at a
// reduced scale with its printable area, and on it one or more images that the user moves,
// sizes, aligns, fits and tiles; "Print" paints every image through IM_PaintDC at its place on
// the preview multiplied by the preview scale. Run modally and freed when it returns; nothing
// of the layout is kept.
//
// The window is handed what it needs when it is made: a link to the frame (the image windows'
// buffers and names, showing and hiding the frame, ending the program) and its values (how it
// was opened, the files or the buffer it starts with, the program's printer object).
#pragma once

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "prefs/display_style.h"
#include "print/page_geometry.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPrinter;
class QPushButton;
class QRadioButton;

namespace oxim {
class TOrvexV;
}

namespace oxprint {

class SizingFrame;

// An open image window as the print layout sees it.
struct PageSource {
    int buffer = -1;
    QString fileName;
};

struct PrintFrameLink {
    // The open image windows, in the frame's window order.
    std::function<QList<PageSource>()> imageWindows;
    // Hides the main frame (false) while the window is minimized, and shows it again.
    std::function<void(bool shown)> showFrame;
    // Ends the program: closing the window does so in print mode.
    std::function<void()> endProgram;
    // True while the system has a printer; without one, pages go to a PDF file.
    std::function<bool()> printersInstalled;
    // The sheet as the printer's driver reports it; none: from the printer's page layout.
    std::function<PrinterSheet(const QPrinter& printer)> readSheet;
};

// How the window was opened, which decides the images it starts with.
enum class PrintOpening {
    CurrentImage,  // "&Print Image": the current image window's image
    AllImages,     // "Print All &Images": every open image window's image, tiled
    CommandLine,   // "/P": the files named, each loaded afresh, tiled; closing ends the program
};

struct PrintFormValues {
    PrintOpening opening = PrintOpening::CurrentImage;
    int currentBuffer = -1;       // CurrentImage: the current image window's buffer
    QStringList files;            // CommandLine: the names, absolute, of existing files
    QPrinter* printer = nullptr;  // the program's printer object; the window changes it
    oxprefs::DisplayStyle style;  // the program's
};

class TPrintForm : public QDialog {
    Q_OBJECT
  public:
    TPrintForm(PrintFrameLink link, PrintFormValues values, QWidget* parent = nullptr);

    // Components, named as the window names them; the window owns them.
    QMenuBar* MainMenu1;
    QLabel* Label1;
    QLabel* CurrentPrinterlabel;
    QPushButton* PrintNowBtn;
    QPushButton* PrinterSetup;
    QGroupBox* PrintStyle;
    QRadioButton* LandscapeButton;
    QRadioButton* PortraitButton;
    QPushButton* Button1;
    QLabel* Label4;
    QComboBox* HAlign;
    QLabel* Label5;
    QComboBox* VAlign;
    QLabel* Label6;
    QComboBox* Scaling;
    QFrame* Shape1;
    QLabel* Label2;
    QFrame* Shape2;
    QLabel* Label3;
    QLabel* Label11;
    QWidget* ActualPage;
    QWidget* PageShape;
    // The image the window starts with when it is opened for the current image; freed when it
    // is opened any other way.
    QPointer<oxim::TOrvexV> ImageShape;

    QMenu* File1;
    QMenu* Insert1;
    QAction* Remove1;
    QAction* Print1;
    QAction* Exit1;
    QMenu* Adjust1;
    QAction* ReducetoFit;
    QAction* ReduceAllToFit1;
    QAction* ExpandtoFullPage1;
    QAction* ExpandtoPrintableArea1;
    QAction* CenteronPage1;
    QAction* TileImages1;

    // State of the window.
    int PreviewScale = 1;
    QPoint PrintOffset;
    QSize PhysicalSize;
    unsigned PaintFlags = 0;
    QPointer<oxim::TOrvexV> SelectedImage;
    int ImageCount = 0;
    int FrameX = 0, FrameY = 0;
    QPoint DragAnchor;
    bool DragFirstMove = true;

    void LayoutPage();
    oxim::TOrvexV* AddPageImage(int buffer);
    void TileImages();
    void ReduceToImage(oxim::TOrvexV* control);
    void InsertImageClick(QAction* item);

    // The images on the page, bottom of the stacking order first (the printing order).
    QList<oxim::TOrvexV*> pageImages() const;
    // An image's window on the page: the image and, while it is selected, its sizing frame.
    QRect windowRect(const oxim::TOrvexV* control) const;

    void PrintNowBtnClick();
    void PrinterSetupClick();
    void PrintStyleClick();
    void HAlignChange();
    void VAlignChange();
    void ScalingChange();
    void Remove1Click();
    void ReducetoFitClick();
    void ReduceAllToFit1Click();
    void ExpandtoFullPage1Click();
    void ExpandtoPrintableArea1Click();
    void CenteronPage1Click();
    void TileImages1Click();

    void ImageShapeEnter(oxim::TOrvexV* control);
    void ImageShapeExit();
    void ImageShapeMouseDown(oxim::TOrvexV* control, Qt::MouseButton button, int x, int y);
    void ImageShapeMouseMove(oxim::TOrvexV* control, Qt::MouseButtons buttons, int x, int y);

  protected:
    void changeEvent(QEvent* event) override;
    void done(int result) override;

  private:
    void buildComponents();
    void buildMenus();
    void FormCreate();
    void FormResize();
    void FormClose();
    void bindImage(oxim::TOrvexV* control);
    void setWindowRect(oxim::TOrvexV* control, const QRect& rect);
    void applyChoices(oxim::TOrvexV* control) const;
    QList<PageSource> imageWindows() const;
    void buildInsertMenu();
    void setSelectionCommandsEnabled(bool enabled);
    void setPrintEnabled(bool enabled);
    void showPrinter();
    // After the print dialog: the orientation, the printer's name and the sheet as it is now.
    void printerChanged();
    void expandTo(const QRect& rect);
    void moveSelectedByKey(int key, Qt::KeyboardModifiers shift);
    PrinterSheet sheet() const;
    bool landscape() const;

    // Printing (print_form_printing.cpp).
    bool choosePdfFile();
    void printPage();

    PrintFrameLink link_;
    PrintFormValues values_;
    QWidget* client_ = nullptr;
    QButtonGroup* orientationGroup_ = nullptr;
    SizingFrame* sizingFrame_ = nullptr;
    bool closed_ = false;
};

}  // namespace oxprint
