// TIFF through libtiff. Every directory of the file is a page. libtiff reads from the ByteSource
// through client I/O procs (never mapped); its messages go to per-handle handlers that keep the
// first error, so failures come back as plain DecodeErrors.
//
// Common kinds (bilevel, palette with or without alpha, grey, RGB, RGBA, CMYK, CIE L*a*b*, JPEG
// YCbCr) are decoded strip by strip or tile by tile; where the file's row layout already is the
// raster's, strips are decoded straight into the raster rows. Kinds libtiff only knows how to
// turn into RGBA (subsampled YCbCr without JPEG, old-style JPEG, LogLuv) go through its RGBA
// image interface band by band. L*a*b* is converted here rather than there, as libtiff's
// conversion misses sRGB by tens of levels.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "../cielab.h"
#include "../codec_registry.h"
#include "../colour/colour_converter.h"

namespace oxim {
namespace {

constexpr int kMaxPages = 65535;
// libtiff refuses single allocations above this (its own raw strip buffers, tag arrays).
constexpr tmsize_t kMaxLibraryAllocation = tmsize_t(512) << 20;
// Strips that decode to more than this are read row by row instead of into a scratch buffer.
constexpr uint64_t kMaxStripScratch = uint64_t(4) << 20;
// Strips of more rows than this are read row by row even when they could go straight into the
// raster, so that a single-strip picture still shows while it decodes.
constexpr uint32_t kMaxDirectStripRows = 256;
constexpr uint64_t kMaxTileScratch = uint64_t(64) << 20;
// Bands of the RGBA interface are kept below this many bytes of RGBA pixels.
constexpr uint64_t kMaxRgbaBand = uint64_t(4) << 20;
constexpr uint32_t kProgressRows = 16;

std::string plural(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// ---------------------------------------------------------------------------------------------
// Reading through the ByteSource

// Bytes already read, kept so that libtiff's small reads inside them need no system call.
struct ReadWindow {
    const uint8_t* data = nullptr;
    uint64_t offset = 0;
    size_t size = 0;

    bool covers(uint64_t at, uint64_t count) const {
        return data && at >= offset && at - offset <= size && size - (at - offset) >= count;
    }
};

struct Stream {
    ByteSource* source = nullptr;
    uint64_t size = 0;
    uint64_t position = 0;
    bool readFailed = false;
    ReadWindow windows[2];
};

tmsize_t streamRead(thandle_t handle, void* buffer, tmsize_t count) {
    auto* stream = static_cast<Stream*>(handle);
    if (count <= 0) return 0;
    for (const ReadWindow& window : stream->windows) {
        if (window.covers(stream->position, uint64_t(count))) {
            std::memcpy(buffer, window.data + (stream->position - window.offset), size_t(count));
            stream->position += uint64_t(count);
            return count;
        }
    }
    const int64_t got =
        stream->source->readAt(stream->position, buffer, static_cast<size_t>(count));
    if (got < 0) {
        // Answered as a short read: libtiff 4.5 adds a -1 to its count of bytes read and writes
        // before its buffer. The flag makes the failure a read error all the same.
        stream->readFailed = true;
        return 0;
    }
    stream->position += static_cast<uint64_t>(got);
    return static_cast<tmsize_t>(got);
}

tmsize_t streamWrite(thandle_t, void*, tmsize_t) {
    return -1;
}

toff_t streamSeek(thandle_t handle, toff_t offset, int whence) {
    auto* stream = static_cast<Stream*>(handle);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = stream->position;
    else if (whence == SEEK_END)
        base = stream->size;
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    // libtiff passes relative moves as two's complement in an unsigned offset.
    const auto delta = static_cast<int64_t>(offset);
    if (whence != SEEK_SET && delta < 0) {
        if (uint64_t(-(delta + 1)) + 1 > base) return static_cast<toff_t>(-1);
        stream->position = base - (uint64_t(-(delta + 1)) + 1);
    } else {
        if (offset > std::numeric_limits<uint64_t>::max() - base) return static_cast<toff_t>(-1);
        stream->position = base + offset;
    }
    return stream->position;
}

int streamClose(thandle_t) {
    return 0;
}
toff_t streamSize(thandle_t handle) {
    return static_cast<Stream*>(handle)->size;
}
int streamMap(thandle_t, tdata_t*, toff_t*) {
    return 0;
}
void streamUnmap(thandle_t, tdata_t, toff_t) {}

// ---------------------------------------------------------------------------------------------
// libtiff's messages

struct Diagnostics {
    std::string firstError;
};

std::string formatMessage(const char* module, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string message = text;
    // The module is often just the name we passed to the open call; keep only real ones.
    if (module && *module && std::strcmp(module, "image") != 0)
        message = std::string(module) + ": " + message;
    return message;
}

int collectError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* diagnostics = static_cast<Diagnostics*>(user);
    if (diagnostics->firstError.empty())
        diagnostics->firstError = formatMessage(module, format, args);
    return 1;  // handled: the library-wide handlers must not print it
}

// libtiff warns about much it copes with (unknown tags, odd but readable values); none of it
// changes the outcome, so warnings are dropped.
int dropWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// A few messages are raised where libtiff has no handle to route them through; those would reach
// the library-wide handlers, which print to stderr by default.
void silenceLibraryWideHandlers() {
    static const bool silenced = [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandlerExt(nullptr);
        TIFFSetWarningHandlerExt(nullptr);
        return true;
    }();
    (void)silenced;
}

// ---------------------------------------------------------------------------------------------
// Our own walk along the directory chain. It finds a page's directory with one read for each
// directory before it (libtiff then reads just that one), counts the pages, and tells a file cut
// short from a damaged one.

struct ChainReport {
    DecodeError broken;       // the header, or a directory up to the page, cannot be read
    int directories = 0;      // directories found (up to the walk's limit)
    uint64_t pageOffset = 0;  // where the page's directory lies; 0 when the chain ends before it
    // Set when values of the page's tags lie past the end: a likely cause when libtiff
    // refuses the page, though libtiff skips tags it can do without.
    DecodeError valuesPastEnd;
    // A few values of the page's directory, for plainer messages than libtiff's.
    uint64_t width = 1;
    uint64_t height = 1;
    uint64_t photometric = 0;
    bool hasColorMap = false;
    // The header and the first bytes at the page's directory, as read by the walk.
    uint8_t header[16] = {};
    size_t headerBytes = 0;
    std::vector<uint8_t> pageBytes;
};

uint64_t unpack(const uint8_t* p, int bytes, bool bigEndian) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        const int index = bigEndian ? i : bytes - 1 - i;
        v = (v << 8) | p[index];
    }
    return v;
}

int tiffTypeSize(uint64_t type) {
    switch (type) {
        case TIFF_BYTE:
        case TIFF_ASCII:
        case TIFF_SBYTE:
        case TIFF_UNDEFINED:
            return 1;
        case TIFF_SHORT:
        case TIFF_SSHORT:
            return 2;
        case TIFF_LONG:
        case TIFF_SLONG:
        case TIFF_FLOAT:
        case TIFF_IFD:
            return 4;
        case TIFF_RATIONAL:
        case TIFF_SRATIONAL:
        case TIFF_DOUBLE:
        case TIFF_LONG8:
        case TIFF_SLONG8:
        case TIFF_IFD8:
            return 8;
        default:
            return 0;
    }
}

class ChainWalker {
  public:
    ChainWalker(ByteSource& source, ChainReport& report)
        : source_(source), size_(source.size()), report_(report) {}

    // Walks directories 0 .. limit-1 (fewer when the chain ends), looking closely at `page`;
    // notes the offset of every directory it reads in `offsets` when given.
    void walk(int page, int limit, std::vector<uint64_t>* offsets = nullptr) {
        uint64_t offset = 0;
        if (!readHeader(offset)) return;
        std::set<uint64_t> seen;
        for (int index = 0; index < limit && offset != 0; ++index) {
            if (!seen.insert(offset).second) return;  // a loop: the chain ends here
            if (offsets) offsets->push_back(offset);
            if (index == page) report_.pageOffset = offset;
            if (!readDirectory(offset, index, index == page, index <= page)) {
                if (index == page) report_.pageOffset = 0;
                return;
            }
            ++report_.directories;
        }
    }

    // Reads the header and the directory of `page` at its known offset; false when the file no
    // longer reads as it did (the caller walks the chain then).
    bool visit(int page, const std::vector<uint64_t>& offsets) {
        uint64_t first = 0;
        if (!readHeader(first) || offsets.empty() || offsets.front() != first) return false;
        report_.directories = int(offsets.size());
        if (size_t(page) >= offsets.size()) return true;  // past the last page
        uint64_t offset = offsets[size_t(page)];
        report_.pageOffset = offset;
        if (!readDirectory(offset, page, true, true)) return false;
        return true;
    }

