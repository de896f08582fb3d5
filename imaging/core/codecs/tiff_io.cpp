#include "tiff_io.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "codec_errors.h"

namespace oxim {
namespace {

// libtiff refuses single allocations above this (its own raw strip buffers, tag arrays).
constexpr tmsize_t kMaxLibraryAllocation = tmsize_t(512) << 20;

tmsize_t streamRead(thandle_t handle, void* buffer, tmsize_t count) {
    auto* stream = static_cast<TiffFile::Stream*>(handle);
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
    auto* stream = static_cast<TiffFile::Stream*>(handle);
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
    return static_cast<TiffFile::Stream*>(handle)->size;
}
int streamMap(thandle_t, tdata_t*, toff_t*) {
    return 0;
}
void streamUnmap(thandle_t, tdata_t, toff_t) {}

// libtiff's messages go to the handlers of the handle that raised them.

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
    auto* firstError = static_cast<std::string*>(user);
    if (firstError->empty()) *firstError = formatMessage(module, format, args);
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

}  // namespace

TiffFile::~TiffFile() {
    if (tif_) TIFFClose(tif_);
}

bool TiffFile::hasTiffMagic(const uint8_t* p) {
    return (p[0] == 'I' && p[1] == 'I' && (p[2] == 42 || p[2] == 43) && p[3] == 0) ||
           (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && (p[3] == 42 || p[3] == 43));
}

DecodeError TiffFile::open(ByteSource& source, const std::array<ReadWindow, 2>& known) {
    silenceLibraryWideHandlers();
    stream_.source = &source;
    stream_.size = source.size();
    stream_.windows = known;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return makeError(ErrorCode::OutOfMemory, "not enough memory to open the TIFF file");
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibraryAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, collectError, &firstError_);
    TIFFOpenOptionsSetWarningHandlerExtR(options, dropWarning, nullptr);
    // "m": never map; "h": read only the header, as the page's directory is read next.
    tif_ = TIFFClientOpenExt("image", "rmh", &stream_, streamRead, streamWrite, streamSeek,
                             streamClose, streamSize, streamMap, streamUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tif_) return failure(ErrorCode::Corrupt, "the TIFF header cannot be read");
    return {};
}

bool TiffFile::readDirectory(uint64_t offset) {
    return TIFFSetSubDirectory(tif_, offset) != 0;
}

DecodeError TiffFile::failure(ErrorCode code, const std::string& what) const {
    if (stream_.readFailed) return readFailed();
    if (firstError_.empty()) return makeError(code, what);
    return makeError(code, what + " (" + firstError_ + ")");
}

}  // namespace oxim
