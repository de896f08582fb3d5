// JPEG through libjpeg-turbo: baseline, extended, progressive and arithmetic-coded files in
// greyscale, YCbCr, RGB, CMYK and YCCK, with libjpeg's scaled IDCT for reduced-size previews and
// buffered-image mode to show progressive files scan by scan.
//
// libjpeg reports fatal errors through a callback that must not return, so every call into it
// runs under a setjmp frame (runGuarded). Code reached from there until the call returns keeps
// only trivially destructible locals: a longjmp skips destructors. Whatever the hooks notice is
// kept in the Session, and the error is built from it once libjpeg has returned.
#include <csetjmp>
#include <cstdio>  // jpeglib.h uses FILE and size_t without including their headers

#include <jpeglib.h>
// After jpeglib.h, whose types its message codes and macros use.
#include <jerror.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "../codec_registry.h"
#include "../colour/colour_converter.h"
#include "codec_errors.h"
#include "standard_palettes.h"

namespace oxim {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kHeaderChunkBytes = 64 * 1024;
constexpr size_t kDecodeChunkBytes = 256 * 1024;
constexpr int kRowsPerRead = 16;
// Real progressive files have about ten scans; each scan walks every block of the image, so a
// small hostile file with endless scans would otherwise run for hours.
constexpr int kMaxScans = 1000;
constexpr auto kPassInterval = std::chrono::milliseconds(300);
// Once the data has ended libjpeg keeps asking for more; past this many refills it is told the
// input is gone for good rather than spinning through a long marker segment of fake bytes.
constexpr int kMaxFillsPastEnd = 256;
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
    ~Session() {
        jpeg_destroy_decompress(&cinfo);
        std::free(iccData);  // allocated by jpeg_read_icc_profile
    }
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
    int corruptionCode = 0;
    int corruptionParams[2] = {};
    char corruptionText[JMSG_LENGTH_MAX] = {};

    // Set for decode().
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

Session& sessionOf(j_common_ptr cinfo) {
    return *static_cast<Session*>(cinfo->client_data);
}
Session& sessionOf(j_decompress_ptr cinfo) {
    return *static_cast<Session*>(cinfo->client_data);
}

[[noreturn]] void haltSession(Session& s, Halt why) {
    s.halt = why;
    std::longjmp(s.jump, 1);
}

Clock::time_point now(const Session& s) {
    return s.options.clock ? s.options.clock() : Clock::now();
}

// ---- libjpeg hooks ------------------------------------------------------------------------

[[noreturn]] void onFatalError(j_common_ptr cinfo) {
    Session& s = sessionOf(cinfo);
    s.libraryCode = cinfo->err->msg_code;
    s.libraryParam = cinfo->err->msg_parm.i[0];
    (*cinfo->err->format_message)(cinfo, s.libraryText);
    haltSession(s, Halt::LibraryError);
}

// A few stray bytes before a marker are padding that some encoders write; a decoder that lost
// its place in damaged entropy-coded data leaves many (libjpeg-turbo's fast Huffman decoder
// reports nothing else for bad codes, so this is often the only sign of damage).
constexpr int kMaxPaddingBytes = 15;

// Warnings that mean the picture is damaged; the others (unknown JFIF revision, an odd Adobe
// transform, padding, a bad ICC chunk) leave it intact.
bool damagesPicture(const jpeg_error_mgr& err) {
    switch (err.msg_code) {
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_HIT_MARKER:
        case JWRN_MUST_RESYNC:
        case JWRN_BOGUS_PROGRESSION:
            return true;
        case JWRN_EXTRANEOUS_DATA:
            return err.msg_parm.i[0] > kMaxPaddingBytes;
        default:
            return false;
    }
}

bool isRestartMarker(int marker) { return marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7; }

Incident incidentHere(const Session& s) {
    return {true, !s.headerRead, s.cinfo.input_scan_number, s.cinfo.input_iMCU_row};
}

void onMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace output
    Session& s = sessionOf(cinfo);
    ++cinfo->err->num_warnings;
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF) {
        if (!s.truncation.seen) {
            s.truncation = incidentHere(s);
            // The arithmetic decoder pads with zeros without a word, so assume the worst.
            s.truncation.dataLost = s.cinfo.arith_code;
        }
    } else if (code == JWRN_HIT_MARKER && s.truncation.seen) {
        s.truncation.dataLost = true;  // the fake end-of-image marker, met where data was due
    } else {
        if (code == JWRN_HIT_MARKER && !isRestartMarker(s.cinfo.unread_marker) && !s.scanEnd.seen)
            s.scanEnd = incidentHere(s);
        if (!damagesPicture(*cinfo->err) || s.corruption.seen) return;
        s.corruption = incidentHere(s);
        s.corruptionCode = code;
        s.corruptionParams[0] = cinfo->err->msg_parm.i[0];
        s.corruptionParams[1] = cinfo->err->msg_parm.i[1];
        (*cinfo->err->format_message)(cinfo, s.corruptionText);
    }
}

