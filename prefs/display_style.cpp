#include "display_style.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace oxprefs {

namespace {

// Far beyond any screen, and small enough that no conversion of a height or size overflows.
constexpr int kLargestHeight = 10000;

// a * b / c, rounded half away from zero, as font units convert on Windows.
int mulDiv(int a, int b, int c) {
    return c == 0 ? 0 : int(std::lround(double(a) * b / c));
}

// Which system colour comes from which place of the palette, by system colour index.
constexpr std::optional<SystemColorRole> kSystemColors[] = {
    SystemColorRole{QPalette::Active, QPalette::Button},             // 0 scroll bar
    SystemColorRole{QPalette::Active, QPalette::Dark},               // 1 desktop
    SystemColorRole{QPalette::Active, QPalette::Highlight},          // 2 active caption
    SystemColorRole{QPalette::Inactive, QPalette::Highlight},        // 3 inactive caption
    SystemColorRole{QPalette::Active, QPalette::Window},             // 4 menu
    SystemColorRole{QPalette::Active, QPalette::Base},               // 5 window
    SystemColorRole{QPalette::Active, QPalette::Shadow},             // 6 window frame
    SystemColorRole{QPalette::Active, QPalette::WindowText},         // 7 menu text
    SystemColorRole{QPalette::Active, QPalette::Text},               // 8 window text
    SystemColorRole{QPalette::Active, QPalette::HighlightedText},    // 9 caption text
    SystemColorRole{QPalette::Active, QPalette::Window},             // 10 active border
    SystemColorRole{QPalette::Inactive, QPalette::Window},           // 11 inactive border
    SystemColorRole{QPalette::Active, QPalette::Dark},               // 12 application workspace
    SystemColorRole{QPalette::Active, QPalette::Highlight},          // 13 highlight
    SystemColorRole{QPalette::Active, QPalette::HighlightedText},    // 14 highlighted text
    SystemColorRole{QPalette::Active, QPalette::Button},             // 15 button face
    SystemColorRole{QPalette::Active, QPalette::Dark},               // 16 button shadow
    SystemColorRole{QPalette::Disabled, QPalette::Text},             // 17 grey text
    SystemColorRole{QPalette::Active, QPalette::ButtonText},         // 18 button text
    SystemColorRole{QPalette::Inactive, QPalette::HighlightedText},  // 19 inactive caption text
    SystemColorRole{QPalette::Active, QPalette::Light},              // 20 button highlight
    SystemColorRole{QPalette::Active, QPalette::Shadow},             // 21 3-D dark shadow
    SystemColorRole{QPalette::Active, QPalette::Midlight},           // 22 3-D light
    SystemColorRole{QPalette::Active, QPalette::ToolTipText},        // 23 info text
    SystemColorRole{QPalette::Active, QPalette::ToolTipBase},        // 24 info background
    std::nullopt,                                                    // 25 (none)
    SystemColorRole{QPalette::Active, QPalette::Link},               // 26 hot-tracked item
    SystemColorRole{QPalette::Active, QPalette::Highlight},          // 27 active caption gradient
    SystemColorRole{QPalette::Inactive, QPalette::Highlight},        // 28 inactive caption gradient
    SystemColorRole{QPalette::Active, QPalette::Highlight},          // 29 menu highlight
    SystemColorRole{QPalette::Active, QPalette::Window},             // 30 menu bar
};

enum class Kind {
    None,
    Label,
    Button,
    List,
    FileList,
    DirectoryList,
    Edit,
    Combo,
    FilterCombo,
    DriveCombo
};

// How a kind is styled: its slot, the palette role of its text, and the role its background
// is painted with (NoRole: the slot's colour is not used).
struct KindStyle {
    Kind kind;
    int slot;
    QPalette::ColorRole text;
    QPalette::ColorRole background;
};

constexpr KindStyle kKindStyles[] = {
    {Kind::Label, kLabelsSlot, QPalette::WindowText, QPalette::NoRole},
    {Kind::Button, kButtonsSlot, QPalette::ButtonText, QPalette::Button},
    {Kind::List, kListBoxesSlot, QPalette::Text, QPalette::Base},
    {Kind::FileList, kFileListsSlot, QPalette::Text, QPalette::Base},
    {Kind::DirectoryList, kDirectoryListsSlot, QPalette::Text, QPalette::Base},
    {Kind::Edit, kEditBoxesSlot, QPalette::Text, QPalette::Base},
    {Kind::Combo, kComboBoxesSlot, QPalette::Text, QPalette::Base},
    {Kind::FilterCombo, kComboBoxesSlot, QPalette::Text, QPalette::Base},
    {Kind::DriveCombo, kEditBoxesSlot, QPalette::Text, QPalette::Base},
};

// Kinds that widgets of our own declare; they come before the class, so that a file list
// built on a list widget is never taken for a plain list.
struct DeclaredKind {
    const char* name;
    Kind kind;
};

constexpr DeclaredKind kDeclaredKinds[] = {
    {"FileList", Kind::FileList},
    {"DirectoryList", Kind::DirectoryList},
    {"DriveCombo", Kind::DriveCombo},
    {"FilterCombo", Kind::FilterCombo},
};

Kind kindOf(const QWidget* w) {
    const QVariant declared = w->property("oxKind");
    if (declared.isValid()) {
        const QString name = declared.toString();
        for (const DeclaredKind& row : kDeclaredKinds)
            if (name == QLatin1String(row.name)) return row.kind;
    }
    if (qobject_cast<const QLabel*>(w)) return Kind::Label;
    if (qobject_cast<const QPushButton*>(w)) return Kind::Button;
    if (auto* tool = qobject_cast<const QToolButton*>(w); tool && !tool->icon().isNull())
        return Kind::Button;
    if (qobject_cast<const QListView*>(w)) return Kind::List;
    if (qobject_cast<const QLineEdit*>(w)) return Kind::Edit;
    if (qobject_cast<const QComboBox*>(w)) return Kind::Combo;
    return Kind::None;
}

const KindStyle* styleOf(Kind kind) {
    for (const KindStyle& style : kKindStyles)
        if (style.kind == kind) return &style;
    return nullptr;
}

// Widgets of these classes paint their background role themselves; any other widget needs
// the background filled for the colour to show.
bool paintsOwnBackground(const QWidget* w) {
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractButton*>(w);
}

// Disabled text keeps the palette's own colour, so that disabled controls still look so.
void setTextColor(QPalette& palette, QPalette::ColorRole role, const QColor& color) {
    palette.setColor(QPalette::Active, role, color);
    palette.setColor(QPalette::Inactive, role, color);
}

void applyFontAndColors(QWidget* w, const KindStyle& kind, const DisplayStyle& style) {
    const StyleFont& font = style.DisplayFonts[kind.slot];
    w->setFont(font.font);
    QPalette palette = w->palette();
    const QColor text = colorFromValue(font.color);
    setTextColor(palette, kind.text, text);
    if (kind.background != QPalette::NoRole) {
        const QColor background = colorFromValue(style.DisplayColors[kind.slot]);
        palette.setColor(kind.background, background);
        // A combo box without an edit field paints its face as a button does.
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && !combo->isEditable()) {
            palette.setColor(QPalette::Button, background);
            setTextColor(palette, QPalette::ButtonText, text);
        }
        if (!paintsOwnBackground(w)) {
            w->setBackgroundRole(kind.background);
            w->setAutoFillBackground(true);
        }
    }
    w->setPalette(palette);
}

