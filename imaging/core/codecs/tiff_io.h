// libtiff's view of a ByteSource: client I/O procs that read through the source (never mapping
// it) and serve reads inside bytes already read from them, and per-handle message handlers that
// keep the first error, so that a failed library call becomes a plain DecodeError.
#pragma once

#include <tiffio.h>

#include <array>
#include <cstdint>
#include <string>

#include "../byte_source.h"
#include "../decode_error.h"

namespace oxim {

// Bytes of the file already read, kept so that libtiff's small reads inside them need no
// system call.
struct ReadWindow {
    const uint8_t* data = nullptr;
    uint64_t offset = 0;
    size_t size = 0;

    bool covers(uint64_t at, uint64_t count) const {
        return data && at >= offset && at - offset <= size && size - (at - offset) >= count;
    }
};

// One file open in libtiff. Used by one thread at a time, like its source.
class TiffFile {
  public:
    TiffFile() = default;
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;
    ~TiffFile();

    // True when the first four bytes of `p` are a TIFF or BigTIFF signature.
    static bool hasTiffMagic(const uint8_t* p);

    // Opens `source` in libtiff, reading only its header. The bytes of `known` are served from
    // memory; they, like the source, must outlive the file.
    DecodeError open(ByteSource& source, const std::array<ReadWindow, 2>& known);
    // Makes the directory at `offset` the current one; false when libtiff cannot read it.
    bool readDirectory(uint64_t offset);

    // The error for a failed library call: a read error, else `code` with `what` and the
    // library's own text.
    DecodeError failure(ErrorCode code, const std::string& what) const;
    // Forgets the library's last error, before a call whose failure is to be told apart.
    void clearError() { firstError_.clear(); }

    TIFF* get() const { return tif_; }
    uint64_t size() const { return stream_.size; }
    // The source reported a read error to one of libtiff's reads.
    bool sourceFailed() const { return stream_.readFailed; }

    // Where libtiff's reads go: the procs find the file through its handle.
    struct Stream {
        ByteSource* source = nullptr;
        uint64_t size = 0;
        uint64_t position = 0;
        bool readFailed = false;
        std::array<ReadWindow, 2> windows;
    };

  private:
    Stream stream_;
    std::string firstError_;
    TIFF* tif_ = nullptr;
};

}  // namespace oxim
