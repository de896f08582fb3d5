#include "viewer/image_status.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <optional>

#include "imaging/control/orvexv.h"
#include "imaging/im_api.h"

namespace oxviewer {

namespace {

// Exact status values that name a stage: defined; defined and opened; defined, opened and
// decoding. Values in between keep the word already shown.
constexpr int kStatusOpening = IM_STATUS_DEFINED;
constexpr int kStatusOpenedOnly = IM_STATUS_DEFINED | IM_STATUS_OPENED;
constexpr int kStatusDecodingNow = IM_STATUS_DEFINED | IM_STATUS_OPENED | IM_STATUS_DECODING;
// The engine's texts are at most 255 characters and a closing zero.
constexpr int kTextRoom = 256;

struct FileDetails {
    qint64 size = 0;
    QDateTime modified;
};

// Web addresses name no file here; looking them up would only ever fail, or find an unrelated
// local path that happens to spell the same.
std::optional<FileDetails> lookUpFile(const QString& name) {
    if (name.isEmpty() || IM_IsWebAddress(name.toUtf8().constData())) return std::nullopt;
    const QFileInfo info(name);
    if (!info.exists()) return std::nullopt;
    return FileDetails{info.size(), info.lastModified()};
}

QString engineMessage(int code) {
    char text[kTextRoom];
    if (IM_GetMessage(code, text, sizeof text) == 0) return {};
    return QString::fromUtf8(text);
}

QString statusWordFor(int status, const QString& previous) {
    switch (status) {
        case kStatusOpening:
            return QStringLiteral("Opening");
        case kStatusOpenedOnly:
            return QStringLiteral("Opened");
        case kStatusDecodingNow:
            return QStringLiteral("Decoding");
    }
    if (status & IM_STATUS_DECODED) return QStringLiteral("Decoded");
    return previous;
}

QString zoomTextFor(int scale) {
    switch (scale) {
        case 0:
            return QStringLiteral("Shrink to Fit");
        case -1:
            return QStringLiteral("Grow to Fit");
        case -2:
            return QStringLiteral("Stretch to Fit");
        case -3:
            return QStringLiteral("Fit to Sides");
        case -4:
            return QStringLiteral("Fit to Height");
    }
    return QString::number(scale) + QLatin1Char('%');
}

bool lookUpFileInfo(TImageStatus& t) {
    const std::optional<FileDetails> found = lookUpFile(t.FileName);
    if (!found) return false;
    t.SizeText = QString::number(found->size);
    t.DateText = FormatFileDate(found->modified);
    t.FileInfoKnown = true;
    return true;
}

void reportError(TImageStatus& t, int buffer, int status) {
    t.LastStatus = status;
    // The message must be asked right after the code to get this buffer's own account.
    const int code = IM_RetCode(buffer);
    t.ErrorText = ComposeErrorText(code, engineMessage(code));
    t.Finished = true;
}

void fillDimensions(TImageStatus& t, int buffer) {
    t.DimensionsKnown = true;
    t.ColorsText = QString::number(IM_Colors(buffer));
    t.DimensionsText =
        QString::number(IM_SizeX(buffer)) + QLatin1Char('x') + QString::number(IM_SizeY(buffer));
    t.PageText = QString::number(t.Control->PageNo() + 1) + QStringLiteral(" of ") +
                 QString::number(t.Control->Pages());
}

void followStatus(TImageStatus& t, int buffer, int status) {
    t.LastStatus = status;
    t.StatusWord = statusWordFor(status, t.StatusWord);
    if (status & IM_STATUS_DECODED) t.Finished = true;
    if ((status & IM_STATUS_OPENED) && !t.DimensionsKnown) fillDimensions(t, buffer);
}

}  // namespace

// LastScale is left as it is: every poll sets it before anything reads it.
void ResetStatus(TImageStatus& t, oxim::TOrvexV* control) {
    for (QString* text : {&t.ZoomText, &t.SizeText, &t.ColorsText, &t.PageText, &t.DateText,
                          &t.DimensionsText, &t.StatusWord, &t.ErrorText, &t.FileName})
        text->clear();
    t.FileInfoKnown = false;
    t.DimensionsKnown = false;
    t.Finished = false;
    t.LastStatus = -1;
    t.Control = control;
}

bool PollStatus(TImageStatus& t) {
    bool changed = false;
    const int buffer = t.Control->Buffer();
    if (t.FileName.isEmpty()) t.FileName = t.Control->Filename();
    if (!t.FileInfoKnown && lookUpFileInfo(t)) changed = true;

    const int status = IM_BufStatus(buffer);
    if (status & IM_STATUS_ERROR) {
        reportError(t, buffer, status);
        changed = true;
    } else if (status != t.LastStatus) {
        followStatus(t, buffer, status);
        changed = true;
    }

    t.LastScale = t.Control->Scale();
    t.ZoomText = zoomTextFor(t.LastScale);
    return changed;
}

QString ComposeErrorText(int code, const QString& libraryText) {
    const QString text = libraryText.isEmpty() ? QStringLiteral("DOS/Windows Error") : libraryText;
    return QStringLiteral("Error(") + QString::number(code) + QStringLiteral(") - ") + text;
}

QString FormatFileDate(const QDateTime& localTime) {
    const QLocale locale = QLocale::system();
    // A plain space and then a quoted one separate the date from the time.
    return locale.toString(localTime, QStringLiteral("MMMM d, yyyy")) + QStringLiteral("  ") +
           locale.toString(localTime.time(), locale.timeFormat(QLocale::ShortFormat));
}

}  // namespace oxviewer