// "~" in a caption stands for a line break.
void breakLabelLines(QLabel* label) {
    const QString text = label->text();
    if (!text.contains(u'~')) return;
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    label->setText(
        QString(text).replace(u'~', rich ? QStringLiteral("<br>") : QStringLiteral("\n")));
}

void styleLabel(QLabel* label, const KindStyle& kind, const DisplayStyle& style) {
    applyFontAndColors(label, kind, style);
    breakLabelLines(label);
    const QVariant autoSize = label->property("autoSize");
    if (!autoSize.isValid() || autoSize.toBool())
        label->adjustSize();
    else
        label->setWordWrap(true);
}

void styleControl(QWidget* w, Kind kind, const DisplayStyle& style) {
    const KindStyle* kindStyle = styleOf(kind);
    if (!kindStyle) return;
    if (kind == Kind::Label)
        styleLabel(static_cast<QLabel*>(w), *kindStyle, style);
    else
        applyFontAndColors(w, *kindStyle, style);
}

// Windows of their own keep the style they were created with.
bool isOwnWindow(const QWidget* w) {
    return w->isWindow() || qobject_cast<const QMdiSubWindow*>(w);
}

}  // namespace

int screenPixelsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

int StyleFont::height() const {
    if (font.pixelSize() > 0) return -font.pixelSize();
    return -mulDiv(qRound(font.pointSizeF() * 100), screenPixelsPerInch(), 7200);
}