  private:
    bool readHeader(uint64_t& first) {
        uint8_t* header = report_.header;
        const int64_t got = source_.readAt(0, header, sizeof report_.header);
        report_.headerBytes = got > 0 ? size_t(got) : 0;
        if (got >= 4) {
            big_ = header[0] == 'M';
            bigTiff_ = unpack(header + 2, 2, big_) == 43;
        }
        if (got < (bigTiff_ ? 16 : 8)) {
            report_.broken = got < 0
                                 ? makeError(ErrorCode::ReadFailed, "the file cannot be read")
                                 : makeError(ErrorCode::Truncated, "truncated in the TIFF header");
            return false;
        }
        first = bigTiff_ ? unpack(header + 8, 8, big_) : unpack(header + 4, 4, big_);
        if (first == 0)
            report_.broken = makeError(ErrorCode::Corrupt, "the TIFF file holds no image");
        return first != 0;
    }

    // Reads the directory at `offset` and moves `offset` to the next one. A directory that
    // cannot be read ends the walk; it breaks the file only when the page asked for needs it.
    bool readDirectory(uint64_t& offset, int index, bool isPage, bool needed) {
        const int countBytes = bigTiff_ ? 8 : 2;
        const int entryBytes = bigTiff_ ? 20 : 12;
        const int linkBytes = bigTiff_ ? 8 : 4;
        auto which = [index] { return "the directory of page " + std::to_string(index + 1); };
        auto fail = [&](ErrorCode code, std::string text) {
            if (needed) report_.broken = makeError(code, std::move(text));
            return false;
        };
        if (offset >= size_ || size_ - offset < uint64_t(countBytes))
            return fail(ErrorCode::Truncated, which() + " lies past the end of the file");
        // One read usually holds a directory and its link to the next. The page's directory
        // gets a larger read, which often takes in its out-of-line values too, so that
        // libtiff can be served from it.
        uint8_t small[256];
        uint8_t* block = small;
        size_t blockBytes = sizeof small;
        if (isPage) {
            report_.pageBytes.resize(4096);
            block = report_.pageBytes.data();
            blockBytes = report_.pageBytes.size();
        }
        blockBytes = static_cast<size_t>(std::min<uint64_t>(blockBytes, size_ - offset));
        const int64_t got = source_.readAt(offset, block, blockBytes);
        if (got < 0) return fail(ErrorCode::ReadFailed, "the file cannot be read");
        if (isPage) report_.pageBytes.resize(size_t(got));
        if (got < countBytes) return fail(ErrorCode::Truncated, "truncated in " + which());
        const uint64_t entries = unpack(block, countBytes, big_);
        const uint64_t room = size_ - offset - uint64_t(countBytes);
        if (entries > room / entryBytes || room - entries * entryBytes < uint64_t(linkBytes))
            return fail(ErrorCode::Truncated, "truncated in " + which());
        const size_t entryTableBytes = size_t(entries) * entryBytes;
        const uint8_t* table = block + countBytes;
        const uint8_t* link = table + entryTableBytes;
        std::vector<uint8_t> more;
        if (uint64_t(countBytes) + entryTableBytes + linkBytes > uint64_t(got)) {
            // A large directory: the whole table for the page, else only the link.
            const uint64_t from = offset + countBytes + (isPage ? 0 : entryTableBytes);
            more.resize(isPage ? entryTableBytes + linkBytes : size_t(linkBytes));
            if (source_.readAt(from, more.data(), more.size()) != static_cast<int64_t>(more.size()))
                return fail(ErrorCode::Truncated, "truncated in " + which());
            table = isPage ? more.data() : nullptr;
            link = more.data() + (isPage ? entryTableBytes : 0);
        }
        if (isPage) noteEntries(table, entries, index);
        offset = unpack(link, linkBytes, big_);
        return true;
    }

    void noteEntries(const uint8_t* table, uint64_t entries, int index) {
        const int entryBytes = bigTiff_ ? 20 : 12;
        const int inlineBytes = bigTiff_ ? 8 : 4;
        for (uint64_t e = 0; e < entries; ++e) {
            const uint8_t* entry = table + e * entryBytes;
            const uint64_t tag = unpack(entry, 2, big_);
            const int typeSize = tiffTypeSize(unpack(entry + 2, 2, big_));
            const uint64_t count = unpack(entry + 4, bigTiff_ ? 8 : 4, big_);
            const uint8_t* field = entry + (bigTiff_ ? 12 : 8);
            if (tag == TIFFTAG_COLORMAP) report_.hasColorMap = true;
            if (typeSize == 0 || count > std::numeric_limits<uint64_t>::max() / 8) continue;
            if (count == 1 && (typeSize == 2 || typeSize == 4)) {
                const uint64_t value = unpack(field, typeSize, big_);
                if (tag == TIFFTAG_IMAGEWIDTH) report_.width = value;
                if (tag == TIFFTAG_IMAGELENGTH) report_.height = value;
                if (tag == TIFFTAG_PHOTOMETRIC) report_.photometric = value;
            }
            const uint64_t bytes = count * uint64_t(typeSize);
            if (bytes <= uint64_t(inlineBytes) || report_.valuesPastEnd) continue;
            const uint64_t at = unpack(field, inlineBytes, big_);
            if (at > size_ || size_ - at < bytes)
                report_.valuesPastEnd =
                    makeError(ErrorCode::Truncated,
                              "truncated: the values of tag " + std::to_string(tag) + " of page " +
                                  std::to_string(index + 1) + " lie past the end of the file");
        }
    }

    ByteSource& source_;
    uint64_t size_;
    ChainReport& report_;
    bool big_ = false;
    bool bigTiff_ = false;
};

// The directory offsets of the files walked last, so that paging through a long fax reads the
// header and the page's own directory rather than the whole chain for every page. Shared by
// every thread; entries are whole chains that were walked without fault.
class ChainCache {
public:
    static ChainCache& instance() {
        static ChainCache cache;
        return cache;
    }
    std::shared_ptr<const std::vector<uint64_t>> find(const std::string& identity) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first != identity) continue;
            entries_.splice(entries_.begin(), entries_, it);
            return entries_.front().second;
        }
        return nullptr;
    }
    void store(const std::string& identity, std::vector<uint64_t> offsets) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first == identity) {
                entries_.erase(it);
                break;
            }
        entries_.emplace_front(identity, std::make_shared<const std::vector<uint64_t>>(std::move(offsets)));
        if (entries_.size() > kEntries) entries_.pop_back();
    }

private:
    static constexpr size_t kEntries = 16;
    std::mutex mutex_;
    std::list<std::pair<std::string, std::shared_ptr<const std::vector<uint64_t>>>> entries_;
};

ChainReport walkChain(ByteSource& source, int page, int limit) {
    const std::string identity = source.identity();
    if (!identity.empty() && page >= 0) {
        if (auto offsets = ChainCache::instance().find(identity)) {
            ChainReport report;
            if (ChainWalker(source, report).visit(page, *offsets)) {
                report.directories = std::min(limit, int(offsets->size()));
                return report;
            }
        }
    }
    ChainReport report;
    std::vector<uint64_t> offsets;
    ChainWalker(source, report).walk(page, limit, &offsets);
    if (!identity.empty() && limit == kMaxPages && !report.broken)
        ChainCache::instance().store(identity, std::move(offsets));
    return report;
}

DecodeError noSuchPage(int page, int pages) {
    return makeError(ErrorCode::NoSuchPage, "page " + std::to_string(int64_t(page) + 1) +
                                                " does not exist: the file has " +
                                                plural(uint64_t(pages), "page", "pages"));
}

// ---------------------------------------------------------------------------------------------
// An open file

class TiffFile {
  public:
    TiffFile() = default;
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;
    ~TiffFile() {
        if (tif_) TIFFClose(tif_);
    }

    static bool hasTiffMagic(const uint8_t* p) {
        return (p[0] == 'I' && p[1] == 'I' && (p[2] == 42 || p[2] == 43) && p[3] == 0) ||
               (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && (p[3] == 42 || p[3] == 43));
    }