void onOutputMessage(j_common_ptr) {}

void onProgress(j_common_ptr cinfo) {
    Session& s = sessionOf(cinfo);
    if (s.cinfo.input_scan_number > kMaxScans) haltSession(s, Halt::TooManyScans);
}

void onInitSource(j_decompress_ptr) {}
void onTermSource(j_decompress_ptr) {}

boolean onFillInput(j_decompress_ptr cinfo) {
    Session& s = sessionOf(cinfo);
    int64_t n = -1;
    try {  // an exception must not unwind through libjpeg's C frames
        n = s.source.readAt(s.readOffset, s.chunk.data(), s.chunk.size());
    } catch (...) {
        n = -1;
    }
    if (n < 0) haltSession(s, Halt::ReadFailed);
    size_t available = static_cast<size_t>(n);
    if (n == 0) {
        if (s.readOffset == 0) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        if (++s.fillsPastEnd > kMaxFillsPastEnd) ERREXIT(cinfo, JERR_INPUT_EOF);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // libjpeg's convention: an end-of-image marker where the data stops, so it can finish
        // the picture with what it has.
        s.chunk[0] = 0xFF;
        s.chunk[1] = JPEG_EOI;
        available = 2;
    } else {
        s.readOffset += available;
    }
    s.sourceManager.next_input_byte = s.chunk.data();
    s.sourceManager.bytes_in_buffer = available;
    return TRUE;
}

void onSkipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    Session& s = sessionOf(cinfo);
    jpeg_source_mgr& src = s.sourceManager;
    const auto wanted = static_cast<uint64_t>(count);
    if (wanted <= src.bytes_in_buffer) {
        src.next_input_byte += wanted;
        src.bytes_in_buffer -= static_cast<size_t>(wanted);
        return;
    }
    // Skipped bytes past the buffer are never read: the next fill starts after them.
    s.readOffset += wanted - src.bytes_in_buffer;
    src.next_input_byte += src.bytes_in_buffer;
    src.bytes_in_buffer = 0;
}

Session::Session(ByteSource& byteSource, size_t chunkBytes) : source(byteSource) {
    cinfo.err = jpeg_std_error(&errorManager);
    errorManager.error_exit = onFatalError;
    errorManager.emit_message = onMessage;
    errorManager.output_message = onOutputMessage;
    cinfo.client_data = this;
    progressManager.progress_monitor = onProgress;
    if (source.memory().empty()) {
        const uint64_t size = source.size();
        chunk.resize(static_cast<size_t>(std::clamp<uint64_t>(size, 4096, chunkBytes)));
        sourceManager.init_source = onInitSource;
        sourceManager.fill_input_buffer = onFillInput;
        sourceManager.skip_input_data = onSkipInput;
        sourceManager.resync_to_restart = jpeg_resync_to_restart;
        sourceManager.term_source = onTermSource;
    }
}

// Runs `step` with libjpeg's errors caught; false when it stopped early (the reason is in the
// session). Keep this frame free of locals: setjmp returns here a second time after a longjmp.
bool runGuarded(Session& s, void (*step)(Session&)) {
    if (setjmp(s.jump) != 0) return false;
    step(s);
    return true;
}

// ---- Steps run under the guard (trivially destructible locals only) --------------------------

