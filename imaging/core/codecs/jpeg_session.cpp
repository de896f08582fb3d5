#include "jpeg_session.h"

// After jpeglib.h, whose types its message codes and macros use.
#include <jerror.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

#include "codec_errors.h"
#include "standard_palettes.h"

namespace oxim::jpeg {
namespace {

// Once the data has ended libjpeg keeps asking for more; past this many refills it is told the
// input is gone for good rather than spinning through a long marker segment of fake bytes.
constexpr int kMaxFillsPastEnd = 256;

Session& sessionOf(j_common_ptr cinfo) {
    return *static_cast<Session*>(cinfo->client_data);
}
Session& sessionOf(j_decompress_ptr cinfo) {
    return *static_cast<Session*>(cinfo->client_data);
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

bool isRestartMarker(int marker) {
    return marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7;
}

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
        if (code == JWRN_HIT_MARKER && !isRestartMarker(s.cinfo.unread_marker)) {
            if (!s.scanEnd.seen) s.scanEnd = incidentHere(s);
            s.scansEndedEarly.try_emplace(s.cinfo.input_scan_number, incidentHere(s));
        }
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

// Rows of a reduced picture are told as the rows of the file they come from.
std::string rowOf(const Session& s, int row) {
    const int64_t rows = s.cinfo.output_height ? s.cinfo.output_height : s.cinfo.image_height;
    return oxim::rowOf(int64_t(row) * s.cinfo.image_height / std::max<int64_t>(rows, 1),
                       s.cinfo.image_height);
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

}  // namespace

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

Session::~Session() {
    jpeg_destroy_decompress(&cinfo);
    std::free(iccData);  // allocated by jpeg_read_icc_profile
}

[[noreturn]] void haltSession(Session& s, Halt why) {
    s.halt = why;
    std::longjmp(s.jump, 1);
}

// Keep this frame free of locals: setjmp returns here a second time after a longjmp.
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

void setOutputStep(Session& s) {
    j_decompress_ptr c = &s.cinfo;
    c->out_color_space = s.plan.output;
    c->dct_method = JDCT_ISLOW;  // the defaults, stated: results then match djpeg's
    c->do_fancy_upsampling = TRUE;
    c->scale_num = static_cast<unsigned>(s.scaleNum);
    c->scale_denom = 8;
    jpeg_calc_output_dimensions(c);
    s.multiScan = jpeg_has_multiple_scans(c);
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

namespace {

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

// The rows of a file of several scans that some scan held data for, once the scans shown are
// in: a scan whose data ended early (at a marker, or where the file ends) holds the rows above
// that point, any other scan every row; no scan comes after the end of the file.
int rowsWithData(const Session& s) {
    const int height = static_cast<int>(s.cinfo.output_height);
    const int scans = s.truncation.seen ? s.truncation.scan : s.cinfo.input_scan_number;
    int rows = 0;
    for (int scan = 1; scan <= scans; ++scan) {
        const auto early = s.scansEndedEarly.find(scan);
        const bool cut = s.truncation.seen && scan == s.truncation.scan;
        if (early == s.scansEndedEarly.end() && !cut) return height;
        int held = early == s.scansEndedEarly.end() ? height : rowsAbove(s, early->second);
        if (cut) held = std::min(held, truncatedRows(s));
        rows = std::max(rows, held);
    }
    return rows;
}

}  // namespace

void beginOutputPass(Session& s) {
    if (s.multiScan) s.passDataRows = rowsWithData(s);
}

bool isPastTheData(const Session& s) {
    const int64_t read = s.cinfo.output_scanline;
    const int64_t blockRow = rowsPerImcuRow(s.cinfo);
    if (s.multiScan)
        return s.passDataRows < static_cast<int>(s.cinfo.output_height) &&
               read >= int64_t(s.passDataRows) + blockRow;
    return (s.truncation.seen && read >= int64_t(truncatedRows(s)) + blockRow) ||
           (s.scanEnd.seen && read >= int64_t(rowsAbove(s, s.scanEnd)) + blockRow);
}

size_t inkStride(const Session& s) {
    return size_t(s.cinfo.output_width) * 4;
}

void inkRowsToRgb(const Session& s, int count, uint8_t* rgb, size_t stride) {
    const JDIMENSION width = s.cinfo.output_width;
    if (s.colour) {
        s.colour->convertRows(s.inkRows.data(), inkStride(s), rgb, stride, int(width), count);
        return;
    }
    for (int i = 0; i < count; ++i)
        cmykRowToRgb(s.inkRows.data() + size_t(i) * inkStride(s), rgb + size_t(i) * stride, width,
                     s.cinfo.saw_Adobe_marker);
}

uint64_t coefficientBytes(const jpeg_decompress_struct& c) {
    uint64_t bytes = 0;
    for (int i = 0; i < c.num_components; ++i) {
        const jpeg_component_info& component = c.comp_info[i];
        bytes += uint64_t(component.width_in_blocks) * component.height_in_blocks * sizeof(JBLOCK);
    }
    return bytes;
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

DecodeError unsupportedComponents(const jpeg_decompress_struct& c) {
    return makeError(ErrorCode::Unsupported,
                     "unsupported JPEG with " + std::to_string(c.num_components) +
                         (c.num_components == 1 ? " colour component" : " colour components"));
}

DecodeError openSession(Session& s) {
    if (!runGuarded(s, openStep)) return sessionResult(s);
    s.headerRead = true;
    bool supported = false;
    s.plan = planColour(s.cinfo, supported);
    if (!supported) return unsupportedComponents(s.cinfo);
    // A profile that cannot be read leaves the page as it is, not broken.
    if (s.wantProfile && !runGuarded(s, readProfileStep)) s.halt = Halt::None;
    return DecodeError::success();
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

std::vector<uint32_t> greyPalette(const Session& s) {
    std::vector<uint32_t> palette = greyRamp(256);
    if (s.colour) s.colour->convertPalette(palette);
    return palette;
}

}  // namespace oxim::jpeg
