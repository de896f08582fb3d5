/*
 * Serves requests from a window of source bytes, which gather refills when too few are left after
 * the current position. A source held in memory gets one window over its own bytes and is never
 * refilled. takeSlowly and peek gather first and then hand out what is there, so a short or empty
 * span means the end or a failure, told apart by ended_ and failed_.
 */
#include "sequential_reader.h"

#include <algorithm>
#include <cstring>

namespace oxim {

int64_t readFully(ByteSource& source, uint64_t offset, void* buffer, size_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const int64_t got = source.readAt(offset + done, out + done, count - done);
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

// A begin past the source's size gives an empty stretch, because end_ is never below begin.
SequentialReader::SequentialReader(ByteSource& source, uint64_t begin, uint64_t end)
    : source_(source),
      inMemory_(!source.memory().empty()),
      pos_(begin),
      end_(std::max(begin, std::min(end, source.size()))),
      windowStart_(begin) {
    if (!inMemory_) return;
    const auto memory = source.memory();
    window_ = memory.data();
    windowStart_ = 0;
    windowSize_ = static_cast<size_t>(std::min<uint64_t>(end_, memory.size()));
}

std::span<const uint8_t> SequentialReader::atHand(size_t count) const {
    const uint64_t at = pos_ - windowStart_;
    if (at >= windowSize_) return {};
    return {window_ + at, std::min<size_t>(count, windowSize_ - static_cast<size_t>(at))};
}

void SequentialReader::gather(size_t count) {
    if (inMemory_ || failed_ || pos_ >= end_) return;
    const size_t have = atHand(count).size();
    if (have >= count) return;
    // For take(5) with 2 bytes at hand and 200000 left, the target is 65536: the 2 are kept and
    // 65534 are read.
    const size_t target =
        static_cast<size_t>(std::min<uint64_t>(std::max(count, kChunkBytes), end_ - pos_));
    // What is at hand moves to the front, and the rest of the target is read after it.
    if (have > 0) std::memmove(buffer_.data(), window_ + (pos_ - windowStart_), have);
    // Growing keeps the bytes just moved but may reallocate, so window_ is set only afterwards.
    if (buffer_.size() < target) buffer_.resize(target);
    window_ = buffer_.data();
    windowStart_ = pos_;
    windowSize_ = have;
    const int64_t got = readFully(source_, pos_ + have, buffer_.data() + have, target - have);
    if (got < 0) {
        failed_ = true;
        return;
    }
    windowSize_ += static_cast<size_t>(got);
    // Pulling end_ in makes later calls to gather return without asking the source again.
    if (static_cast<size_t>(got) < target - have) end_ = windowStart_ + windowSize_;  // data ended
}

std::span<const uint8_t> SequentialReader::takeSlowly(size_t count) {
    gather(count);
    const auto part = atHand(count);
    pos_ += part.size();
    if (part.size() < count && !failed_) ended_ = true;
    return part;
}

bool SequentialReader::byteSlowly(uint8_t& out) {
    const auto part = takeSlowly(1);
    if (part.empty()) return false;
    out = part[0];
    return true;
}

std::span<const uint8_t> SequentialReader::peek() {
    gather(1);
    const auto part = atHand(SIZE_MAX);
    if (part.empty() && !failed_) ended_ = true;
    return part;
}

size_t SequentialReader::read(uint8_t* out, size_t count) {
    size_t done = 0;
    while (done < count) {
        // One peek shows no more than the current window, so a larger count takes several rounds.
        const auto part = peek();
        if (part.empty()) break;
        const size_t n = std::min(count - done, part.size());
        std::memcpy(out + done, part.data(), n);
        skip(n);
        done += n;
    }
    return done;
}

}  // namespace oxim