void openStep(Session& s) {
    jpeg_create_decompress(&s.cinfo);
    s.cinfo.client_data = &s;  // jpeg_create_decompress keeps it, but say so where it matters
    s.cinfo.progress = &s.progressManager;
    const auto memory = s.source.memory();
    if (!memory.empty()) {
        jpeg_mem_src(&s.cinfo, memory.data(), static_cast<unsigned long>(memory.size()));
    } else {
        s.cinfo.src = &s.sourceManager;
    }
    if (s.wantProfile) jpeg_save_markers(&s.cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&s.cinfo, TRUE);
}

// Chunks that are missing, repeated or out of number leave no profile (and a warning that does
// not count as damage).
void readProfileStep(Session& s) {
    jpeg_read_icc_profile(&s.cinfo, &s.iccData, &s.iccBytes);
}

void prepareStep(Session& s) {
    j_decompress_ptr c = &s.cinfo;
    c->out_color_space = s.plan.output;
    c->dct_method = JDCT_ISLOW;  // the defaults, stated: results then match djpeg's
    c->do_fancy_upsampling = TRUE;
    s.scaleNum = 8;
    if (s.options.coverWidth > 0 && s.options.coverHeight > 0) {
        for (int m = 1; m <= 8; ++m) {
            c->scale_num = static_cast<unsigned>(m);
            c->scale_denom = 8;
            jpeg_calc_output_dimensions(c);
            if (c->output_width >= JDIMENSION(s.options.coverWidth) &&
                c->output_height >= JDIMENSION(s.options.coverHeight)) {
                s.scaleNum = m;
                break;
            }
        }
    }
    c->scale_num = static_cast<unsigned>(s.scaleNum);
    c->scale_denom = 8;
    jpeg_calc_output_dimensions(c);
    s.multiScan = jpeg_has_multiple_scans(c);
    s.buffered = c->progressive_mode && s.options.intermediatePasses && s.scaleNum == 8;
    c->buffered_image = s.buffered;
}

int rowsPerImcuRow(const jpeg_decompress_struct& c) {
#if JPEG_LIB_VERSION >= 70
    const int blockRows = c.min_DCT_v_scaled_size;
#else
    const int blockRows = c.min_DCT_scaled_size;
#endif
    return std::max(1, c.max_v_samp_factor * std::max(1, blockRows));
}

// The output rows above the row of blocks an incident happened in.
int rowsAbove(const Session& s, const Incident& at) {
    const int64_t rows = int64_t(at.imcuRow) * rowsPerImcuRow(s.cinfo);
    return static_cast<int>(std::min<int64_t>(rows, s.cinfo.output_height));
}

// Rows above this hold data that was in the file (of the scan being read when it ended).
int truncatedRows(const Session& s) {
    return s.truncation.dataLost ? rowsAbove(s, s.truncation)
                                 : static_cast<int>(s.cinfo.output_height);
}

// Adobe files (Photoshop) store inverted values: 255 means no ink.
void cmykRowToRgb(const JSAMPLE* cmyk, uint8_t* rgb, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int i = 0; i < 3; ++i) {
            const unsigned ink = inverted ? cmyk[i] : 255u - cmyk[i];
            rgb[i] = static_cast<uint8_t>((ink * k + 127) / 255);
        }
    }
}

// A single scan is decoded as it is read: once the data has ended (cut short, or at a marker
// that ends the scan), the rows past the block row that was being read when it did hold only
// filler. Writing filler would also touch every row of a picture whose header claims far more
// than its data holds.
bool isPastTheData(const Session& s) {
    if (s.multiScan) return false;
    const int64_t read = s.cinfo.output_scanline;
    const int64_t blockRow = rowsPerImcuRow(s.cinfo);
    return (s.truncation.seen && read >= int64_t(truncatedRows(s)) + blockRow) ||
           (s.scanEnd.seen && read >= int64_t(rowsAbove(s, s.scanEnd)) + blockRow);
}

size_t inkStride(const Session& s) {
    return size_t(s.cinfo.output_width) * 4;
}

// RGB rows go through the page's profile in place once its conversion is worked out; until
// then (the first rows, at most) they wait. Answers the rows of the pass that are final.
int finishRgbRows(Session& s, int decoded, bool mustFinish) {
    if (!s.colour || s.plan.format != PixelFormat::Rgb24) return decoded;  // grey: the palette
    if (!mustFinish && !s.colour->isReady()) return s.convertedRows;
    uint8_t* first = s.raster->row(s.convertedRows);
    const size_t stride = s.raster->stride();
    s.colour->convertRows(first, stride, first, stride, s.raster->width(),
                          decoded - s.convertedRows);
    s.convertedRows = decoded;
    return decoded;
}

