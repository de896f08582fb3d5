// A source that holds its bytes but not in memory() view, so codecs read it as they read a
// file, answering every read with at most `piece` bytes (as a pipe or a network file may) and
// failing every read that reaches `failFrom`. Counts the reads it was asked for.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "core/byte_source.h"

namespace oxtest {

class StingySource final : public oxim::ByteSource {
  public:
    StingySource(std::span<const uint8_t> bytes, size_t piece, uint64_t failFrom = UINT64_MAX)
        : bytes_(bytes), piece_(piece), failFrom_(failFrom) {}
    uint64_t size() const override { return bytes_.size(); }
    int64_t readAt(uint64_t offset, void* buffer, size_t count) override {
        ++reads;
        if (offset + std::min(count, piece_) > failFrom_) return -1;
        if (offset >= bytes_.size()) return 0;
        const size_t n = std::min({count, piece_, size_t(bytes_.size() - offset)});
        std::memcpy(buffer, bytes_.data() + offset, n);
        return int64_t(n);
    }

    int reads = 0;

  private:
    std::span<const uint8_t> bytes_;
    size_t piece_;
    uint64_t failFrom_;
};

}  // namespace oxtest
