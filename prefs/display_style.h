// The display style: a font and a background colour for each kind of control, in nine slots,
// and the routine that gives them to every control of a window. The Program holds the style the
// program runs with; every window is handed it and applies it when it is created; the settings
// store loads the tables at start-up and writes them at exit. Everything here runs on the
// user-interface thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <array>
#include <optional>

class QWidget;

namespace oxprefs {

inline constexpr int kStyleSlots = 9;

// Slots by what they style.
enum StyleSlot {
    kButtonsSlot = 0,
    kComboBoxesSlot = 1,
    kDirectoryListsSlot = 2,
    kEditBoxesSlot = 3,
    kFileListsSlot = 4,
    kLabelsSlot = 5,
    kListBoxesSlot = 6,
    kSlideShowSlot = 7,
};

// 32-bit colour values as the settings file keeps them: 0x00BBGGRR (red in the low byte), or
// kSystemColor plus a system colour index.
inline constexpr quint32 kSystemColor = 0x80000000u;
inline constexpr quint32 kButtonFaceColor = kSystemColor + 15;
inline constexpr quint32 kWindowColor = kSystemColor + 5;
inline constexpr quint32 kWindowTextColor = kSystemColor + 8;

// One font of the style. Heights follow the Windows rule: negative is the character height in
// pixels, positive the cell height (characters and internal leading), 0 the default height;
// sizes are points. Both convert at the screen's resolution, so the last one set wins; either is
// held to at most 10000.
struct StyleFont {
    QFont font;                        // face, styles and the size that height() reports
    quint32 color = kWindowTextColor;  // colour value of the text
    int pitch = 0;                     // 0 default, 1 variable, 2 fixed

    int height() const;
    void setHeight(int height);
    int size() const;
    void setSize(int points);
    void setPitch(int value);
};

// The two tables, by slot. Windows copy out of them and never keep references into them.
struct DisplayStyle {
    std::array<StyleFont, kStyleSlots> DisplayFonts;
    std::array<quint32, kStyleSlots> DisplayColors{};
};

// Both tables with their first values: every font the application's default font in the window
// text colour, slot 0's colour the button face and the others the window background.
DisplayStyle CreateDisplayStyle();

// Styles with `style` every control inside `window`, as deep as they are nested, in child order:
// labels, push buttons (tool buttons with an icon too), plain lists, file and directory lists, edit
// fields, combo boxes, filter and drive combo boxes. Widgets that declare their kind with the
// dynamic property "oxKind" ("FileList", "DirectoryList", "DriveCombo", "FilterCombo") are
// styled as that kind whatever their class. Windows of their own inside `window` (dialogs,
// image windows in the frame's client area) are left as they are.
void ApplyDisplayStyle(QWidget* window, const DisplayStyle& style);

// A system colour index and where the application's palette keeps that colour.
struct SystemColorRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};
std::optional<SystemColorRole> systemColorRole(int index);

// The colour a 32-bit value stands for; system colours come from the application's palette, and
// an index that names no system colour gives black.
QColor colorFromValue(quint32 value);
// The plain value (0x00BBGGRR) of `color`.
quint32 colorValue(const QColor& color);

// The screen resolution that font heights and sizes convert at (96 without a screen).
int screenPixelsPerInch();

}  // namespace oxprefs