    // Opens the file at page `page`; `chain` is the walk that found the page, and must outlive
    // the file, which reads from the bytes it holds.
    DecodeError open(ByteSource& source, int page, const ChainReport& chain) {
        silenceLibraryWideHandlers();
        stream_.source = &source;
        stream_.size = source.size();
        stream_.windows[0] = {chain.header, 0, chain.headerBytes};
        stream_.windows[1] = {chain.pageBytes.data(), chain.pageOffset, chain.pageBytes.size()};
        if (chain.headerBytes >= 4 && !hasTiffMagic(chain.header))
            return makeError(ErrorCode::NotSupported, "not a TIFF file");
        if (chain.broken) return chain.broken;
        if (page < 0 || chain.pageOffset == 0)
            return noSuchPage(page, walkChain(source, -1, kMaxPages).directories);

        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (!options)
            return makeError(ErrorCode::OutOfMemory, "not enough memory to open the TIFF file");
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibraryAllocation);
        TIFFOpenOptionsSetErrorHandlerExtR(options, collectError, &diagnostics_);
        TIFFOpenOptionsSetWarningHandlerExtR(options, dropWarning, nullptr);
        // "m": never map; "h": read only the header, as the page's directory is read next.
        tif_ = TIFFClientOpenExt("image", "rmh", &stream_, streamRead, streamWrite, streamSeek,
                                 streamClose, streamSize, streamMap, streamUnmap, options);
        TIFFOpenOptionsFree(options);
        if (!tif_) return failure(ErrorCode::Corrupt, "the TIFF header cannot be read");
        if (TIFFSetSubDirectory(tif_, chain.pageOffset)) return {};
        return pageFailure(page, chain);
    }

    // The error for a failed library call: a read error, else `code` with `what` and the
    // library's own text.
    DecodeError failure(ErrorCode code, const std::string& what) const {
        if (stream_.readFailed) return makeError(ErrorCode::ReadFailed, "the file cannot be read");
        if (diagnostics_.firstError.empty()) return makeError(code, what);
        return makeError(code, what + " (" + diagnostics_.firstError + ")");
    }

    void clearError() { diagnostics_.firstError.clear(); }
    TIFF* get() const { return tif_; }
    uint64_t size() const { return stream_.size; }
    bool readFailed() const { return stream_.readFailed; }

  private:
    DecodeError pageFailure(int page, const ChainReport& chain) const {
        if (stream_.readFailed) return makeError(ErrorCode::ReadFailed, "the file cannot be read");
        if (chain.width == 0 || chain.height == 0)
            return makeError(ErrorCode::Corrupt, "invalid image size " +
                                                     std::to_string(chain.width) + " x " +
                                                     std::to_string(chain.height));
        if (chain.photometric == PHOTOMETRIC_PALETTE && !chain.hasColorMap)
            return makeError(ErrorCode::Corrupt, "palette image without a ColorMap");
        if (chain.valuesPastEnd) return chain.valuesPastEnd;
        return failure(ErrorCode::Corrupt,
                       "the directory of page " + std::to_string(page + 1) + " is damaged");
    }

    Stream stream_;
    Diagnostics diagnostics_;
    TIFF* tif_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// What a page holds and how it turns into a raster

enum class Kind {
    Bilevel,       // 1-bit grey or palette: rows copied as they are
    Indexed,       // grey or palette of 2..16 bits, one sample used
    PaletteAlpha,  // palette of 1..8 bits with an alpha sample
    Rgb,           // RGB (or JPEG YCbCr delivered as RGB) of 8 or 16 bits, maybe with alpha
    GreyAlpha,     // grey of 8 or 16 bits with alpha
    Cmyk,          // inks of 8 or 16 bits, maybe with alpha
    Lab,           // CIE L*a*b* of 8 or 16 bits, maybe with alpha
    RgbaImage,     // everything libtiff converts to RGBA itself
};

struct PageLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t photometric = 0;
    uint16_t bits = 1;
    uint16_t samples = 1;
    uint16_t compression = COMPRESSION_NONE;
    bool separatePlanes = false;
    bool tiled = false;
    Kind kind = Kind::Indexed;
    int alpha = -1;  // sample index of the alpha channel, -1 when there is none
    bool associatedAlpha = false;
    int planesUsed = 1;  // samples 0 .. planesUsed-1 are read
    PixelFormat format = PixelFormat::Rgb24;
    int64_t colors = 16777216;
};

const char* compressionName(uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE:
            return "none";
        case COMPRESSION_CCITTRLE:
            return "CCITT modified Huffman";
        case COMPRESSION_CCITTFAX3:
            return "CCITT G3";
        case COMPRESSION_CCITTFAX4:
            return "CCITT G4";
        case COMPRESSION_LZW:
            return "LZW";
        case COMPRESSION_OJPEG:
            return "old-style JPEG";
        case COMPRESSION_JPEG:
            return "JPEG";
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
            return "Deflate";
        case COMPRESSION_PACKBITS:
            return "PackBits";
        case COMPRESSION_JBIG:
            return "JBIG";
        case COMPRESSION_JP2000:
            return "JPEG 2000";
        default:
            return nullptr;
    }
}

DecodeError unsupported(const std::string& what) {
    return makeError(ErrorCode::Unsupported, "unsupported TIFF: " + what);
}

// Finds the alpha channel among the extra samples that follow `colourSamples`.
void findAlpha(TIFF* tif, int colourSamples, PageLayout& layout) {
    uint16_t count = 0;
    uint16_t* types = nullptr;
    if (layout.samples <= colourSamples) return;
    if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &types) || count == 0 || !types) return;
    if (types[0] == EXTRASAMPLE_ASSOCALPHA || types[0] == EXTRASAMPLE_UNASSALPHA) {
        layout.alpha = colourSamples;
        layout.associatedAlpha = types[0] == EXTRASAMPLE_ASSOCALPHA;
    }
}

DecodeError chooseRgbaImage(TIFF* tif, PageLayout& layout) {
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message)) return unsupported(message[0] ? message : "unknown layout");
    layout.kind = Kind::RgbaImage;
    const bool grey = layout.photometric == PHOTOMETRIC_MINISBLACK ||
                      layout.photometric == PHOTOMETRIC_MINISWHITE;
    const int colourSamples = grey ? 1 : 3;
    findAlpha(tif, colourSamples, layout);
    if (layout.alpha >= 0) {
        layout.format = PixelFormat::Rgba32;
    } else if (grey) {
        layout.format = PixelFormat::Indexed8;
        layout.colors = 256;
    } else {
        layout.format = PixelFormat::Rgb24;
    }
    return {};
}

DecodeError chooseGrey(TIFF* tif, PageLayout& layout) {
    findAlpha(tif, 1, layout);
    const uint16_t bits = layout.bits;
    if (bits == 1 || bits == 2 || bits == 4) {
        if (layout.samples != 1)
            return unsupported(std::to_string(bits) + "-bit grey with " +
                               plural(layout.samples, "sample", "samples") + " a pixel");
        layout.kind = bits == 1 ? Kind::Bilevel : Kind::Indexed;
        layout.format = bits == 1 ? PixelFormat::Bilevel : PixelFormat::Indexed8;
        layout.colors = int64_t(1) << bits;
        return {};
    }
    if (bits != 8 && bits != 16) return unsupported(std::to_string(bits) + " bits per sample");
    if (layout.alpha >= 0) {
        layout.kind = Kind::GreyAlpha;
        layout.format = PixelFormat::Rgba32;
        layout.planesUsed = 2;
        return {};
    }
    layout.kind = Kind::Indexed;
    layout.format = PixelFormat::Indexed8;
    layout.colors = bits == 8 ? 256 : 65536;
    return {};
}

DecodeError choosePalette(TIFF* tif, PageLayout& layout) {
    const uint16_t bits = layout.bits;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8)
        return unsupported("palette of " + std::to_string(bits) + " bits per sample");
    findAlpha(tif, 1, layout);
    if (layout.samples != (layout.alpha >= 0 ? 2 : 1))
        return unsupported("palette with " + plural(layout.samples, "sample", "samples") +
                           " a pixel");
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
        return makeError(ErrorCode::Corrupt, "palette image without a ColorMap");
    layout.colors = int64_t(1) << bits;
    if (layout.alpha >= 0) {
        // A colour map holds no premultiplied colours, so either kind of alpha reads the same.
        layout.kind = Kind::PaletteAlpha;
        layout.format = PixelFormat::Rgba32;
        layout.associatedAlpha = false;
        layout.planesUsed = 2;
        return {};
    }
    layout.kind = bits == 1 ? Kind::Bilevel : Kind::Indexed;
    layout.format = bits == 1 ? PixelFormat::Bilevel : PixelFormat::Indexed8;
    return {};
}

const char* colourKindName(Kind kind) {
    switch (kind) {
        case Kind::Cmyk:
            return "CMYK";
        case Kind::Lab:
            return "CIE L*a*b*";
        default:
            return "RGB";
    }
}

DecodeError chooseColour(TIFF* tif, Kind kind, int colourSamples, PageLayout& layout) {
    const std::string name = colourKindName(kind);
    if (layout.bits != 8 && layout.bits != 16)
        return unsupported(name + " of " + std::to_string(layout.bits) + " bits per sample");
    if (layout.samples < colourSamples)
        return makeError(
            ErrorCode::Corrupt,
            name + " image with only " + plural(layout.samples, "sample", "samples") + " a pixel");
    findAlpha(tif, colourSamples, layout);
    layout.kind = kind;
    layout.format = layout.alpha >= 0 ? PixelFormat::Rgba32 : PixelFormat::Rgb24;
    layout.planesUsed = colourSamples + (layout.alpha >= 0 ? 1 : 0);
    return {};
}