void StyleFont::setHeight(int value) {
    value = std::clamp(value, -kLargestHeight, kLargestHeight);
    if (value < 0) {
        font.setPixelSize(-value);
    } else if (value == 0) {
        const QFont standard = QApplication::font();
        if (standard.pixelSize() > 0)
            font.setPixelSize(standard.pixelSize());
        else
            font.setPointSizeF(standard.pointSizeF());
    } else {
        // A cell height holds the leading too: scale the character height by the cell the
        // face gives at that size.
        font.setPixelSize(value);
        const int cell = QFontMetrics(font).height();
        if (cell > 0) font.setPixelSize(std::max(1, mulDiv(value, value, cell)));
    }
}

int StyleFont::size() const {
    if (font.pixelSize() <= 0) return qRound(font.pointSizeF());
    return -mulDiv(height(), 72, screenPixelsPerInch());
}

void StyleFont::setSize(int points) {
    points = std::clamp(points, -kLargestHeight, kLargestHeight);
    if (points > 0)
        font.setPointSize(points);
    else
        setHeight(-mulDiv(points, screenPixelsPerInch(), 72));
}

void StyleFont::setPitch(int value) {
    pitch = value;
    font.setFixedPitch(value == 2);
}

DisplayStyle CreateDisplayStyle() {
    DisplayStyle style;
    for (StyleFont& font : style.DisplayFonts)
        font = StyleFont{QApplication::font(), kWindowTextColor, 0};
    style.DisplayColors.fill(kWindowColor);
    style.DisplayColors[kButtonsSlot] = kButtonFaceColor;
    return style;
}

void ApplyDisplayStyle(QWidget* window, const DisplayStyle& style) {
    if (!window) return;
    for (QObject* child : window->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || isOwnWindow(w)) continue;
        const Kind kind = kindOf(w);
        // Controls of a styled kind are single controls to the user; their inner parts (a
        // combo box's edit field, a list's viewport) take the style from them.
        if (kind == Kind::None)
            ApplyDisplayStyle(w, style);
        else
            styleControl(w, kind, style);
    }
}

std::optional<SystemColorRole> systemColorRole(int index) {
    if (index < 0 || index >= int(std::size(kSystemColors))) return std::nullopt;
    return kSystemColors[index];
}

QColor colorFromValue(quint32 value) {
    if (value & kSystemColor) {
        const auto place = systemColorRole(int(value & 0xFF));
        if (!place) return QColor(Qt::black);
        return QApplication::palette().color(place->group, place->role);
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

quint32 colorValue(const QColor& color) {
    const QColor rgb = color.toRgb();
    return quint32(rgb.red()) | quint32(rgb.green()) << 8 | quint32(rgb.blue()) << 16;
}

}  // namespace oxprefs