// Turns rows just read into their final colours: CMYK into RGB (through a profile, or by the
// plain formula without one), RGB through the page's profile. Answers the rows of the pass that
// are final.
int finishRows(Session& s, JDIMENSION first, JDIMENSION count, bool mustFinish) {
    const int decoded = int(first + count);
    if (!s.plan.fromCmyk) return finishRgbRows(s, decoded, mustFinish);
    if (s.colour) {
        s.colour->convertRows(s.inkRows.data(), inkStride(s), s.raster->row(int(first)),
                              s.raster->stride(), s.raster->width(), int(count));
        return decoded;
    }
    for (JDIMENSION i = 0; i < count; ++i)
        cmykRowToRgb(s.inkRows.data() + i * inkStride(s), s.raster->row(int(first + i)),
                     s.cinfo.output_width, s.cinfo.saw_Adobe_marker);
    return decoded;
}

// Reads one output pass into the raster, reporting rows as they come.
void readPass(Session& s, int pass) {
    j_decompress_ptr c = &s.cinfo;
    const JDIMENSION height = c->output_height;
    JSAMPROW rows[kRowsPerRead];
    int reported = 0;
    s.convertedRows = 0;
    while (c->output_scanline < height) {
        const JDIMENSION first = c->output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kRowsPerRead, height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = s.plan.fromCmyk ? s.inkRows.data() + i * inkStride(s)
                                      : s.raster->row(int(first + i));
        // libjpeg hands out a row group (one or two rows) at a time; a colour profile is
        // applied to whole bands, which are spread over threads.
        JDIMENSION got = 0;
        while (got < count && !isPastTheData(s) && (got == 0 || s.colour)) {
            const JDIMENSION read = jpeg_read_scanlines(c, rows + got, count - got);
            if (read == 0) haltSession(s, Halt::Stalled);
            got += read;
        }
        const bool lastRows = c->output_scanline >= height || isPastTheData(s);
        const int ready = finishRows(s, first, got, lastRows);
        if (ready > reported && !s.sink->progress(pass, 0, ready)) haltSession(s, Halt::Cancelled);
        reported = std::max(reported, ready);
        if (isPastTheData(s)) haltSession(s, Halt::DataEnded);
    }
}

void outputPass(Session& s, int pass, int scan) {
    if (!jpeg_start_output(&s.cinfo, scan)) haltSession(s, Halt::Stalled);
    readPass(s, pass);
    if (!jpeg_finish_output(&s.cinfo)) haltSession(s, Halt::Stalled);
    s.lastPassEnd = now(s);
}

// Buffered-image mode: a first picture once the first scan is in, another whenever a scan ends
// and enough time has passed since the last one, and the final picture at the end of the data.
// Passes are drawn when a scan completes, before the next scan's header is read: libjpeg's
// smoothing of missing coefficients goes by the scans it has seen headers for.
void decodePassByPass(Session& s) {
    j_decompress_ptr c = &s.cinfo;
    int pass = 0;
    int shownScan = 0;
    for (;;) {
        if (c->input_scan_number > kMaxScans) haltSession(s, Halt::TooManyScans);
        const int status = jpeg_consume_input(c);
        if (status == JPEG_REACHED_EOI) break;
        if (status == JPEG_SUSPENDED) haltSession(s, Halt::Stalled);
        if (status == JPEG_SCAN_COMPLETED &&
            (pass == 0 || now(s) - s.lastPassEnd >= kPassInterval)) {
            shownScan = c->input_scan_number;
            outputPass(s, pass++, shownScan);
        }
    }
    // When the last scan was just shown, that picture is already the final one.
    if (shownScan != c->input_scan_number) outputPass(s, pass, c->input_scan_number);
}

void decodeStep(Session& s) {
    j_decompress_ptr c = &s.cinfo;
    const uint64_t scaleArea = uint64_t(s.scaleNum) * uint64_t(s.scaleNum);
    const uint64_t allowance =
        uint64_t(s.raster->byteCount()) * 3 * 64 / scaleArea + kWorkingMemorySlack;
    c->mem->max_memory_to_use = static_cast<long>(std::min(allowance, kWorkingMemoryCap));
    jpeg_start_decompress(c);
    if (s.buffered) {
        decodePassByPass(s);
    } else {
        readPass(s, 0);
    }
    jpeg_finish_decompress(c);
}

