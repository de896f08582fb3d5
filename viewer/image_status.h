// The image status tracker: a plain record that watches one image view control and turns the
// state of its buffer into the texts windows show (file size and date, dimensions, colours,
// page, zoom, a status word, an error text). Windows learn of decoding progress only by polling
// their trackers from their own timers; the poll says whether anything changed.
//
// Every function here runs on the user-interface thread and never waits: the engine decodes in
// its own threads and the poll only reads its state. A web address is never looked up in the
// file system.
#pragma once

#include <QString>

class QDateTime;

namespace oxim {
class TOrvexV;
}

namespace oxviewer {

// Embedded in the window that owns it; owns its strings and nothing else. `Control` is not
// owned and must outlive every poll of the tracker.
struct TImageStatus {
    oxim::TOrvexV* Control = nullptr;
    QString ZoomText;        // rebuilt at every poll
    int LastScale = 0;       // the control's Scale at the last poll
    QString SizeText;        // file size in bytes, decimal
    QString ColorsText;      // number of colours, decimal
    QString PageText;        // "<page> of <pages>", the page counted from 1
    QString DateText;        // the file's modification time
    QString DimensionsText;  // "<width>x<height>"
    QString StatusWord;      // "Opening", "Opened", "Decoding" or "Decoded"
    QString ErrorText;
    QString FileName;              // path of the file shown
    bool FileInfoKnown = false;    // size and date have been read from the file system
    bool DimensionsKnown = false;  // colours, dimensions and page texts have been filled
    bool Finished = false;         // decoded or failed: watchers may stop polling
    int LastStatus = -1;           // engine status bits seen at the last change; -1 after reset
};

// Empties every text, clears the three flags, sets LastStatus to -1 and watches `control`.
void ResetStatus(TImageStatus& tracker, oxim::TOrvexV* control);

// Reads the control's buffer and the file's details into the texts; answers true when any text
// or flag changed. A zoom change alone is not a change. A buffer in error answers true at every
// poll. A file that is not found (a web address never is) keeps empty size and date texts and
// is looked up again at the next poll.
bool PollStatus(TImageStatus& tracker);

// The error text for an engine failure code and the engine's text for it: "Error(<code>) - "
// and the text, or "DOS/Windows Error" in its place when the engine has none.
QString ComposeErrorText(int code, const QString& libraryText);

// The file date as the tracker shows it: full month name, day, comma, four-digit year, the
// pattern's two spaces, then the time in the system's short time format.
QString FormatFileDate(const QDateTime& localTime);

}  // namespace oxviewer