DecodeError chooseCmyk(TIFF* tif, PageLayout& layout) {
    uint16_t inkSet = INKSET_CMYK;
    TIFFGetField(tif, TIFFTAG_INKSET, &inkSet);
    if (inkSet != INKSET_CMYK)
        return unsupported("ink set " + std::to_string(inkSet) + " (not CMYK)");
    uint16_t inks = 4;
    TIFFGetField(tif, TIFFTAG_NUMBEROFINKS, &inks);
    if (inks != 4) return unsupported(plural(inks, "ink", "inks") + " (not CMYK)");
    return chooseColour(tif, Kind::Cmyk, 4, layout);
}

DecodeError chooseLab(TIFF* tif, PageLayout& layout) {
    if (layout.samples < 3)
        return unsupported("CIE L*a*b* with " + plural(layout.samples, "sample", "samples") +
                           " a pixel");
    // The planes path combines samples in the raster's 8-bit pixels, too narrow for L*a*b*.
    if (layout.separatePlanes) return unsupported("CIE L*a*b* in separate planes");
    if (DecodeError error = chooseColour(tif, Kind::Lab, 3, layout)) return error;
    // a* and b* are signed, so premultiplied L*a*b* is not a thing writers store; an alpha
    // marked associated is read as it stands.
    layout.associatedAlpha = false;
    return {};
}

DecodeError analysePage(TIFF* tif, PageLayout& layout) {
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0)
        return makeError(ErrorCode::Corrupt, "invalid image size " + std::to_string(width) + " x " +
                                                 std::to_string(height));
    if (width > uint32_t(std::numeric_limits<int>::max()) ||
        height > uint32_t(std::numeric_limits<int>::max()))
        return makeError(ErrorCode::TooLarge, "image too large: " + std::to_string(width) + " x " +
                                                  std::to_string(height));
    layout.width = width;
    layout.height = height;

    uint16_t planar = PLANARCONFIG_CONTIG, sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &layout.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &layout.photometric))
        return makeError(ErrorCode::Corrupt, "the PhotometricInterpretation tag is missing");
    layout.tiled = TIFFIsTiled(tif) != 0;
    layout.separatePlanes = planar == PLANARCONFIG_SEPARATE && layout.samples > 1;

    if (!TIFFIsCODECConfigured(layout.compression)) {
        const char* name = compressionName(layout.compression);
        return unsupported("compression " + std::to_string(layout.compression) +
                           (name ? std::string(" (") + name + ")" : std::string()));
    }
    if (sampleFormat == SAMPLEFORMAT_IEEEFP) return unsupported("floating-point samples");
    if (sampleFormat != SAMPLEFORMAT_UINT && sampleFormat != SAMPLEFORMAT_VOID)
        return unsupported("signed or complex samples (SampleFormat " +
                           std::to_string(sampleFormat) + ")");
    if (layout.bits == 0 || layout.samples == 0)
        return makeError(ErrorCode::Corrupt, "BitsPerSample or SamplesPerPixel is 0");
    // libtiff's JPEG codec is built for 8-bit samples only.
    if (layout.compression == COMPRESSION_JPEG && layout.bits != 8)
        return unsupported("JPEG with " + std::to_string(layout.bits) + " bits per sample");

    if (layout.compression == COMPRESSION_OJPEG) return chooseRgbaImage(tif, layout);
    switch (layout.photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
            return chooseGrey(tif, layout);
        case PHOTOMETRIC_PALETTE:
            return choosePalette(tif, layout);
        case PHOTOMETRIC_RGB:
            return chooseColour(tif, Kind::Rgb, 3, layout);
        case PHOTOMETRIC_SEPARATED:
            return chooseCmyk(tif, layout);
        case PHOTOMETRIC_YCBCR:
            if (layout.compression == COMPRESSION_JPEG && !layout.separatePlanes &&
                layout.bits == 8) {
                // libjpeg does the colour conversion and upsampling; rows then are plain RGB.
                if (!TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
                    return makeError(ErrorCode::Corrupt, "JPEG YCbCr data cannot be set up");
                return chooseColour(tif, Kind::Rgb, 3, layout);
            }
            return chooseRgbaImage(tif, layout);
        case PHOTOMETRIC_CIELAB:
            return chooseLab(tif, layout);
        case PHOTOMETRIC_LOGL:
        case PHOTOMETRIC_LOGLUV:
            return chooseRgbaImage(tif, layout);
        default:
            return unsupported("photometric interpretation " + std::to_string(layout.photometric));
    }
}

// Horizontal and vertical resolution as integers in the ratio the file gives.
void readAspect(TIFF* tif, ImageInfo& info) {
    float x = 0, y = 0;
    uint16_t unit = RESUNIT_INCH;
    info.aspectX = info.aspectY = 100;
    if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y))
        return;
    if (!(x > 0) || !(y > 0) || !std::isfinite(x) || !std::isfinite(y)) return;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    double dx = x, dy = y;
    if (unit == RESUNIT_CENTIMETER) {
        dx *= 2.54;
        dy *= 2.54;
    }
    // Rounded as they are when that keeps their ratio within 1 %; small or fractional values
    // are scaled up first, huge ones down.
    double scale = 1;
    const double roundedX = std::round(dx), roundedY = std::round(dy);
    const bool keepsRatio = roundedX >= 1 && roundedY >= 1 &&
                            std::abs(roundedX / roundedY - dx / dy) <= 0.01 * (dx / dy);
    if (!keepsRatio) scale = 100 / std::min(dx, dy);
    const double larger = std::max(dx, dy) * scale;
    if (larger > 1e6) scale *= 1e6 / larger;
    info.aspectX = std::max(1, static_cast<int>(std::lround(dx * scale)));
    info.aspectY = std::max(1, static_cast<int>(std::lround(dy * scale)));
}

// ---------------------------------------------------------------------------------------------
// Sample conversion

inline uint8_t to8(uint8_t v) {
    return v;
}
inline uint8_t to8(uint16_t v) {
    return static_cast<uint8_t>((uint32_t(v) + 128) / 257);
}

template <typename T>
inline T sampleAt(const uint8_t* row, size_t index) {
    T v;
    std::memcpy(&v, row + index * sizeof(T), sizeof(T));
    return v;
}

inline uint8_t unpremultiply(uint8_t c, uint8_t a) {
    if (a == 0) return 0;
    if (a == 255) return c;
    return static_cast<uint8_t>(std::min<unsigned>(255, (unsigned(c) * 255 + a / 2) / a));
}

inline uint8_t inkToLight(uint8_t ink, uint8_t black) {
    return static_cast<uint8_t>(((255 - ink) * (255 - black) + 127) / 255);
}
// 16-bit inks are combined at their own precision and rounded to 8 bits once.
inline uint8_t inkToLight(uint16_t ink, uint16_t black) {
    const uint32_t light = (uint32_t(65535 - ink) * uint32_t(65535 - black) + 32767) / 65535;
    return to8(static_cast<uint16_t>(light));
}

// TIFF's CIELab encoding: L* over the whole unsigned range, a* and b* signed (in 1/256 steps
// for 16 bits).
inline void labToPixel(const LabToSrgb& lab, uint8_t l, uint8_t a, uint8_t b, uint8_t* rgb) {
    lab.convert(l * (100.0 / 255), int8_t(a), int8_t(b), rgb);
}
inline void labToPixel(const LabToSrgb& lab, uint16_t l, uint16_t a, uint16_t b, uint8_t* rgb) {
    lab.convert(l * (100.0 / 65535), int16_t(a) / 256.0, int16_t(b) / 256.0, rgb);
}

// The white the page's L*a*b* is relative to: its WhitePoint's, else D50.
LabToSrgb labConversion(TIFF* tif) {
    float* white = nullptr;
    if (TIFFGetField(tif, TIFFTAG_WHITEPOINT, &white) && white != nullptr)
        return LabToSrgb(white[0], white[1]);
    return LabToSrgb();
}

// Sample `index` of a row of `bits`-bit samples (8 and 16 bits whole bytes and words, fewer
// packed from the most significant bit).
inline unsigned packedSample(const uint8_t* row, size_t index, int bits) {
    if (bits == 8) return row[index];
    if (bits == 16) return sampleAt<uint16_t>(row, index);
    const size_t bit = index * size_t(bits);
    return (row[bit / 8] >> (8 - bits - int(bit % 8))) & ((1u << bits) - 1);
}

inline uint8_t sampleTo8(unsigned v, int bits) {
    if (bits == 16) return to8(static_cast<uint16_t>(v));
    return static_cast<uint8_t>(v * 255 / ((1u << bits) - 1));
}

inline void finishAlphaPixel(uint8_t* px, bool associated) {
    if (!associated) return;
    px[0] = unpremultiply(px[0], px[3]);
    px[1] = unpremultiply(px[1], px[3]);
    px[2] = unpremultiply(px[2], px[3]);
}

