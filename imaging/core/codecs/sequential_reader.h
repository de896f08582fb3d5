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
    std::span<const uint8_t> take(size_t count) {
        const uint64_t at = pos_ - windowStart_;
        if (at > windowSize_ || windowSize_ - at < count) return takeSlowly(count);
        pos_ += count;
        return {window_ + at, count};
    }
    // The bytes at hand from the current position on (read first when none are), without
    // moving past them; empty at the end of the stretch or after a failed read.
    std::span<const uint8_t> peek();
    // Moves past `count` bytes of what peek() answered.
    void skip(size_t count) { pos_ += count; }
    // Copies up to `count` bytes; answers how many there were.
    size_t read(uint8_t* out, size_t count);
    bool byte(uint8_t& out) {
        const uint64_t at = pos_ - windowStart_;
        if (at >= windowSize_) return byteSlowly(out);
        out = window_[at];
        ++pos_;
        return true;
    }

    // Where the next byte comes from, counted from the start of the source.
    uint64_t offset() const { return pos_; }
    // A read of the source failed; nothing more is read then.
    bool failed() const { return failed_; }
    // A request asked for more than the stretch held.
    bool ended() const { return ended_; }

  private:
    std::span<const uint8_t> takeSlowly(size_t count);
    bool byteSlowly(uint8_t& out);
    // Bytes at hand from the current position on, at most `count`.
    std::span<const uint8_t> atHand(size_t count) const;
    // Makes `count` bytes from the current position lie in one piece where the data has them.
    void gather(size_t count);

    ByteSource& source_;
    const bool inMemory_;  // the source holds its bytes in memory, and the window is them
    uint64_t pos_;
    uint64_t end_;
    // Bytes at hand: [windowStart_, windowStart_ + windowSize_) of the source.
    const uint8_t* window_ = nullptr;
    uint64_t windowStart_ = 0;
    size_t windowSize_ = 0;
    std::vector<uint8_t> buffer_;  // files only: what the window shows
    bool failed_ = false;
    bool ended_ = false;
};

}  // namespace oxim
