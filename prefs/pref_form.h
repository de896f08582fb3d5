// TPrefForm, the preferences dialog: the default scaling, alignment and view options that new
// image windows and previews take, and the suspend mask that tells the engine which pending
// input pauses decoding. Every change is made to the defaults at once and reported; there is
// no cancel. The frame creates it, runs it modally (oxplatform::runModal) and frees it; it
// maps its settings to and from PrefDefaults. UI thread only.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

#include "control/orvexv.h"
#include "prefs/display_style.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace oxprefs {

// The viewing defaults the dialog edits.
struct PrefDefaults {
    int scale = 0;  // scale code: 0 shrink, -1 grow, -2 stretch to fit, -3 sides, -4 height
    oxim::TIM_ALignH alignH = oxim::IM_ALIGNH_CENTER;
    oxim::TIM_AlignV alignV = oxim::IM_ALIGNV_CENTER;
    oxim::TAttributesSet attributes = 0;  // 1 scroll bars, 2 progressive, 4 anti-aliasing,
                                          // 8 fast dithering, 16 dithering on
    int suspendMask = 0;  // 1 keys, 2 mouse moves, 4 mouse buttons, 8 posted messages,
                          // 16 timers, 32 paints, 64 sent messages

    bool operator==(const PrefDefaults&) const = default;
};

class TPrefForm : public QDialog {
    Q_OBJECT
  public:
    struct Hooks {
        // After each change of the defaults, with them as they now are.
        std::function<void(const PrefDefaults&)> changed;
        // When the dialog closes, however it closes, with the defaults it leaves.
        std::function<void(const PrefDefaults&)> closing;
    };

    // Edits `defaults`, which must outlive the dialog, and is styled with `displayStyle`.
    // `mainFrame` (may be null) is hidden while the dialog is minimized and shown again when it is
    // restored or closes; it is also the dialog's parent. Creation tells the engine the suspend
    // mask of `defaults`. The dialog centres itself on the screen.
    TPrefForm(PrefDefaults& defaults, const DisplayStyle& displayStyle, QWidget* mainFrame,
              Hooks hooks = {});

    QGroupBox* GroupBox2;  // "Default Alignment:"
    QLabel* Label1;
    QComboBox* ComboBox3;
    QLabel* Label2;
    QComboBox* ComboBox4;
    QGroupBox* GroupBox4;  // "Default Scaling:"
    QLabel* Label3;
    QComboBox* ScalingAttributes;
    QGroupBox* GroupBox1;  // "Default View Options:"
    QComboBox* Dither1;
    QCheckBox* ANTI_ALIAS;
    QCheckBox* VIEW_SCROLLBARS;
    QCheckBox* VIEW_PROGRESSIVE;
    QGroupBox* GroupBox3;  // "Suspend Decode/Display On:"
    QCheckBox* SUSPEND_KEY;
    QCheckBox* SUSPEND_MOUSE_MOVE;
    QCheckBox* SUSPEND_MOUSE_BUTTONS;
    QCheckBox* SUSPEND_TIMER;
    QCheckBox* SUSPEND_POSTMSG;
    QCheckBox* SUSPEND_SEND_MSG;
    QCheckBox* SUSPEND_PAINT;
    QPushButton* BitBtn1;

    // Raised while the dialog checks its suspend boxes at creation, so that their handlers
    // leave the mask and the engine alone then.
    bool PrefLoading = false;

    // The handlers, as the controls call them when the user changes them.
    void ScalingAttributesChange();
    void ComboBox3Change();
    void ComboBox4Change();
    void Dither1Change();
    // `box` is one of the three view option boxes; its attribute bit follows it.
    void ViewOptionClick(QCheckBox* box);
    // `box` is one of the suspend boxes; its bit follows it and the engine is told the mask.
    void SuspendClick(QCheckBox* box);

    void done(int result) override;

  protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void buildAlignment();
    void buildScaling();
    void buildViewOptions();
    void buildSuspend();
    void FormCreate(const DisplayStyle& displayStyle);
    void fitControlsToFonts();
    void FormResize();
    void FormClose();
    void reportChange();

    PrefDefaults& defaults_;
    QPointer<QWidget> mainFrame_;
    Hooks hooks_;
    bool frameHidden_ = false;
};

}  // namespace oxprefs
