// The frame's Options commands "P&references ..." and "&Display ...": the settings the
// preferences dialog edits, mapped to and from it, and the previews that take the defaults
// when it closes.
#include "app/program_state.h"
#include "app/settings.h"
#include "app/toxview.h"
#include "imaging/view/orvexv.h"
#include "platform/message_seam.h"
#include "prefs/display_pref.h"
#include "prefs/pref_form.h"

namespace oxapp {

namespace {

oxprefs::PrefDefaults storedDefaults() {
    const Settings& s = settings();
    return {s.Scaling, s.AlignH, s.AlignV, s.DefaultAttributes, s.SuspendMask};
}

void keepDefaults(const oxprefs::PrefDefaults& defaults) {
    Settings& s = settings();
    s.Scaling = defaults.scale;
    s.AlignH = defaults.alignH;
    s.AlignV = defaults.alignV;
    s.DefaultAttributes = defaults.attributes;
    s.SuspendMask = defaults.suspendMask;
}

// The browse windows show their preview in the control named OrvexV1.
void giveDefaultsToPreview(QWidget* window, const oxprefs::PrefDefaults& defaults) {
    auto* preview = window ? window->findChild<oxim::TOrvexV*>("OrvexV1") : nullptr;
    if (!preview) return;
    preview->setScale(defaults.scale);
    preview->setAlignH(defaults.alignH);
    preview->setAlignV(defaults.alignV);
    preview->setAttributes(defaults.attributes);
}

}  // namespace

oxprefs::PrefDefaults TOXView::Preferences1Click() {
    oxprefs::PrefDefaults defaults = storedDefaults();
    oxprefs::TPrefForm::Hooks hooks;
    // Image windows that open while the dialog is up (a hand-off) take the changes already.
    hooks.changed = keepDefaults;
    hooks.closing = [](const oxprefs::PrefDefaults& left) {
        giveDefaultsToPreview(OpenImageDialog, left);
        giveDefaultsToPreview(SlideShowBuilder, left);
    };
    oxprefs::TPrefForm form(defaults, this, std::move(hooks));
    oxplatform::runModal(&form);
    return defaults;
}

void TOXView::Display1Click() {
    oxprefs::TDisplayPref dialog(this);
    oxplatform::runModal(&dialog);
}

}  // namespace oxapp