// ---- Results ------------------------------------------------------------------------------

ColourPlan planColour(const jpeg_decompress_struct& c, bool& supported) {
    ColourPlan plan;
    supported = true;
    switch (c.jpeg_color_space) {
        case JCS_GRAYSCALE:
            plan.output = JCS_GRAYSCALE;
            plan.format = PixelFormat::Indexed8;
            plan.colors = 256;
            break;
        case JCS_YCbCr:
        case JCS_RGB:
            plan.output = JCS_RGB;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            plan.output = JCS_CMYK;
            plan.fromCmyk = true;
            break;
        default:
            supported = false;
            break;
    }
    return plan;
}

std::string lowerFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
    return text;
}

// libjpeg's text without its own "Corrupt JPEG data: " lead, ready to follow ours.
std::string tidyLibraryText(const char* text) {
    std::string out(text);
    const std::string lead = "Corrupt JPEG data: ";
    if (out.compare(0, lead.size(), lead) == 0) out.erase(0, lead.size());
    return lowerFirst(out);
}

std::string rowOf(const Session& s, int row) {
    return oxim::rowOf(row, s.cinfo.output_height);
}

// "at row 96 of 200", "at row 96 of 200 in scan 3", "after scan 4".
std::string whereInData(const Session& s, int rows, int scan) {
    if (rows >= static_cast<int>(s.cinfo.output_height)) {
        if (s.multiScan) return "after scan " + std::to_string(scan);
        return "after the last row: the end-of-image marker is missing";
    }
    std::string text = "at " + rowOf(s, rows);
    if (s.multiScan) text += " in scan " + std::to_string(scan);
    return text;
}

// The JPEG processes libjpeg-turbo does not decode, by their frame marker.
std::string processName(int marker) {
    switch (marker) {
        case 0xC3:
        case 0xC7:
        case 0xCB:
        case 0xCF:
            return "lossless ";
        case 0xC5:
        case 0xC6:
        case 0xCD:
        case 0xCE:
            return "hierarchical ";
        default:
            return "";
    }
}

std::string hexByte(int value) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(value >> 4) & 15] + digits[value & 15];
}

// Where the decoder was when it gave up: scans are all read before (or between) output passes,
// so for those the scan says more than the output row.
std::string whereDecoding(const Session& s) {
    if (s.multiScan) return "in scan " + std::to_string(s.cinfo.input_scan_number);
    const int row = static_cast<int>(s.cinfo.output_scanline);
    if (row >= static_cast<int>(s.cinfo.output_height)) return "after the last row";
    return "at " + rowOf(s, row);
}