// How the samples of one decoded row are laid out: the page's, or one plane's (one sample).
struct RowShape {
    Kind kind;
    int bits;
    int samples;  // samples a pixel in the row
    int alpha;
    bool associated;
    const uint32_t* colourMap;  // PaletteAlpha: 0xFFRRGGBB for every value of `bits` bits
    const LabToSrgb* lab;       // Lab: the page's conversion
    const ColourConverter* inks = nullptr;  // CMYK through the page's profile; else the formula
};

inline void putColour(uint32_t argb, uint8_t* dst) {
    dst[0] = uint8_t(argb >> 16);
    dst[1] = uint8_t(argb >> 8);
    dst[2] = uint8_t(argb);
}

template <typename T>
inline void takeAlpha(const RowShape& shape, const uint8_t* src, size_t base, uint8_t* px) {
    px[3] = to8(sampleAt<T>(src, base + size_t(shape.alpha)));
    finishAlphaPixel(px, shape.associated);
}

// The converter reads the inks and passes over the other samples; alpha is taken as for the
// other kinds.
template <typename T>
void convertInkRow(const RowShape& shape, const uint8_t* src, uint8_t* dst, uint32_t count) {
    shape.inks->convert(src, dst, count);
    if (shape.alpha < 0) return;
    for (uint32_t x = 0; x < count; ++x)
        takeAlpha<T>(shape, src, size_t(x) * size_t(shape.samples), dst + 4 * size_t(x));
}

// The last ink plane of a pixel: cyan, magenta and yellow wait in the pixel itself.
template <typename T>
void convertInkPlanes(const RowShape& shape, const uint8_t* blackPlane, uint8_t* dst,
                      uint32_t count) {
    const size_t out = shape.alpha >= 0 ? 4 : 3;
    std::vector<uint8_t> inks(size_t(count) * 4);
    for (uint32_t x = 0; x < count; ++x) {
        std::memcpy(&inks[4 * size_t(x)], dst + x * out, 3);
        inks[4 * size_t(x) + 3] = to8(sampleAt<T>(blackPlane, x));
    }
    shape.inks->convert(inks.data(), dst, count);
}

template <typename T>
void convertColourRow(const RowShape& shape, const uint8_t* src, uint8_t* dst, uint32_t count) {
    const size_t step = size_t(shape.samples);
    const bool alpha = shape.alpha >= 0;
    const size_t out = alpha ? 4 : 3;
    for (uint32_t x = 0; x < count; ++x, dst += out) {
        const size_t base = x * step;
        switch (shape.kind) {
            case Kind::Rgb:
                dst[0] = to8(sampleAt<T>(src, base));
                dst[1] = to8(sampleAt<T>(src, base + 1));
                dst[2] = to8(sampleAt<T>(src, base + 2));
                break;
            case Kind::GreyAlpha:
                dst[0] = dst[1] = dst[2] = to8(sampleAt<T>(src, base));
                break;
            case Kind::Lab:
                labToPixel(*shape.lab, sampleAt<T>(src, base), sampleAt<T>(src, base + 1),
                           sampleAt<T>(src, base + 2), dst);
                break;
            default: {  // Cmyk
                const T k = sampleAt<T>(src, base + 3);
                dst[0] = inkToLight(sampleAt<T>(src, base), k);
                dst[1] = inkToLight(sampleAt<T>(src, base + 1), k);
                dst[2] = inkToLight(sampleAt<T>(src, base + 2), k);
                break;
            }
        }
        if (alpha) takeAlpha<T>(shape, src, base, dst);
    }
}

template <typename T>
void pickSampleRow(const uint8_t* src, uint8_t* dst, uint32_t count, int samples) {
    for (uint32_t x = 0; x < count; ++x)
        dst[x] = to8(sampleAt<T>(src, size_t(x) * size_t(samples)));
}

void unpackRow(const uint8_t* src, uint8_t* dst, uint32_t count, int bits) {
    for (uint32_t x = 0; x < count; ++x) dst[x] = static_cast<uint8_t>(packedSample(src, x, bits));
}

// Colour from the map, alpha scaled to 8 bits.
void convertPaletteAlphaRow(const RowShape& shape, const uint8_t* src, uint8_t* dst,
                            uint32_t count) {
    const size_t step = size_t(shape.samples);
    for (uint32_t x = 0; x < count; ++x, dst += 4) {
        putColour(shape.colourMap[packedSample(src, x * step, shape.bits)], dst);
        dst[3] =
            sampleTo8(packedSample(src, x * step + size_t(shape.alpha), shape.bits), shape.bits);
    }
}

// Converts `count` pixels of a row in `shape` to raster pixels at `dst`. `src` may equal `dst`
// when the layouts are the same (8-bit RGBA with associated alpha).
void convertRow(const RowShape& shape, const uint8_t* src, uint8_t* dst, uint32_t count) {
    switch (shape.kind) {
        case Kind::Bilevel:
            std::memmove(dst, src, (size_t(count) + 7) / 8);
            return;
        case Kind::Indexed:
            if (shape.bits < 8) return unpackRow(src, dst, count, shape.bits);
            if (shape.bits == 8 && shape.samples == 1) {
                std::memmove(dst, src, count);
                return;
            }
            if (shape.bits == 8) return pickSampleRow<uint8_t>(src, dst, count, shape.samples);
            return pickSampleRow<uint16_t>(src, dst, count, shape.samples);
        case Kind::PaletteAlpha:
            return convertPaletteAlphaRow(shape, src, dst, count);
        default:
            if (shape.inks) {
                if (shape.bits == 8) return convertInkRow<uint8_t>(shape, src, dst, count);
                return convertInkRow<uint16_t>(shape, src, dst, count);
            }
            if (shape.bits == 8) return convertColourRow<uint8_t>(shape, src, dst, count);
            return convertColourRow<uint16_t>(shape, src, dst, count);
    }
}

// Puts one plane's row (sample `plane` of each pixel) into raster pixels; the pixel is finished
// (inks combined with black, alpha undone) by the last plane read.
template <typename T>
void applyPlaneRowT(const RowShape& shape, int plane, bool last, const uint8_t* src, uint8_t* dst,
                    uint32_t count) {
    const bool alpha = shape.alpha >= 0;
    const size_t out = alpha ? 4 : 3;
    for (uint32_t x = 0; x < count; ++x, dst += out) {
        const uint8_t v = to8(sampleAt<T>(src, x));
        if (plane == shape.alpha) {
            dst[3] = v;
        } else if (shape.kind == Kind::GreyAlpha) {
            dst[0] = dst[1] = dst[2] = v;
        } else if (shape.kind == Kind::Cmyk && plane == 3) {
            dst[0] = inkToLight(dst[0], v);
            dst[1] = inkToLight(dst[1], v);
            dst[2] = inkToLight(dst[2], v);
        } else {
            dst[plane] = v;
        }
        if (last && alpha) finishAlphaPixel(dst, shape.associated);
    }
}

void applyPaletteAlphaPlaneRow(const RowShape& shape, int plane, const uint8_t* src, uint8_t* dst,
                               uint32_t count) {
    for (uint32_t x = 0; x < count; ++x, dst += 4) {
        const unsigned v = packedSample(src, x, shape.bits);
        if (plane == shape.alpha)
            dst[3] = sampleTo8(v, shape.bits);
        else
            putColour(shape.colourMap[v], dst);
    }
}

void applyPlaneRow(const RowShape& shape, int plane, bool last, const uint8_t* src, uint8_t* dst,
                   uint32_t count) {
    if (shape.inks && plane == 3) {
        if (shape.bits == 8) return convertInkPlanes<uint8_t>(shape, src, dst, count);
        return convertInkPlanes<uint16_t>(shape, src, dst, count);
    }
    if (shape.kind == Kind::PaletteAlpha)
        return applyPaletteAlphaPlaneRow(shape, plane, src, dst, count);
    if (shape.bits == 8) return applyPlaneRowT<uint8_t>(shape, plane, last, src, dst, count);
    applyPlaneRowT<uint16_t>(shape, plane, last, src, dst, count);
}

uint32_t packGrey(int level) {
    const auto v = static_cast<uint32_t>(level);
    return 0xFF000000u | (v << 16) | (v << 8) | v;
}

// The ColorMap as 0xFFRRGGBB entries, one for each value of `bits` bits (libtiff holds that
// many, whatever the file's count).
std::vector<uint32_t> readColourMap(TIFF* tif, int bits) {
    std::vector<uint32_t> colours;
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) return colours;
    const size_t entries = size_t(1) << bits;
    for (size_t i = 0; i < entries; ++i)
        colours.push_back(0xFF000000u | (uint32_t(to8(red[i])) << 16) |
                          (uint32_t(to8(green[i])) << 8) | to8(blue[i]));
    return colours;
}

