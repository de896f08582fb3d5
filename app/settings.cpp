#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "app/program_files.h"
#include "app/titles.h"
#include "platform/atomic_write.h"
#include "platform/message_seam.h"
#include "platform/profile_file.h"
#include "platform/small_file.h"
#include "prefs/display_style.h"

namespace oxapp {

namespace {

using oxplatform::ProfileFile;
using oxprefs::DisplayStyle;

const QString kSettingsFileName = QStringLiteral("OXView.ini");
const QString kSystemProfileName = QStringLiteral("Win.ini");
const QString kMissing = QStringLiteral("*");

enum class Kind { Text, Integer, Boolean };

// Every key is read into and written from the variables or the display style tables.
using Getter = std::function<int(const Settings&, const DisplayStyle&)>;
using Setter = std::function<void(Settings&, DisplayStyle&, int)>;
using TextGetter = std::function<QString(const Settings&, const DisplayStyle&)>;
using TextSetter = std::function<void(Settings&, DisplayStyle&, const QString&)>;

// One key of the settings file: how it is stored, its default, when ReadSettings reads it and
// the variable it feeds.
struct Key {
    QString name;
    Kind kind;
    // Integers and booleans: the value a missing key gives; none keeps the current value.
    std::optional<int> fallback = std::nullopt;
    // Position in ReadSettings' order; 0 for keys that are written only.
    int readStep = 0;
    TextGetter getText;
    TextSetter setText;
    Getter get;
    Setter set;
    // Keys that are written only: their value, or none to leave the key out.
    std::function<std::optional<int>(const FrameState&)> fromFrame;
};

Key text(QString name, int step, TextGetter get, TextSetter set) {
    return {.name = std::move(name),
            .kind = Kind::Text,
            .readStep = step,
            .getText = std::move(get),
            .setText = std::move(set)};
}

Key integer(QString name, std::optional<int> fallback, int step, Getter get, Setter set) {
    return {.name = std::move(name),
            .kind = Kind::Integer,
            .fallback = fallback,
            .readStep = step,
            .get = std::move(get),
            .set = std::move(set)};
}

Key boolean(QString name, bool fallback, int step, Getter get, Setter set) {
    return {.name = std::move(name),
            .kind = Kind::Boolean,
            .fallback = int(fallback),
            .readStep = step,
            .get = std::move(get),
            .set = std::move(set)};
}

Key writtenOnly(QString name, std::function<std::optional<int>(const FrameState&)> value) {
    return {.name = std::move(name),
            .kind = Kind::Integer,
            .readStep = 0,
            .fromFrame = std::move(value)};
}

// Accessors of the variables, for the table below.
template <typename T>
Getter getter(T Settings::*member) {
    return [member](const Settings& values, const DisplayStyle&) { return int(values.*member); };
}
template <typename T>
Setter setter(T Settings::*member) {
    return [member](Settings& values, DisplayStyle&, int value) { values.*member = T(value); };
}

// Getter and setter of the bits `mask` of an integer variable, as a boolean.
template <typename T>
Getter bitGetter(T Settings::*member, int mask) {
    return [member, mask](const Settings& values, const DisplayStyle&) {
        return (int(values.*member) & mask) ? 1 : 0;
    };
}
template <typename T>
Setter bitSetter(T Settings::*member, int mask) {
    return [member, mask](Settings& values, DisplayStyle&, int on) {
        const int bits = int(values.*member);
        values.*member = T(on ? bits | mask : bits & ~mask);
    };
}

constexpr int attributeBit(oxim::TAttributes attribute) {
    return 1 << attribute;
}

// The file stores 0 for left (top) and 1 for centre, the control the other way round; both
// directions share the control's codes.
static_assert(int(oxim::IM_ALIGNV_TOP) == int(oxim::IM_ALIGNH_LEFT) &&
              int(oxim::IM_ALIGNV_BOTTOM) == int(oxim::IM_ALIGNH_RIGHT) &&
              int(oxim::IM_ALIGNV_CENTER) == int(oxim::IM_ALIGNH_CENTER));
int storedAlignment(int code) {
    switch (code) {
        case oxim::IM_ALIGNH_LEFT:
            return 0;
        case oxim::IM_ALIGNH_RIGHT:
            return 2;
        default:
            return 1;
    }
}
int alignmentCode(int stored) {
    switch (stored) {
        case 0:
            return oxim::IM_ALIGNH_LEFT;
        case 2:
            return oxim::IM_ALIGNH_RIGHT;
        default:
            return oxim::IM_ALIGNH_CENTER;
    }
}

template <typename T>
Getter alignmentGetter(T Settings::*member) {
    return [member](const Settings& values, const DisplayStyle&) {
        return storedAlignment(values.*member);
    };
}
template <typename T>
Setter alignmentSetter(T Settings::*member) {
    return [member](Settings& values, DisplayStyle&, int stored) {
        values.*member = T(alignmentCode(stored));
    };
}

void enterStartupDirectory(Settings& values, DisplayStyle&, const QString& folder) {
    // A folder that cannot be entered leaves both the current folder and the setting as they
    // were.
    if (QDir::setCurrent(folder)) values.StartupDirectory = folder;
}

bool isNormal(const FrameState& frame) {
    return !(frame.state & (Qt::WindowMinimized | Qt::WindowMaximized));
}

// A bound of a normal frame; other states store none.
std::function<std::optional<int>(const FrameState&)> bound(int (QRect::*edge)() const) {
    return [edge](const FrameState& frame) -> std::optional<int> {
        if (!isNormal(frame)) return std::nullopt;
        return (frame.bounds.*edge)();
    };
}

std::optional<int> windowStateValue(const FrameState& frame) {
    if (frame.state & Qt::WindowMinimized) return std::nullopt;
    return frame.state & Qt::WindowMaximized ? 1 : 0;
}

// The ten keys of one display style slot, read in this order after every other key.
void addStyleSlot(std::vector<Key>& keys, int n) {
    const QString font = "Font" + QString::number(n);
    int step = 100 + 10 * n;
    // Accessors of this slot's font and colour.
    auto ofFont = [n](auto get) {
        return [n, get](const Settings&, const DisplayStyle& style) {
            return get(style.DisplayFonts[n]);
        };
    };
    auto toFont = [n](auto set) {
        return [n, set](Settings&, DisplayStyle& style, auto value) {
            set(style.DisplayFonts[n], value);
        };
    };
    auto styleBit = [&](bool (QFont::*get)() const, void (QFont::*set)(bool)) {
        return std::pair<Getter, Setter>{
            ofFont([get](const oxprefs::StyleFont& f) { return (f.font.*get)() ? 1 : 0; }),
            toFont([set](oxprefs::StyleFont& f, int on) { (f.font.*set)(on); })};
    };
    const auto bold = styleBit(&QFont::bold, &QFont::setBold);
    const auto italic = styleBit(&QFont::italic, &QFont::setItalic);
    const auto underline = styleBit(&QFont::underline, &QFont::setUnderline);
    const auto strikeOut = styleBit(&QFont::strikeOut, &QFont::setStrikeOut);
    using oxprefs::StyleFont;

    keys.push_back(text(font + "Name", step++,
                        ofFont([](const StyleFont& f) { return f.font.family(); }),
                        toFont([](StyleFont& f, const QString& face) { f.font.setFamily(face); })));
    keys.push_back(integer(font + "Color", std::nullopt, step++,
                           ofFont([](const StyleFont& f) { return int(f.color); }),
                           toFont([](StyleFont& f, int value) { f.color = quint32(value); })));
    keys.push_back(integer(font + "Height", std::nullopt, step++,
                           ofFont([](const StyleFont& f) { return f.height(); }),
                           toFont([](StyleFont& f, int value) { f.setHeight(value); })));
    keys.push_back(integer(font + "Pitch", std::nullopt, step++,
                           ofFont([](const StyleFont& f) { return f.pitch; }),
                           toFont([](StyleFont& f, int value) { f.setPitch(value); })));
    keys.push_back(integer(font + "Size", std::nullopt, step++,
                           ofFont([](const StyleFont& f) { return f.size(); }),
                           toFont([](StyleFont& f, int value) { f.setSize(value); })));
    keys.push_back(boolean(font + "StyleBold", false, step++, bold.first, bold.second));
    keys.push_back(boolean(font + "StyleItalic", false, step++, italic.first, italic.second));
    keys.push_back(
        boolean(font + "StyleUnderline", false, step++, underline.first, underline.second));
    keys.push_back(
        boolean(font + "StyleStrikeout", false, step++, strikeOut.first, strikeOut.second));
    keys.push_back(integer(
        "Color" + QString::number(n), std::nullopt, step++,
        [n](const Settings&, const DisplayStyle& style) { return int(style.DisplayColors[n]); },
        [n](Settings&, DisplayStyle& style, int value) {
            style.DisplayColors[n] = quint32(value);
        }));
}

// Every key, in the order WriteSettings writes them (the order of a new file). The read steps
// give ReadSettings' own order: 1 the start folder, 2 the images per slide, 3-7 the attribute
// keys, 8-14 the suspend keys, 15-19 the slide show options (names, title bar, randomize, bad
// files, pattern), 20-23 slide time, info box corner and scaling, 24-25 the alignments
// (horizontal first), 26 the memory for pictures, 27 the tile limit, then each slot's keys from 100
// + 10 n, a font's size after its height so that the size wins.
std::vector<Key> buildKeys() {
    using S = Settings;
    std::vector<Key> keys = {
        text(
            "StartupDirectory", 1,
            [](const Settings& values, const DisplayStyle&) { return values.StartupDirectory; },
            enterStartupDirectory),
        integer("SlideShowSlides", 1, 2, getter(&S::SlideShowSlides),
                [](Settings& values, DisplayStyle&, int slides) {
                    values.SlideShowSlides = slides >= 1 && slides <= 4 ? slides : 1;
                }),
        boolean("ShowFileNames", true, 15, getter(&S::ShowFileNames), setter(&S::ShowFileNames)),
        boolean("ShowTitleBar", true, 16, getter(&S::ShowTitleBar), setter(&S::ShowTitleBar)),
    };
    const std::pair<const char*, oxim::TAttributes> attributes[] = {
        {"DitherEnable", oxim::sDITHER_ENABLE},
        {"DitherFast", oxim::sDITHER_FAST},
        {"ViewProgressive", oxim::sVIEW_PROGRESSIVE},
        {"AntiAlias", oxim::sANTI_ALIAS},
        {"ScrollBars", oxim::sVIEW_SCROLLBARS}};
    int step = 3;
    for (const auto& [name, attribute] : attributes) {
        const int bit = attributeBit(attribute);
        keys.push_back(boolean(name, true, step++, bitGetter(&S::DefaultAttributes, bit),
                               bitSetter(&S::DefaultAttributes, bit)));
    }
    keys.push_back(boolean("SlideRemoveBadFiles", true, 18, getter(&S::SlideRemoveBadFiles),
                           setter(&S::SlideRemoveBadFiles)));
    keys.push_back(boolean("SlideRotatedPattern", false, 19, getter(&S::SlideRotatedPattern),
                           setter(&S::SlideRotatedPattern)));
    keys.push_back(boolean("SlideRandomize", false, 17, getter(&S::SlideRandomize),
                           setter(&S::SlideRandomize)));
    const char* suspendKeys[] = {"SuspendKey",     "SuspendMouseMove", "SuspendMouseButton",
                                 "SuspendPostMsg", "SuspendTimer",     "SuspendPaint",
                                 "SuspendSendMsg"};
    step = 8;
    int mask = 1;
    for (const char* name : suspendKeys) {
        keys.push_back(boolean(name, true, step++, bitGetter(&S::SuspendMask, mask),
                               bitSetter(&S::SuspendMask, mask)));
        mask <<= 1;
    }
    for (int n = 0; n < oxprefs::kStyleSlots; ++n) addStyleSlot(keys, n);
    keys.push_back(integer("SlideTime", 5000, 20, getter(&S::SlideTime), setter(&S::SlideTime)));
    keys.push_back(integer("ImageInfoX", 2, 21, getter(&S::ImageInfoX), setter(&S::ImageInfoX)));
    keys.push_back(integer("ImageInfoY", 30, 22, getter(&S::ImageInfoY), setter(&S::ImageInfoY)));
    keys.push_back(integer("Scaling", 0, 23, getter(&S::Scaling), setter(&S::Scaling)));
    keys.push_back(writtenOnly("WindowState", windowStateValue));
    keys.push_back(writtenOnly("Left", bound(&QRect::x)));
    keys.push_back(writtenOnly("top", bound(&QRect::y)));
    keys.push_back(writtenOnly("Width", bound(&QRect::width)));
    keys.push_back(writtenOnly("Height", bound(&QRect::height)));
    keys.push_back(
        integer("AlignV", 1, 25, alignmentGetter(&S::AlignV), alignmentSetter(&S::AlignV)));
    keys.push_back(
        integer("AlignH", 1, 24, alignmentGetter(&S::AlignH), alignmentSetter(&S::AlignH)));
    keys.push_back(integer("PictureMemoryMB", 0, 26, getter(&S::PictureMemoryMB),
                           [](Settings& values, DisplayStyle&, int mebibytes) {
                               values.PictureMemoryMB = std::max(0, mebibytes);
                           }));
    keys.push_back(integer("TileLimitMB", 256, 27, getter(&S::TileLimitMB),
                           [](Settings& values, DisplayStyle&, int mebibytes) {
                               values.TileLimitMB = mebibytes > 0 ? mebibytes : 256;
                           }));
    return keys;
}

const std::vector<Key>& keys() {
    static const std::vector<Key> table = buildKeys();
    return table;
}

// --- Encodings --------------------------------------------------------------------------------

// The stored text, or "*" when the key is missing.
QString readString(const ProfileFile& profile, const QString& key) {
    return profile.value(BaseTitle(), key).value_or(kMissing);
}

// A missing key, "*", an empty value and text that is not a decimal number give `fallback`.
std::optional<int> readInteger(const QString& stored, std::optional<int> fallback) {
    bool ok = false;
    const int value = stored.toInt(&ok, 10);
    return ok ? value : fallback;
}

// Read by the first character; a missing key, "*" and an empty value give `fallback`.
std::optional<int> readBoolean(const QString& stored, std::optional<int> fallback) {
    if (stored.isEmpty() || stored.startsWith(kMissing)) return fallback;
    return QStringLiteral("1TYty").contains(stored.front()) ? 1 : 0;
}

QString booleanText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

void readKey(const ProfileFile& profile, const Key& key, Settings& values, DisplayStyle& style) {
    const QString stored = readString(profile, key.name);
    if (key.kind == Kind::Text) {
        if (stored != kMissing) key.setText(values, style, stored);
        return;
    }
    const auto value = key.kind == Kind::Boolean ? readBoolean(stored, key.fallback)
                                                 : readInteger(stored, key.fallback);
    if (value) key.set(values, style, *value);
}

std::optional<QString> storedText(const Key& key, const Settings& values, const DisplayStyle& style,
                                  const FrameState& frame) {
    if (key.fromFrame) {
        const auto value = key.fromFrame(frame);
        if (!value) return std::nullopt;
        return QString::number(*value);
    }
    switch (key.kind) {
        case Kind::Text:
            return key.getText(values, style);
        case Kind::Boolean:
            return booleanText(key.get(values, style) != 0);
        case Kind::Integer:
            return QString::number(key.get(values, style));
    }
    return std::nullopt;
}

void reportWriteFailure(const QString& path, const QString& reason) {
    oxplatform::showMessage(nullptr, ProgramTitle(),
                            "The settings could not be saved in \"" + path + "\".\n" + reason,
                            oxplatform::MessageButtons::Ok, oxplatform::MessageIcon::Error);
}

// Stores one key's text in the settings file being rewritten.
using KeyWriter = std::function<void(const QString& key, const QString& text)>;

// Loads the settings file, lets `change` set keys through the writer it is given, and saves it
// in one step; any failure is reported once. A file that cannot be read is not written, as
// writing it would drop what it holds besides these keys. Keys whose values the file cannot
// hold (a folder name with a line break) keep their old values while the others are saved.
bool rewriteSettingsFile(const QString& file, const std::function<void(const KeyWriter&)>& change) {
    ProfileFile profile(file);
    QString error;
    bool saved = profile.load(&error);
    QStringList refused;
    if (saved) {
        change([&](const QString& key, const QString& text) {
            if (!profile.setValue(BaseTitle(), key, text)) refused << key;
        });
        saved = profile.save(&error);
    }
    if (saved && !refused.isEmpty())
        error = "These settings cannot be kept on one line: " + refused.join(", ") + ".";
    if (!saved || !refused.isEmpty()) reportWriteFailure(file, error);
    return saved && refused.isEmpty();
}

// --- Choosing the file ------------------------------------------------------------------------

// Copies the program folder's settings for the user, writable by the user whatever the
// original's mode. Only what could be read as settings is copied: a named pipe or a device in
// the original's place is not read from.
bool seedUserCopy(const QString& original, const QString& copy) {
    const oxplatform::SmallFile file =
        oxplatform::readSmallFile(original, oxplatform::kMaxProfileFileBytes);
    return file.status == oxplatform::SmallFile::Status::Read &&
           oxplatform::writeFileAtomically(copy, file.contents) &&
           QFile::setPermissions(copy,
                                 QFile::permissions(copy) | QFile::ReadOwner | QFile::WriteOwner);
}

// The user's own settings file, for a program folder that cannot be written or an installed copy,
// which has none (programFile empty). Its folder is made now, as the first write could not be
// saved without it. Should the copy fail, the program folder's file is kept, so that its
// settings are still read.
QString userSettingsFile(const QString& programFile, const QString& configFolder) {
    const QString copy = QDir(configFolder).filePath(kSettingsFileName);
    const bool folderReady = QDir().mkpath(configFolder);
    if (!QFileInfo::exists(programFile) || QFileInfo::exists(copy)) return copy;
    return folderReady && seedUserCopy(programFile, copy) ? copy : programFile;
}

bool systemProfileHoldsSettings(const QString& systemProfile) {
    ProfileFile profile(systemProfile);
    return profile.load() && !readString(profile, "DitherFast").startsWith(kMissing);
}

}  // namespace

oxviewer::ViewDefaults viewDefaults(const Settings& values) {
    return {values.Scaling, values.AlignH, values.AlignV, values.DefaultAttributes};
}

SettingsLocations SettingsLocations::standard() {
    return {programFiles().settingsFolder,
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)};
}