DecodeError libraryError(const Session& s) {
    const std::string text = tidyLibraryText(s.libraryText);
    switch (s.libraryCode) {
        case JERR_NO_SOI:
            return notFormat("JPEG");
        case JERR_INPUT_EMPTY:
            return makeError(ErrorCode::Truncated, "the file is empty");
        case JERR_INPUT_EOF:
            return makeError(ErrorCode::Truncated, "the JPEG data ends early");
        case JERR_FILE_READ:
            return readFailed();
        case JERR_OUT_OF_MEMORY:
            return makeError(ErrorCode::OutOfMemory, "not enough memory to decode the JPEG");
        case JERR_IMAGE_TOO_BIG:
        case JERR_WIDTH_OVERFLOW:
            return makeError(ErrorCode::TooLarge, "image too large for the JPEG decoder: " +
                                                      std::to_string(s.cinfo.image_width) + " x " +
                                                      std::to_string(s.cinfo.image_height));
        case JERR_NO_BACKING_STORE:
            return makeError(ErrorCode::TooLarge,
                             "the JPEG's coefficient buffers for " +
                                 std::to_string(s.cinfo.image_width) + " x " +
                                 std::to_string(s.cinfo.image_height) +
                                 " need more memory than its picture may take");
        case JERR_EMPTY_IMAGE:
            if (s.cinfo.image_width > 0 && s.cinfo.image_height > 0)
                return makeError(ErrorCode::Corrupt, "the JPEG frame has no colour components");
            return invalidImageSize(s.cinfo.image_width, s.cinfo.image_height);
        case JERR_BAD_PRECISION:
            return makeError(
                ErrorCode::Unsupported,
                "unsupported JPEG precision: " + std::to_string(s.libraryParam) + " bits a sample");
        case JERR_SOF_UNSUPPORTED:
            return makeError(ErrorCode::Unsupported,
                             "unsupported JPEG process: " + processName(s.libraryParam) +
                                 "(frame marker " + hexByte(s.libraryParam) + ")");
        case JERR_COMPONENT_COUNT:
            return makeError(
                ErrorCode::Unsupported,
                "unsupported JPEG with " + std::to_string(s.libraryParam) + " colour components");
        case JERR_ARITH_NOTIMPL:
        case JERR_NOT_COMPILED:
        case JERR_NOTIMPL:
        case JERR_CCIR601_NOTIMPL:
        case JERR_FRACT_SAMPLE_NOTIMPL:
        case JERR_CONVERSION_NOTIMPL:
            return makeError(ErrorCode::Unsupported, "unsupported JPEG variant: " + text);
        default:
            break;
    }
    if (!s.headerRead) return makeError(ErrorCode::Corrupt, "invalid JPEG header: " + text);
    return makeError(ErrorCode::Corrupt, "corrupt JPEG data " + whereDecoding(s) + ": " + text);
}

std::string corruptionText(const Session& s) {
    if (s.corruptionCode == JWRN_EXTRANEOUS_DATA) {
        // Noticed only at the next marker, so the place of the damage is unknown.
        const std::string scan =
            s.multiScan ? " in scan " + std::to_string(s.corruption.scan) : std::string();
        return "corrupt JPEG data" + scan + ": " + std::to_string(s.corruptionParams[0]) +
               " stray bytes before marker " + hexByte(s.corruptionParams[1]);
    }
    const std::string where = s.corruption.inHeader
                                  ? std::string("in the header")
                                  : whereInData(s, rowsAbove(s, s.corruption), s.corruption.scan);
    return "corrupt JPEG data " + where + ": " + tidyLibraryText(s.corruptionText);
}

DecodeError sessionResult(const Session& s) {
    switch (s.halt) {
        case Halt::Cancelled:
            return cancelled();
        case Halt::ReadFailed:
            return readFailed("at byte " + std::to_string(s.readOffset));
        default:
            break;
    }
    if (s.truncation.seen) {
        if (s.truncation.inHeader)
            return makeError(ErrorCode::Truncated, "truncated in the JPEG header");
        return makeError(ErrorCode::Truncated,
                         "truncated " + whereInData(s, truncatedRows(s), s.truncation.scan));
    }
    switch (s.halt) {
        case Halt::LibraryError:
            return libraryError(s);
        case Halt::TooManyScans:
            return makeError(ErrorCode::Corrupt,
                             "the JPEG has more than " + std::to_string(kMaxScans) + " scans");
        case Halt::Stalled:
            return makeError(ErrorCode::Corrupt, "the JPEG decoder stopped making progress at " +
                                                     rowOf(s, int(s.cinfo.output_scanline)));
        default:
            break;
    }
    if (s.corruption.seen) return makeError(ErrorCode::Corrupt, corruptionText(s));
    return DecodeError::success();
}

DecodeError unsupportedComponents(const jpeg_decompress_struct& c) {
    return makeError(ErrorCode::Unsupported,
                     "unsupported JPEG with " + std::to_string(c.num_components) +
                         (c.num_components == 1 ? " colour component" : " colour components"));
}

// JFIF densities as they are, in either unit; a unit-less ratio of 1:1 carries no resolution.
void readDensity(const jpeg_decompress_struct& c, ImageInfo& info) {
    info.aspectX = 100;
    info.aspectY = 100;
    if (!c.saw_JFIF_marker || c.X_density == 0 || c.Y_density == 0) return;
    if (c.density_unit == 0 && c.X_density == c.Y_density) return;
    info.aspectX = c.X_density;
    info.aspectY = c.Y_density;
}

int scaledDimension(int size, int scaleNum) {
    return static_cast<int>((int64_t(size) * scaleNum + 7) / 8);
}

