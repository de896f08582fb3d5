// TDemo1GetInfo, the zoom percentage dialog of the Zoom menu: the user types a percentage
// (a trailing "%" allowed), and OK or Enter zooms the current image window to it; Esc and
// Cancel close it without change. The frame creates it, runs it modally (oxplatform::runModal)
// and frees it. UI thread only.
#pragma once

#include <QDialog>
#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace oxprefs {
struct DisplayStyle;
}

namespace oxapp {

class TDemo1GetInfo : public QDialog {
    Q_OBJECT
  public:
    // Called with the chosen scale code (0 shrink to fit, 1..5000 percent); the frame's
    // SetZoom, which refreshes its menus.
    using ZoomSetter = std::function<void(int scale)>;

    // `currentScale` is the current image window's Scale (anything not above 0 when there is
    // none). `setZoom` is empty when there is no current image window: a valid percentage then
    // only closes the dialog. The dialog is styled with `style` and centres itself on the
    // screen whatever `parent` is.
    TDemo1GetInfo(int currentScale, ZoomSetter setZoom, const oxprefs::DisplayStyle& style,
                  QWidget* parent = nullptr);

    // Checks Edit1 and zooms to it; false, after telling the user, when the text is no
    // percentage. The dialog stays open either way.
    bool ApplyZoomPercent();

    QFrame* Panel1;
    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* OKButton;
    QPushButton* Cancelbutton;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildPanel();
    void buildButtons();
    void FormCreate(int currentScale, const oxprefs::DisplayStyle& style);
    void fitToFonts();
    bool Edit1KeyDown(int key);
    bool Edit1KeyPress(int key);
    void OKButtonClick();
    void CancelbuttonClick();
    void applyOrSelect();

    ZoomSetter setZoom_;
};

}  // namespace oxapp
