// The frame's Options commands "P&references ..." and "&Display ...": the settings the
// preferences dialog edits, mapped to and from it, and the previews that take the defaults
// when it closes.
#include "app/program.h"
#include "app/settings.h"
#include "app/toxview.h"
#include "imaging/control/orvexv.h"
#include "platform/message_seam.h"
#include "prefs/display_pref.h"
#include "prefs/pref_form.h"

namespace oxapp {

namespace {

oxprefs::PrefDefaults storedDefaults(const Settings& s) {
    return {s.Scaling, s.AlignH, s.AlignV, s.DefaultAttributes, s.SuspendMask};
}

void keepDefaults(Settings& s, const oxprefs::PrefDefaults& defaults) {
    s.Scaling = defaults.scale;
    s.AlignH = defaults.alignH;
    s.AlignV = defaults.alignV;
    s.DefaultAttributes = defaults.attributes;
    s.SuspendMask = defaults.suspendMask;
}

// The browse windows show their preview in the control named OrvexV1.
void giveDefaultsToPreview(QWidget* window, const oxviewer::ViewDefaults& defaults) {
    if (auto* preview = window ? window->findChild<oxim::TOrvexV*>("OrvexV1") : nullptr)
        oxviewer::giveViewDefaults(*preview, defaults);
}

}  // namespace

oxviewer::ViewDefaults TOXView::Preferences1Click() {
    oxprefs::PrefDefaults defaults = storedDefaults(program_.settings);
    oxprefs::TPrefForm::Hooks hooks;
    // Image windows that open while the dialog is up (a hand-off) take the changes already.
    hooks.changed = [this](const oxprefs::PrefDefaults& changed) {
        keepDefaults(program_.settings, changed);
    };
    hooks.closing = [this](const oxprefs::PrefDefaults&) {
        giveDefaultsToPreview(OpenImageDialog, viewDefaults(program_.settings));
    };
    oxprefs::TPrefForm form(defaults, program_.style, this, std::move(hooks));
    oxplatform::runModal(&form);
    return viewDefaults(program_.settings);
}

void TOXView::Display1Click() {
    oxprefs::TDisplayPref dialog(program_.style, this);
    oxplatform::runModal(&dialog);
}

}  // namespace oxapp
