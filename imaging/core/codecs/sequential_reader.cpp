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

SequentialReader::SequentialReader(ByteSource& source, uint64_t begin, uint64_t end)
    : source_(source),
      memory_(source.memory()),
      inMemory_(!memory_.empty()),
      pos_(begin),
      end_(std::max(begin, std::min(end, source.size()))),
      bufferStart_(begin) {
    if (inMemory_)
        memory_ = memory_.first(static_cast<size_t>(std::min<uint64_t>(end_, memory_.size())));
}

std::span<const uint8_t> SequentialReader::atHand(size_t count) const {
    if (inMemory_) {
        if (pos_ >= memory_.size()) return {};
        const size_t n = std::min<size_t>(count, memory_.size() - static_cast<size_t>(pos_));
        return memory_.subspan(static_cast<size_t>(pos_), n);
    }
    const uint64_t bufferEnd = bufferStart_ + filled_;
    if (pos_ < bufferStart_ || pos_ >= bufferEnd) return {};
    const size_t n = std::min<uint64_t>(count, bufferEnd - pos_);
    return {buffer_.data() + (pos_ - bufferStart_), n};
}

void SequentialReader::gather(size_t count) {
    if (inMemory_ || failed_ || pos_ >= end_) return;
    const size_t have = atHand(count).size();
    if (have >= count) return;
    const size_t target =
        static_cast<size_t>(std::min<uint64_t>(std::max(count, kChunkBytes), end_ - pos_));
    // What is at hand moves to the front, and the rest of the target is read after it.
    if (have > 0) std::memmove(buffer_.data(), buffer_.data() + (pos_ - bufferStart_), have);
    if (buffer_.size() < target) buffer_.resize(target);
    bufferStart_ = pos_;
    filled_ = have;
    const int64_t got = readFully(source_, pos_ + have, buffer_.data() + have, target - have);
    if (got < 0) {
        failed_ = true;
        return;
    }
    filled_ += static_cast<size_t>(got);
    if (static_cast<size_t>(got) < target - have) end_ = bufferStart_ + filled_;  // data ended
}

std::span<const uint8_t> SequentialReader::take(size_t count) {
    gather(count);
    const auto part = atHand(count);
    pos_ += part.size();
    if (part.size() < count && !failed_) ended_ = true;
    return part;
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
        const auto part = peek();
        if (part.empty()) break;
        const size_t n = std::min(count - done, part.size());
        std::memcpy(out + done, part.data(), n);
        skip(n);
        done += n;
    }
    return done;
}

bool SequentialReader::byte(uint8_t& out) {
    const auto part = take(1);
    if (part.empty()) return false;
    out = part[0];
    return true;
}

}  // namespace oxim