std::vector<uint32_t> buildPalette(TIFF* tif, const PageLayout& layout) {
    std::vector<uint32_t> palette;
    if (layout.format == PixelFormat::Rgb24 || layout.format == PixelFormat::Rgba32) return palette;
    // The RGBA interface hands out grey already the right way round.
    const bool inverted =
        layout.photometric == PHOTOMETRIC_MINISWHITE && layout.kind != Kind::RgbaImage;
    if (layout.photometric == PHOTOMETRIC_PALETTE) return readColourMap(tif, layout.bits);
    // Grey: indices are grey levels; 16-bit levels are already reduced to 8 bits.
    const int levels = layout.bits >= 8 || layout.kind == Kind::RgbaImage ? 256 : 1 << layout.bits;
    for (int i = 0; i < levels; ++i) {
        const int level = i * 255 / (levels - 1);
        palette.push_back(packGrey(inverted ? 255 - level : level));
    }
    return palette;
}

size_t pixelOffset(PixelFormat format, uint32_t x) {
    switch (format) {
        case PixelFormat::Bilevel:
            return x / 8;
        case PixelFormat::Indexed8:
            return x;
        case PixelFormat::Rgb24:
            return size_t(x) * 3;
        case PixelFormat::Rgba32:
            return size_t(x) * 4;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The page's colours through its ICC profile

// Where a page's colours are converted: in its palette; as CMYK becomes RGB; or, for pages that
// are RGB (or grey with alpha) already, in the raster rows before they are reported.
enum class ColourStage { None, Palette, Inks, Rows };

struct PageColour {
    ColourStage stage = ColourStage::None;
    std::unique_ptr<ColourConverter> converter;
};

std::span<const uint8_t> embeddedProfile(TIFF* tif) {
    uint32_t bytes = 0;
    const void* data = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_ICCPROFILE, &bytes, &data) || !data) return {};
    return {static_cast<const uint8_t*>(data), bytes};
}

// The stage and the samples the converter is handed there. Pages whose pixels libtiff turned
// into RGB from another space (CIE L*a*b*, LogLuv) are not what their profile describes.
ColourStage colourStage(const PageLayout& layout, SampleLayout& samples, int& outputExtra) {
    const bool grey = layout.photometric == PHOTOMETRIC_MINISBLACK ||
                      layout.photometric == PHOTOMETRIC_MINISWHITE;
    outputExtra = layout.format == PixelFormat::Rgba32 ? 1 : 0;
    if (layout.kind == Kind::Cmyk) {
        // Separate planes are put together as 8-bit inks in the pixel (convertInkPlanes).
        samples = layout.separatePlanes
                      ? SampleLayout{ColourModel::Cmyk}
                      : SampleLayout{ColourModel::Cmyk, layout.bits / 8, layout.samples - 4};
        return ColourStage::Inks;
    }
    if (layout.format == PixelFormat::Bilevel || layout.format == PixelFormat::Indexed8) {
        if (!grey && layout.photometric != PHOTOMETRIC_PALETTE) return ColourStage::None;
        samples.model = grey ? ColourModel::Grey : ColourModel::Rgb;
        outputExtra = 0;
        return ColourStage::Palette;
    }
    if (grey) {
        // Grey with alpha is held as RGBA with equal channels: the red is read, the rest passed
        // over, and the same four bytes written back.
        samples = {ColourModel::Grey, 1, 3};
        return ColourStage::Rows;
    }
    // Palette pages with alpha are held as RGBA from their colour map.
    if (layout.photometric != PHOTOMETRIC_RGB && layout.photometric != PHOTOMETRIC_YCBCR &&
        layout.photometric != PHOTOMETRIC_PALETTE)
        return ColourStage::None;
    samples = {ColourModel::Rgb, 1, outputExtra};
    return ColourStage::Rows;
}

PageColour pageColour(TIFF* tif, const PageLayout& layout) {
    SampleLayout samples;
    int outputExtra = 0;
    PageColour colour;
    colour.stage = colourStage(layout, samples, outputExtra);
    if (colour.stage == ColourStage::None) return {};
    // Rows are converted in place, so their conversion is worked out while the first rows
    // decode.
    const std::span<const uint8_t> profile = embeddedProfile(tif);
    colour.converter = colour.stage == ColourStage::Rows
                           ? ColourConverter::toSrgbInBackground(profile, samples, outputExtra)
                           : ColourConverter::toSrgb(profile, samples, outputExtra);
    if (!colour.converter) return {};
    return colour;
}

// ---------------------------------------------------------------------------------------------
// Decoding one page

class PageDecoder {
  public:
    PageDecoder(TiffFile& file, const PageLayout& layout, Raster& raster, PageSink& sink,
                const PageColour& colour)
        : file_(file),
          tif_(file.get()),
          layout_(layout),
          raster_(raster),
          sink_(sink),
          colour_(colour) {
        if (layout.kind == Kind::PaletteAlpha) colourMap_ = readColourMap(tif_, layout.bits);
        if (layout.kind == Kind::Lab) lab_ = labConversion(tif_);
    }

    DecodeError run() {
        if (layout_.kind == Kind::RgbaImage) return decodeRgbaImage();
        if (layout_.tiled) return decodeTiles();
        return decodeStrips();
    }

  private:
    // The shape of the rows libtiff hands over: the page's, or a single plane's.
    RowShape rowShape() const {
        const bool onePlane = layout_.separatePlanes;
        RowShape shape{layout_.kind,
                       layout_.bits,
                       onePlane ? 1 : layout_.samples,
                       layout_.alpha,
                       layout_.associatedAlpha,
                       colourMap_.data(),
                       &lab_};
        if (colour_.stage == ColourStage::Inks) shape.inks = colour_.converter.get();
        return shape;
    }

    bool usesPlanes() const { return layout_.separatePlanes && layout_.planesUsed > 1; }

    // The bytes the converters read for a row of `pixels`; libtiff's row must hold as many.
    uint64_t convertedRowBytes(uint32_t pixels) const {
        const uint64_t samples = layout_.separatePlanes ? 1 : layout_.samples;
        return (uint64_t(pixels) * samples * layout_.bits + 7) / 8;
    }

    DecodeError rowSizeMismatch(uint64_t rowBytes, uint32_t pixels) const {
        return makeError(ErrorCode::Corrupt, "rows of " + std::to_string(rowBytes) +
                                                 " bytes cannot hold " + std::to_string(pixels) +
                                                 " pixels of this layout");
    }

    // Whether decoded rows already are raster rows (bar the row padding).
    bool rowsAreRasterRows() const {
        if (layout_.separatePlanes && layout_.planesUsed > 1) return false;
        const int samples = layout_.separatePlanes ? 1 : layout_.samples;
        switch (layout_.kind) {
            case Kind::Bilevel:
                return true;
            case Kind::Indexed:
                return layout_.bits == 8 && samples == 1;
            case Kind::Rgb:
                return layout_.bits == 8 && (samples == 3 || (samples == 4 && layout_.alpha == 3));
            default:
                return false;
        }
    }

    bool progress(uint32_t rowEnd) {
        if (colour_.stage == ColourStage::Rows && rowEnd > convertedRows_) {
            uint8_t* first = raster_.row(static_cast<int>(convertedRows_));
            colour_.converter->convertRows(first, raster_.stride(), first, raster_.stride(),
                                           raster_.width(), int(rowEnd - convertedRows_));
            convertedRows_ = rowEnd;
        }
        return sink_.progress(0, 0, static_cast<int>(rowEnd));
    }

    std::string rowText(uint32_t row) const {
        return "row " + std::to_string(row) + " of " + std::to_string(layout_.height);
    }