QString chooseSettingsFile(const SettingsLocations& where) {
    const QString programFile = where.programFolder.isEmpty()
                                    ? QString()
                                    : QDir(where.programFolder).filePath(kSettingsFileName);
    QString chosen = !programFile.isEmpty() && ProfileFile(programFile).canWrite()
                         ? programFile
                         : userSettingsFile(programFile, where.configFolder);
    if (!QFileInfo::exists(chosen)) {
        const QString systemProfile = QDir(where.systemProfileFolder).filePath(kSystemProfileName);
        if (systemProfileHoldsSettings(systemProfile)) chosen = systemProfile;
    }
    // A copy killed while it saved left its temporary file here; nothing else would remove it.
    oxplatform::removeStaleTemporaries(chosen);
    return chosen;
}

FrameState frameState(const QWidget& frame) {
    return {frame.windowState(), frame.frameGeometry()};
}

QString ReadSettings(const QString& file, Settings& values, DisplayStyle& style) {
    ProfileFile profile(file);
    // A file that cannot be read counts as missing: every setting takes its default.
    QString error;
    const bool read = profile.load(&error);
    std::vector<const Key*> order;
    for (const Key& key : keys())
        if (key.readStep > 0) order.push_back(&key);
    std::stable_sort(order.begin(), order.end(),
                     [](const Key* a, const Key* b) { return a->readStep < b->readStep; });
    for (const Key* key : order) readKey(profile, *key, values, style);
    if (read) return {};
    return "The settings could not be read from \"" + file + "\".\n" + error +
           "\nThe default settings are used, and the file is left as it is.";
}