// The converter from the page's embedded profile, or for CMYK the default one. RGB is
// converted in place, so its conversion is worked out while the first rows decode.
std::unique_ptr<ColourConverter> colourConverter(const Session& s) {
    const std::span<const uint8_t> profile(s.iccData, s.iccBytes);
    if (s.plan.fromCmyk)
        return ColourConverter::toSrgb(profile,
                                       {ColourModel::Cmyk, 1, 0, s.cinfo.saw_Adobe_marker != 0});
    if (s.plan.format == PixelFormat::Indexed8)
        return ColourConverter::toSrgb(profile, {ColourModel::Grey});
    return ColourConverter::toSrgbInBackground(profile, {ColourModel::Rgb});
}

DecodeError allocateInkRows(Session& s) {
    if (!s.plan.fromCmyk) return DecodeError::success();
    try {
        s.inkRows.assign(inkStride(s) * kRowsPerRead, 0);
    } catch (const std::bad_alloc&) {
        return makeError(ErrorCode::OutOfMemory, "not enough memory to decode the JPEG");
    }
    return DecodeError::success();
}

class JpegCodec final : public Codec {
  public:
    std::string_view name() const override { return "jpeg"; }

    bool recognises(std::span<const uint8_t> head) const override {
        return head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
    }

    DecodeError readInfo(ByteSource& source, int page, ImageInfo& info) const override {
        if (page != 0) return noSuchPage(page, 1);
        Session s(source, kHeaderChunkBytes);
        if (!runGuarded(s, openStep)) return sessionResult(s);
        s.headerRead = true;
        bool supported = false;
        const ColourPlan plan = planColour(s.cinfo, supported);
        if (!supported) return unsupportedComponents(s.cinfo);
        info.width = static_cast<int>(s.cinfo.image_width);
        info.height = static_cast<int>(s.cinfo.image_height);
        info.colors = plan.colors;
        info.pages = 1;
        info.format = plan.format;
        readDensity(s.cinfo, info);
        return DecodeError::success();
    }

    DecodeError decode(ByteSource& source, int page, PageSink& sink,
                       const DecodeOptions& options) const override {
        if (page != 0) return noSuchPage(page, 1);
        Session s(source, kDecodeChunkBytes);
        s.wantProfile = true;
        if (!runGuarded(s, openStep)) return sessionResult(s);
        s.headerRead = true;
        bool supported = false;
        s.plan = planColour(s.cinfo, supported);
        if (!supported) return unsupportedComponents(s.cinfo);
        s.options = options;
        if (!runGuarded(s, prepareStep)) return sessionResult(s);
        // A profile that cannot be read leaves the page as it is, not broken.
        if (!runGuarded(s, readProfileStep)) s.halt = Halt::None;
        s.colour = colourConverter(s);
        if (DecodeError error = allocateInkRows(s)) return error;

        DecodeError refusal;
        Raster* raster =
            sink.begin(static_cast<int>(s.cinfo.output_width),
                       static_cast<int>(s.cinfo.output_height), s.plan.format, refusal);
        if (!raster) {
            if (refusal.ok())
                refusal = makeError(ErrorCode::TooLarge, "the picture cannot be held");
            return refusal;
        }
        if (s.plan.format == PixelFormat::Indexed8) {
            raster->palette = greyRamp(256);
            if (s.colour) s.colour->convertPalette(raster->palette);
        }
        s.sink = &sink;
        s.raster = raster;
        runGuarded(s, decodeStep);
        return sessionResult(s);
    }

    void scaledSize(const ImageInfo& info, const DecodeOptions& options, int& width,
                    int& height) const override {
        width = info.width;
        height = info.height;
        if (options.coverWidth <= 0 || options.coverHeight <= 0) return;
        for (int m = 1; m <= 8; ++m) {
            const int w = scaledDimension(info.width, m);
            const int h = scaledDimension(info.height, m);
            if (w >= options.coverWidth && h >= options.coverHeight) {
                width = w;
                height = h;
                return;
            }
        }
    }
};

}  // namespace

const Codec& jpegCodec() {
    // Never destroyed: decode workers may still use it while the program exits.
    static const JpegCodec& codec = *new JpegCodec;
    return codec;
}

}  // namespace oxim
