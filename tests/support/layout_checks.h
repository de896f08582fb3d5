// Whether a window shows its texts whole: every visible label, button, field, list and combo
// box in it is as large as its text needs (a label that shortens its text, as path labels do,
// needs only its minimum), lies inside the window, and overlaps no other control.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QWidget>
#include <ostream>
#include <string>
#include <vector>

#include "prefs/display_style.h"

namespace oxtest {

inline std::string describe(const QWidget* w) {
    const QString name =
        w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
    return (text.isEmpty() ? name : name + " \"" + text + "\"").toStdString();
}

// Controls the user reads or uses as one piece; their inner parts (a combo box's field, a
// list's viewport and bars) belong to them.
inline bool isControl(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QScrollBar*>(w);
}

inline void collectControls(QWidget* parent, std::vector<QWidget*>& out) {
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow() || !w->isVisible()) continue;
        if (isControl(w))
            out.push_back(w);
        else
            collectControls(w, out);
    }
}

// The size a control needs to show its text whole.
inline QSize neededSize(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty()) return {0, 0};
        if (label->wordWrap())
            return {0, label->heightForWidth(label->contentsRect().width()) + label->height() -
                           label->contentsRect().height()};
        return label->minimumSizeHint();
    }
    if (qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QScrollBar*>(w))
        return {0, 0};
    return w->minimumSizeHint();
}

inline void expectTextsShowWhole(QWidget* window) {
    std::vector<QWidget*> controls;
    collectControls(window, controls);
    ASSERT_FALSE(controls.empty());
    std::vector<QRect> places;
    for (QWidget* w : controls) {
        SCOPED_TRACE(describe(w));
        const QSize needed = neededSize(w);
        EXPECT_GE(w->width(), needed.width()) << "its text is cut at the side";
        EXPECT_GE(w->height(), needed.height()) << "its text is cut above or below";
        const QRect place(w->mapTo(window, QPoint(0, 0)), w->size());
        EXPECT_TRUE(window->rect().contains(place)) << "it runs out of the window";
        places.push_back(place);
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(places[i].intersects(places[j]))
                << describe(controls[i]) << " overlaps " << describe(controls[j]);
}

// The display styles a window is checked at: the default fonts, a 14-point label font, and
// 14 points for every kind of control.
struct FontCase {
    const char* name;
    bool largeLabels;
    bool largeEverything;
};
inline constexpr FontCase kFontCases[] = {
    {"default_fonts", false, false},
    {"large_label_font", true, false},
    {"large_fonts_everywhere", true, true},
};

// The display style for `c`: the tables the frame starts with, the fonts of `c` made larger.
inline oxprefs::DisplayStyle displayStyleFor(const FontCase& c) {
    oxprefs::DisplayStyle style = oxprefs::CreateDisplayStyle();
    for (int slot = 0; slot < oxprefs::kStyleSlots; ++slot)
        if (c.largeEverything || (c.largeLabels && slot == oxprefs::kLabelsSlot))
            style.DisplayFonts[slot].setSize(14);
    return style;
}

inline void PrintTo(const FontCase& c, std::ostream* out) {
    *out << c.name;
}

inline std::string fontCaseName(const ::testing::TestParamInfo<FontCase>& info) {
    return info.param.name;
}

}  // namespace oxtest