bool WriteSettings(const QString& file, const Settings& values, const DisplayStyle& style,
                   const FrameState& frame) {
    return rewriteSettingsFile(file, [&](const KeyWriter& write) {
        for (const Key& key : keys())
            if (const auto text = storedText(key, values, style, frame)) write(key.name, *text);
    });
}

namespace {

constexpr std::pair<const char*, bool VerifyOptions::*> kVerifyKeys[] = {
    {"VerifyCopies", &VerifyOptions::VerifyCopies},
    {"VerifyMoves", &VerifyOptions::VerifyMoves},
    {"VerifyDeletes", &VerifyOptions::VerifyDeletes},
    {"VerifyOverwrites", &VerifyOptions::VerifyOverwrites},
};

}  // namespace

VerifyOptions readVerifyOptions(const QString& file) {
    ProfileFile profile(file);
    profile.load();
    VerifyOptions options;
    for (const auto& [name, member] : kVerifyKeys)
        options.*member = readBoolean(readString(profile, name), 1).value_or(1) != 0;
    return options;
}

bool writeVerifyOptions(const QString& file, const VerifyOptions& options) {
    return rewriteSettingsFile(file, [&options](const KeyWriter& write) {
        for (const auto& [name, member] : kVerifyKeys) write(name, booleanText(options.*member));
    });
}

}  // namespace oxapp
