// One libjpeg-turbo decompression as the JPEG codec runs it, whole page or part: the session
// holds libjpeg's state, our source manager and error hooks, the page's colour plan and
// profile, and what the hooks noticed, from which the error is built once libjpeg has returned.
//
// libjpeg reports fatal errors through a callback that must not return, so every call into it
// runs under a setjmp frame (runGuarded). Code reached from there until the call returns keeps
// only trivially destructible locals: a longjmp skips destructors.
#pragma once

#include <csetjmp>
#include <cstdio>  // jpeglib.h uses FILE and size_t without including their headers

#include <jpeglib.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "../byte_source.h"
#include "../codec.h"
#include "../colour/colour_converter.h"

namespace oxim::jpeg {

using Clock = std::chrono::steady_clock;

constexpr size_t kHeaderChunkBytes = 64 * 1024;
constexpr size_t kDecodeChunkBytes = 256 * 1024;
constexpr int kRowsPerRead = 16;
// Real progressive files have about ten scans; each scan walks every block of the image, so a
// small hostile file with endless scans would otherwise run for hours.
constexpr int kMaxScans = 1000;
// Coefficient buffers (progressive and multi-scan files) live outside the raster. They take up to
// 8/3 of the raster's bytes at full size and (8/M)^2 times more at scale M/8; anything beyond
// that, or beyond the cap, comes from a header that lies.
constexpr uint64_t kWorkingMemorySlack = uint64_t(32) << 20;
constexpr uint64_t kWorkingMemoryCap = uint64_t(4) << 30;

// Why a guarded call ended early, when it was not libjpeg's own error.
enum class Halt : uint8_t {
    None,
    LibraryError,  // libjpeg's error_exit; code and text in the session
    ReadFailed,    // the byte source reported a read error
    TooManyScans,
    Stalled,    // libjpeg made no progress (a suspending source, which ours never is)
    DataEnded,  // the data ended and the rows that still hold real data are written
    Cancelled,  // the sink answered false
};

// Where the input was when a warning came: the header, or a scan and its row of blocks.
struct Incident {
    bool seen = false;
    bool inHeader = false;
    int scan = 0;
    unsigned imcuRow = 0;
    // For the end of the data: whether the decoder then needed bits it did not get. The Huffman
    // decoder reads a few bytes ahead, so the end is often met in the last row of blocks of a
    // scan whose data is complete (only the end-of-image marker missing).
    bool dataLost = false;
};

struct ColourPlan {
    J_COLOR_SPACE output = JCS_RGB;
    PixelFormat format = PixelFormat::Rgb24;
    int64_t colors = 16777216;
    bool fromCmyk = false;
};

struct Session {
    Session(ByteSource& source, size_t chunkBytes);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errorManager{};
    jpeg_source_mgr sourceManager{};
    jpeg_progress_mgr progressManager{};
    std::jmp_buf jump{};

    ByteSource& source;
    std::vector<uint8_t> chunk;  // our own source's buffer, unused when the bytes are in memory
    uint64_t readOffset = 0;
    int fillsPastEnd = 0;

    Halt halt = Halt::None;
    int libraryCode = 0;
    int libraryParam = 0;
    char libraryText[JMSG_LENGTH_MAX] = {};
    bool headerRead = false;
    Incident truncation;
    Incident corruption;
    // The entropy-coded data of the scan ended at a marker other than a restart marker: in a
    // single-scan file every row below holds filler, never data.
    Incident scanEnd;
    // In a file of several scans, where the data of each scan that ended so ended, by scan.
    std::map<int, Incident> scansEndedEarly;
    int passDataRows = 0;  // rows that hold data of some scan, for the output pass being read
    int corruptionCode = 0;
    int corruptionParams[2] = {};
    char corruptionText[JMSG_LENGTH_MAX] = {};

    // Set for decoding (not for the header alone).
    bool wantProfile = false;
    JOCTET* iccData = nullptr;  // the embedded ICC profile, its APP2 chunks joined in order
    unsigned int iccBytes = 0;
    std::unique_ptr<ColourConverter> colour;
    int convertedRows = 0;  // rows of the pass being read that went through `colour`
    ColourPlan plan;
    DecodeOptions options;
    int scaleNum = 8;
    bool buffered = false;
    bool multiScan = false;
    PageSink* sink = nullptr;
    Raster* raster = nullptr;
    std::vector<uint8_t> inkRows;  // kRowsPerRead rows of CMYK samples, for fromCmyk
    Clock::time_point lastPassEnd{};
};

[[noreturn]] void haltSession(Session& s, Halt why);

// Runs `step` with libjpeg's errors caught; false when it stopped early (the reason is in the
// session).
bool runGuarded(Session& s, void (*step)(Session&));

// ---- Steps run under the guard -----------------------------------------------------------

// Creates the decompressor on the session's source and reads the header.
void openStep(Session& s);
// Reads the embedded profile into the session.
void readProfileStep(Session& s);
// Sets the output colour space and the scale s.scaleNum / 8, and works out the output size.
void setOutputStep(Session& s);

// ---- Shared by the steps and the results ------------------------------------------------

int rowsPerImcuRow(const jpeg_decompress_struct& c);
// The output rows above the row of blocks an incident happened in.
int rowsAbove(const Session& s, const Incident& at);
// Rows above this hold data that was in the file (of the scan being read when it ended).
int truncatedRows(const Session& s);
size_t inkStride(const Session& s);
// Turns the first `count` rows of s.inkRows into RGB rows at `rgb`, `stride` bytes apart: through
// the page's profile, or by the plain formula without one.
void inkRowsToRgb(const Session& s, int count, uint8_t* rgb, size_t stride);
// Once the data has ended (cut short, or at a marker that ends the scan), the rows past the
// block row that was being read when it did hold only filler: a single scan is decoded as it is
// read, so its output stops there; a file of several scans stops below the last row any of its
// scans reached. Writing filler would also touch every row of a picture whose header claims far
// more than its data holds.
bool isPastTheData(const Session& s);
// Called as an output pass begins: what the scans read so far hold, for isPastTheData.
void beginOutputPass(Session& s);
// Bytes the coefficients of the whole page take when its scans must all be held at once.
uint64_t coefficientBytes(const jpeg_decompress_struct& c);

// ---- Results ------------------------------------------------------------------------------

// How the page's colour space is decoded; `supported` false for component counts we do not
// decode.
ColourPlan planColour(const jpeg_decompress_struct& c, bool& supported);
DecodeError unsupportedComponents(const jpeg_decompress_struct& c);
// The error (or success) the session ended with.
DecodeError sessionResult(const Session& s);
// Opens the session and reads the header and its colour plan; for decoding, the profile too.
DecodeError openSession(Session& s);

// The converter from the page's embedded profile, or for CMYK the default one. RGB is
// converted in place, so its conversion is worked out while the first rows decode.
std::unique_ptr<ColourConverter> colourConverter(const Session& s);
// The grey ramp a greyscale page shows with, through its profile when it has one.
std::vector<uint32_t> greyPalette(const Session& s);
DecodeError allocateInkRows(Session& s);

}  // namespace oxim::jpeg
