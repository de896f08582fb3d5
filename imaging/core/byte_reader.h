// Bounds-checked little- and big-endian reads from bytes in memory. A read past the end
// answers 0 and leaves the reader failed, so a parser can read a whole header and test once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace oxim {

class ByteReader {
  public:
    explicit ByteReader(std::span<const uint8_t> bytes, size_t position = 0)
        : bytes_(bytes), pos_(position), failed_(position > bytes.size()) {}

    uint8_t u8() { return has(1) ? bytes_[pos_++] : fail8(); }
    uint16_t u16le() {
        if (!has(2)) return fail8();
        uint16_t v = uint16_t(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint16_t u16be() {
        if (!has(2)) return fail8();
        uint16_t v = uint16_t((bytes_[pos_] << 8) | bytes_[pos_ + 1]);
        pos_ += 2;
        return v;
    }
    uint32_t u32le() {
        if (!has(4)) return fail8();
        uint32_t v = uint32_t(bytes_[pos_]) | (uint32_t(bytes_[pos_ + 1]) << 8) |
                     (uint32_t(bytes_[pos_ + 2]) << 16) | (uint32_t(bytes_[pos_ + 3]) << 24);
        pos_ += 4;
        return v;
    }
    int32_t s32le() { return static_cast<int32_t>(u32le()); }
    int16_t s16le() { return static_cast<int16_t>(u16le()); }

    // Skips `count` bytes; fails (and stops at the end) when fewer remain.
    void skip(size_t count) {
        if (!has(count)) {
            failed_ = true;
            pos_ = bytes_.size();
        } else {
            pos_ += count;
        }
    }
    // Moves to an absolute position; fails when it lies past the end.
    void seek(size_t position) {
        if (position > bytes_.size()) {
            failed_ = true;
            pos_ = bytes_.size();
        } else {
            pos_ = position;
        }
    }
    // The next `count` bytes, or an empty span (and failed) when fewer remain.
    std::span<const uint8_t> take(size_t count) {
        if (!has(count)) {
            failed_ = true;
            pos_ = bytes_.size();
            return {};
        }
        auto part = bytes_.subspan(pos_, count);
        pos_ += count;
        return part;
    }

    size_t position() const { return pos_; }
    size_t remaining() const { return bytes_.size() - pos_; }
    bool atEnd() const { return pos_ >= bytes_.size(); }
    bool failed() const { return failed_; }
    std::span<const uint8_t> bytes() const { return bytes_; }

  private:
    bool has(size_t count) const { return !failed_ && bytes_.size() - pos_ >= count; }
    uint8_t fail8() {
        failed_ = true;
        return 0;
    }

    std::span<const uint8_t> bytes_;
    size_t pos_;
    bool failed_;
};

}  // namespace oxim