    // Checks that strip or tile `index`, which begins at `row`, lies inside the data.
    DecodeError checkStrile(uint32_t index, uint32_t row) const {
        const char* what = layout_.tiled ? "tile " : "strip ";
        int err = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tif_, index, &err);
        const uint64_t bytes = err ? 0 : TIFFGetStrileByteCountWithErr(tif_, index, &err);
        if (err)
            return file_.failure(ErrorCode::Corrupt, std::string("the place of ") + what +
                                                         std::to_string(index) + " cannot be read");
        if (bytes == 0)
            return makeError(ErrorCode::Corrupt, std::string(what) + std::to_string(index) +
                                                     " has no data (at " + rowText(row) + ")");
        if (offset >= file_.size())
            return makeError(ErrorCode::Truncated, std::string(what) + std::to_string(index) +
                                                       " lies past the end of the file (at " +
                                                       rowText(row) + ")");
        if (file_.size() - offset < bytes)
            return makeError(ErrorCode::Truncated, "truncated at " + rowText(row) + ": " + what +
                                                       std::to_string(index) +
                                                       " ends past the end of the file");
        return {};
    }

    DecodeError readFailure(uint32_t index, uint32_t row) const {
        if (file_.readFailed())
            return makeError(ErrorCode::ReadFailed, "the file cannot be read at " + rowText(row));
        const char* what = layout_.tiled ? "tile " : "strip ";
        return file_.failure(ErrorCode::Corrupt, std::string("corrupt data in ") + what +
                                                     std::to_string(index) + " at " + rowText(row));
    }

    DecodeError readStrip(uint32_t strip, uint32_t row, uint8_t* buffer, uint64_t bytes) {
        if (DecodeError error = checkStrile(strip, row)) return error;
        file_.clearError();
        if (TIFFReadEncodedStrip(tif_, strip, buffer, static_cast<tmsize_t>(bytes)) < 0)
            return readFailure(strip, row);
        return {};
    }

    DecodeError readTile(uint32_t tile, uint32_t row, uint8_t* buffer, uint64_t bytes) {
        if (DecodeError error = checkStrile(tile, row)) return error;
        file_.clearError();
        if (TIFFReadEncodedTile(tif_, tile, buffer, static_cast<tmsize_t>(bytes)) < 0)
            return readFailure(tile, row);
        return {};
    }

    DecodeError allocate(std::vector<uint8_t>& buffer, uint64_t bytes) {
        try {
            buffer.assign(static_cast<size_t>(bytes), 0);
        } catch (const std::bad_alloc&) {
            return makeError(ErrorCode::OutOfMemory,
                             "not enough memory for a TIFF decoding buffer");
        }
        return {};
    }

    // Rows decoded packed (`packed` bytes each) at the start of `count` raster rows from `row`
    // are moved to their own rows; the last moves first so no row is overwritten before it moves.
    void spreadRows(uint32_t row, uint32_t count, uint64_t packed) {
        const size_t stride = raster_.stride();
        if (packed == stride) return;
        uint8_t* base = raster_.row(static_cast<int>(row));
        for (uint32_t r = count; r-- > 1;)
            std::memmove(base + r * stride, base + r * packed, packed);
    }

    void finishDirectRows(uint32_t row, uint32_t count) {
        if (layout_.alpha < 0 || !layout_.associatedAlpha) return;
        const RowShape shape = rowShape();
        for (uint32_t r = 0; r < count; ++r) {
            uint8_t* line = raster_.row(static_cast<int>(row + r));
            convertRow(shape, line, line, layout_.width);
        }
    }

    DecodeError decodeStrips() {
        uint32_t rowsPerStrip = layout_.height;
        TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, layout_.height);
        const uint64_t scanline = TIFFScanlineSize64(tif_);
        if (scanline == 0)
            return file_.failure(ErrorCode::Corrupt, "the row size cannot be computed");
        if (scanline < convertedRowBytes(layout_.width))
            return rowSizeMismatch(scanline, layout_.width);
        const uint64_t stripBytes = scanline * rowsPerStrip;
        const bool direct = rowsAreRasterRows() && scanline <= raster_.stride();
        if (direct && rowsPerStrip <= kMaxDirectStripRows)
            return decodeStripsDirect(rowsPerStrip, scanline);
        if (stripBytes > kMaxStripScratch || (direct && rowsPerStrip > kMaxDirectStripRows))
            return decodeScanlines(scanline, direct);
        return decodeStripsBuffered(rowsPerStrip, scanline);
    }

    DecodeError decodeStripsDirect(uint32_t rowsPerStrip, uint64_t scanline) {
        for (uint32_t row = 0, strip = 0; row < layout_.height; row += rowsPerStrip, ++strip) {
            const uint32_t count = std::min(rowsPerStrip, layout_.height - row);
            uint8_t* target = raster_.row(static_cast<int>(row));
            if (DecodeError error = readStrip(strip, row, target, scanline * count)) return error;
            spreadRows(row, count, scanline);
            finishDirectRows(row, count);
            if (!progress(row + count))
                return makeError(ErrorCode::Cancelled, "decoding cancelled");
        }
        return {};
    }

    DecodeError decodeStripsBuffered(uint32_t rowsPerStrip, uint64_t scanline) {
        std::vector<uint8_t> scratch;
        if (DecodeError error = allocate(scratch, scanline * rowsPerStrip)) return error;
        const RowShape shape = rowShape();
        const int planes = usesPlanes() ? layout_.planesUsed : 1;
        for (uint32_t row = 0; row < layout_.height; row += rowsPerStrip) {
            const uint32_t count = std::min(rowsPerStrip, layout_.height - row);
            for (int plane = 0; plane < planes; ++plane) {
                const uint32_t strip = TIFFComputeStrip(tif_, row, uint16_t(plane));
                if (DecodeError error = readStrip(strip, row, scratch.data(), scanline * count))
                    return error;
                for (uint32_t r = 0; r < count; ++r) {
                    const uint8_t* src = scratch.data() + r * scanline;
                    uint8_t* dst = raster_.row(static_cast<int>(row + r));
                    if (usesPlanes())
                        applyPlaneRow(shape, plane, plane == planes - 1, src, dst, layout_.width);
                    else
                        convertRow(shape, src, dst, layout_.width);
                }
            }
            if (!progress(row + count))
                return makeError(ErrorCode::Cancelled, "decoding cancelled");
        }
        return {};
    }

    // Row by row, for strips too large to buffer. Planes are read one after the other, so with
    // separate planes the rows become final while the last plane is read.
    DecodeError decodeScanlines(uint64_t scanline, bool direct) {
        std::vector<uint8_t> scratch;
        if (!direct)
            if (DecodeError error = allocate(scratch, scanline)) return error;
        const RowShape shape = rowShape();
        const int planes = usesPlanes() ? layout_.planesUsed : 1;
        uint32_t rowsPerStrip = layout_.height;
        TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, layout_.height);
        for (int plane = 0; plane < planes; ++plane) {
            const bool last = plane == planes - 1;
            uint32_t reported = 0;
            for (uint32_t row = 0; row < layout_.height; ++row) {
                uint8_t* dst = raster_.row(static_cast<int>(row));
                uint8_t* buffer = direct ? dst : scratch.data();
                const uint32_t strip = TIFFComputeStrip(tif_, row, uint16_t(plane));
                if (row % rowsPerStrip == 0)
                    if (DecodeError error = checkStrile(strip, row)) return error;
                file_.clearError();
                if (TIFFReadScanline(tif_, buffer, row, uint16_t(plane)) < 0)
                    return readFailure(strip, row);
                if (usesPlanes())
                    applyPlaneRow(shape, plane, last, buffer, dst, layout_.width);
                else if (direct)
                    finishDirectRows(row, 1);
                else
                    convertRow(shape, buffer, dst, layout_.width);
                const uint32_t done = row + 1;
                if (last && (done - reported >= kProgressRows || done == layout_.height)) {
                    reported = done;
                    if (!progress(done))
                        return makeError(ErrorCode::Cancelled, "decoding cancelled");
                }
            }
        }
        return {};
    }

    DecodeError decodeTiles() {
        uint32_t tileWidth = 0, tileHeight = 0;
        TIFFGetField(tif_, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tif_, TIFFTAG_TILELENGTH, &tileHeight);
        if (tileWidth == 0 || tileHeight == 0)
            return makeError(ErrorCode::Corrupt, "invalid tile size " + std::to_string(tileWidth) +
                                                     " x " + std::to_string(tileHeight));
        if (layout_.bits < 8 && tileWidth % 8 != 0)
            return unsupported("tiles " + std::to_string(tileWidth) +
                               " pixels wide with bit-packed samples");
        const uint64_t tileBytes = TIFFTileSize64(tif_);
        const uint64_t tileRowBytes = TIFFTileRowSize64(tif_);
        if (tileBytes == 0 || tileRowBytes == 0 || tileRowBytes * tileHeight > tileBytes)
            return file_.failure(ErrorCode::Corrupt, "the tile size cannot be computed");
        if (tileRowBytes < convertedRowBytes(tileWidth))
            return rowSizeMismatch(tileRowBytes, tileWidth);
        if (tileBytes > kMaxTileScratch)
            return unsupported("tiles of " + std::to_string(tileWidth) + " x " +
                               std::to_string(tileHeight) + " pixels are too large");
        std::vector<uint8_t> scratch;
        if (DecodeError error = allocate(scratch, tileBytes)) return error;

        const RowShape shape = rowShape();
        const int planes = usesPlanes() ? layout_.planesUsed : 1;
        for (uint32_t row = 0; row < layout_.height; row += tileHeight) {
            const uint32_t rows = std::min(tileHeight, layout_.height - row);
            for (int plane = 0; plane < planes; ++plane) {
                for (uint32_t column = 0; column < layout_.width; column += tileWidth) {
                    const uint32_t columns = std::min(tileWidth, layout_.width - column);
                    const uint32_t tile = TIFFComputeTile(tif_, column, row, 0, uint16_t(plane));
                    if (DecodeError error = readTile(tile, row, scratch.data(), tileBytes))
                        return error;
                    const size_t offset = pixelOffset(layout_.format, column);
                    for (uint32_t r = 0; r < rows; ++r) {
                        const uint8_t* src = scratch.data() + r * tileRowBytes;
                        uint8_t* dst = raster_.row(static_cast<int>(row + r)) + offset;
                        if (usesPlanes())
                            applyPlaneRow(shape, plane, plane == planes - 1, src, dst, columns);
                        else
                            convertRow(shape, src, dst, columns);
                    }
                }
            }
            if (!progress(row + rows)) return makeError(ErrorCode::Cancelled, "decoding cancelled");
        }
        return {};
    }

    // Rows of a strip, or of a row of tiles.
    uint32_t rgbaUnitRows() const {
        uint32_t unit = 0;
        if (layout_.tiled)
            TIFFGetField(tif_, TIFFTAG_TILELENGTH, &unit);
        else
            TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &unit);
        return std::clamp<uint32_t>(unit, 1, layout_.height);
    }

    // Every strip or tile (of every plane) that holds `row` lies inside the data.
    DecodeError checkBandStriles(uint32_t row) const {
        const int planes = layout_.separatePlanes ? layout_.samples : 1;
        uint32_t tileWidth = layout_.width;
        if (layout_.tiled) TIFFGetField(tif_, TIFFTAG_TILEWIDTH, &tileWidth);
        tileWidth = std::max<uint32_t>(tileWidth, 1);
        for (int plane = 0; plane < planes; ++plane) {
            for (uint32_t column = 0; column < layout_.width; column += tileWidth) {
                const uint32_t index = layout_.tiled
                                           ? TIFFComputeTile(tif_, column, row, 0, uint16_t(plane))
                                           : TIFFComputeStrip(tif_, row, uint16_t(plane));
                if (DecodeError error = checkStrile(index, row)) return error;
                if (!layout_.tiled) break;
            }
        }
        return {};
    }

    // Rows per band of the RGBA interface: whole strips or tile rows where they are small, so
    // each is decoded once; else a slice, which libtiff decodes again from the strip's start.
    uint32_t rgbaBandRows() const {
        const uint32_t unit = rgbaUnitRows();
        const uint64_t rowBytes = uint64_t(layout_.width) * 4;
        if (rowBytes * unit <= kMaxRgbaBand) return unit;
        uint16_t horizontal = 1, vertical = 1;
        TIFFGetFieldDefaulted(tif_, TIFFTAG_YCBCRSUBSAMPLING, &horizontal, &vertical);
        const uint32_t step = std::clamp<uint32_t>(vertical, 1, 4);
        const uint64_t rows = std::max<uint64_t>(1, kMaxRgbaBand / rowBytes);
        return static_cast<uint32_t>(std::max<uint64_t>(step, rows / step * step));
    }

    void storeRgbaRow(const uint32_t* src, uint8_t* dst) const {
        for (uint32_t x = 0; x < layout_.width; ++x) {
            const uint32_t abgr = src[x];
            switch (layout_.format) {
                case PixelFormat::Indexed8:
                    dst[x] = uint8_t(TIFFGetR(abgr));
                    break;
                case PixelFormat::Rgb24:
                    dst[3 * x] = uint8_t(TIFFGetR(abgr));
                    dst[3 * x + 1] = uint8_t(TIFFGetG(abgr));
                    dst[3 * x + 2] = uint8_t(TIFFGetB(abgr));
                    break;
                default: {
                    // The interface hands out premultiplied colour whatever the file stored.
                    uint8_t* px = dst + 4 * size_t(x);
                    px[3] = uint8_t(TIFFGetA(abgr));
                    px[0] = unpremultiply(uint8_t(TIFFGetR(abgr)), px[3]);
                    px[1] = unpremultiply(uint8_t(TIFFGetG(abgr)), px[3]);
                    px[2] = unpremultiply(uint8_t(TIFFGetB(abgr)), px[3]);
                    break;
                }
            }
        }
    }

    DecodeError decodeRgbaImage() {
        char message[1024] = {};
        TIFFRGBAImage image{};
        file_.clearError();
        if (!TIFFRGBAImageBegin(&image, tif_, 1, message)) {
            // Begin may have allocated part of its state before failing.
            TIFFRGBAImageEnd(&image);
            return unsupported(message[0] ? message : "unknown layout");
        }
        std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> guard(&image, TIFFRGBAImageEnd);
        // Rows come in the order the file stores them, as in the other paths.
        image.req_orientation = image.orientation;
        const uint32_t bandRows = rgbaBandRows();
        std::vector<uint32_t> band;
        try {
            band.assign(size_t(layout_.width) * bandRows, 0);
        } catch (const std::bad_alloc&) {
            return makeError(ErrorCode::OutOfMemory,
                             "not enough memory for a TIFF decoding buffer");
        }
        const uint32_t unitRows = rgbaUnitRows();
        for (uint32_t row = 0, rows = 0; row < layout_.height; row += rows) {
            // A band never crosses a strip or tile row, so checking where it starts covers it.
            rows = std::min({bandRows, layout_.height - row, unitRows - row % unitRows});
            if (row % unitRows == 0)
                if (DecodeError error = checkBandStriles(row)) return error;
            image.row_offset = static_cast<int>(row);
            image.col_offset = 0;
            file_.clearError();
            if (!TIFFRGBAImageGet(&image, band.data(), layout_.width, rows))
                return file_.failure(ErrorCode::Corrupt, "corrupt data at " + rowText(row));
            for (uint32_t r = 0; r < rows; ++r)
                storeRgbaRow(band.data() + size_t(r) * layout_.width,
                             raster_.row(static_cast<int>(row + r)));
            if (!progress(row + rows)) return makeError(ErrorCode::Cancelled, "decoding cancelled");
        }
        return {};
    }

    TiffFile& file_;
    TIFF* tif_;
    const PageLayout& layout_;
    Raster& raster_;
    PageSink& sink_;
    std::vector<uint32_t> colourMap_;  // PaletteAlpha only
    LabToSrgb lab_;                    // Lab only
    const PageColour& colour_;
    uint32_t convertedRows_ = 0;  // rows whose colours the Rows stage has converted
};

