// Front-to-back reading of a stretch of a ByteSource, for codecs that walk their data in file
// order. Bytes the source holds in memory are handed out where they lie; a file is read in
// chunks into the reader's own buffer. A read that comes back short is asked again, so only the
// end of the data or a read error cuts a request short. One thread at a time, like the source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "../byte_source.h"

namespace oxim {

// Reads `count` bytes at `offset`, asking again after short reads; answers how many were read
// (fewer only at the end of the data), or -1 when the source fails.
int64_t readFully(ByteSource& source, uint64_t offset, void* buffer, size_t count);

class SequentialReader {
  public:
    static constexpr size_t kChunkBytes = 64 * 1024;

    // Reads bytes [begin, end) of `source`; an end past the source's size is its size.
    explicit SequentialReader(ByteSource& source, uint64_t begin = 0,
                              uint64_t end = std::numeric_limits<uint64_t>::max());

    // The next `count` bytes in one piece, fewer only where the stretch ends or a read fails.
    // The span stays valid until the next call.
    std::span<const uint8_t> take(size_t count);
    // The bytes at hand from the current position on (read first when none are), without
    // moving past them; empty at the end of the stretch or after a failed read.
    std::span<const uint8_t> peek();
    // Moves past `count` bytes of what peek() answered.
    void skip(size_t count) { pos_ += count; }
    // Copies up to `count` bytes; answers how many there were.
    size_t read(uint8_t* out, size_t count);
    bool byte(uint8_t& out);

    // Where the next byte comes from, counted from the start of the source.
    uint64_t offset() const { return pos_; }
    // A read of the source failed; nothing more is read then.
    bool failed() const { return failed_; }
    // A request asked for more than the stretch held.
    bool ended() const { return ended_; }

  private:
    // Bytes at hand from the current position on, at most `count`.
    std::span<const uint8_t> atHand(size_t count) const;
    // Makes `count` bytes from the current position lie in one piece where the data has them.
    void gather(size_t count);

    ByteSource& source_;
    std::span<const uint8_t> memory_;  // the source's own bytes, up to the end of the stretch
    const bool inMemory_;
    uint64_t pos_;
    uint64_t end_;
    std::vector<uint8_t> buffer_;  // files only: bytes [bufferStart_, bufferStart_ + filled_)
    uint64_t bufferStart_;
    size_t filled_ = 0;
    bool failed_ = false;
    bool ended_ = false;
};

}  // namespace oxim