// libtiff reads an 8-bit palette page without a ColorMap as grey (or RGB) without a word; the
// page's own directory tells.
bool isPaletteWithoutColorMap(const ChainReport& chain, const PageLayout& layout) {
    return chain.photometric == PHOTOMETRIC_PALETTE && !chain.hasColorMap &&
           layout.photometric != PHOTOMETRIC_PALETTE;
}

DecodeError openPage(ByteSource& source, int page, const ChainReport& chain, TiffFile& file,
                     PageLayout& layout) {
    if (DecodeError error = file.open(source, page, chain)) return error;
    if (DecodeError error = analysePage(file.get(), layout)) {
        if (file.readFailed()) return makeError(ErrorCode::ReadFailed, "the file cannot be read");
        return error;
    }
    if (isPaletteWithoutColorMap(chain, layout))
        return makeError(ErrorCode::Corrupt, "palette image without a ColorMap");
    return {};
}

class TiffCodec final : public Codec {
  public:
    std::string_view name() const override { return "tiff"; }

    bool recognises(std::span<const uint8_t> head) const override {
        return head.size() >= 4 && TiffFile::hasTiffMagic(head.data());
    }

    DecodeError readInfo(ByteSource& source, int page, ImageInfo& info) const override {
        // One walk finds the page and counts them all.
        const ChainReport chain = walkChain(source, page, kMaxPages);
        TiffFile file;
        PageLayout layout;
        if (DecodeError error = openPage(source, page, chain, file, layout)) return error;
        info.width = static_cast<int>(layout.width);
        info.height = static_cast<int>(layout.height);
        info.colors = layout.colors;
        info.format = layout.format;
        readAspect(file.get(), info);
        info.pages = chain.directories;
        return {};
    }

    DecodeError decode(ByteSource& source, int page, PageSink& sink,
                       const DecodeOptions& options) const override {
        (void)options;
        const ChainReport chain = walkChain(source, page, page < kMaxPages ? page + 1 : kMaxPages);
        TiffFile file;
        PageLayout layout;
        if (DecodeError error = openPage(source, page, chain, file, layout)) return error;
        DecodeError error;
        Raster* raster = sink.begin(static_cast<int>(layout.width), static_cast<int>(layout.height),
                                    layout.format, error);
        if (!raster) return error;
        raster->palette = buildPalette(file.get(), layout);
        const PageColour colour = pageColour(file.get(), layout);
        if (colour.stage == ColourStage::Palette) colour.converter->convertPalette(raster->palette);
        return PageDecoder(file, layout, *raster, sink, colour).run();
    }
};

}  // namespace

const Codec& tiffCodec() {
    static const TiffCodec codec;
    return codec;
}

}  // namespace oxim
