/*
 * Decodes LZW codes from a GIF frame's data blocks into 16-bit values. Each code passes from the
 * block buffer through a bit buffer to the string table, whose strings are unwound onto a stack
 * that read() pops into the caller's rows. The stack, table and bit buffer persist between calls,
 * so a string or code may straddle two reads. After the frame's last value, the remaining blocks
 * are consumed up to their terminator.
 */
#include "gif_lzw.h"

namespace oxim {

WideLzwDecoder::WideLzwDecoder(SequentialReader& input, int codeSize, uint64_t pixels)
    : input_(input),
      minimumSize_(codeSize),
      clear_(1 << codeSize),
      end_((1 << codeSize) + 1),
      pixelsLeft_(pixels) {
    resetTable();
}

void WideLzwDecoder::resetTable() {
    // With a code size of 9, clear is 512, end is 513, the first free entry is 514 and codes start
    // 10 bits wide.
    next_ = end_ + 1;
    codeWidth_ = minimumSize_ + 1;
    previous_ = -1;
}

WideLzwDecoder::Status WideLzwDecoder::nextByte(uint8_t& byte) {
    if (blockPos_ == blockSize_) {
        uint8_t length = 0;
        if (input_.read(&length, 1) != 1) return Status::InputEnded;
        // The end code must come before the terminator; giflib calls this a defect too.
        if (length == 0) {
            // Remembered so that a later skipRest() does not read beyond the terminator into the
            // next record.
            blocksEnded_ = true;
            return Status::Defect;
        }
        if (input_.read(block_.data(), length) != length) return Status::InputEnded;
        blockSize_ = length;
        blockPos_ = 0;
    }
    byte = block_[blockPos_++];
    return Status::Ok;
}

WideLzwDecoder::Status WideLzwDecoder::nextCode(int& code) {
    while (bitCount_ < codeWidth_) {
        uint8_t byte = 0;
        if (Status status = nextByte(byte); status != Status::Ok) return status;
        // Codes are packed lowest bit first. At most 11 bits are waiting here, so the new byte
        // always fits in 32.
        bits_ |= uint32_t(byte) << bitCount_;
        bitCount_ += 8;
    }
    code = int(bits_ & ((1u << codeWidth_) - 1));
    bits_ >>= codeWidth_;
    bitCount_ -= codeWidth_;
    return Status::Ok;
}

uint16_t WideLzwDecoder::pushString(int code) {
    // Every entry's prefix is an earlier code, so the walk ends at a literal.
    while (code > end_) {
        stack_[stackSize_++] = suffix_[code];
        code = prefix_[code];
    }
    stack_[stackSize_++] = uint16_t(code);
    return uint16_t(code);
}

WideLzwDecoder::Status WideLzwDecoder::takeCode(int code) {
    if (previous_ < 0) {
        // The first code after a clear has no prefix to extend, so it must be a literal and adds
        // no entry.
        if (code >= clear_) return Status::Defect;
        previousFirst_ = pushString(code);
        previous_ = code;
        return Status::Ok;
    }
    uint16_t first = 0;
    if (code < next_) {
        first = pushString(code);
    } else if (code == next_ && next_ < kMaxCodes) {
        // The code being defined: the previous string and its own first value.
        stack_[stackSize_++] = previousFirst_;
        first = pushString(previous_);
    } else {
        return Status::Defect;
    }
    // A full table stays as it is until the next clear code.
    if (next_ < kMaxCodes) {
        prefix_[next_] = uint16_t(previous_);
        suffix_[next_] = first;
        ++next_;
        // Adding entry 1023 makes next_ 1024, so the following code is read with 11 bits. The
        // width stays at 12 once reached.
        if (next_ == (1 << codeWidth_) && codeWidth_ < 12) ++codeWidth_;
    }
    previous_ = code;
    previousFirst_ = first;
    return Status::Ok;
}

WideLzwDecoder::Status WideLzwDecoder::read(uint16_t* out, int count) {
    for (int i = 0; i < count;) {
        if (stackSize_ > 0) {
            out[i++] = stack_[--stackSize_];
            if (--pixelsLeft_ == 0) {
                // Values of the last string beyond the frame's count are dropped, and no end code
                // is required.
                stackSize_ = 0;
                return skipRest();
            }
            continue;
        }
        int code = 0;
        if (Status status = nextCode(code); status != Status::Ok) return status;
        if (code == clear_) {
            resetTable();
            continue;
        }
        if (code == end_) return Status::EarlyEnd;
        if (Status status = takeCode(code); status != Status::Ok) return status;
    }
    return Status::Ok;
}

WideLzwDecoder::Status WideLzwDecoder::skipRest() {
    // Drops the unread part of the buffered block; the input already stands at the next length
    // byte.
    blockPos_ = blockSize_;
    while (!blocksEnded_) {
        uint8_t length = 0;
        if (input_.read(&length, 1) != 1) return Status::InputEnded;
        if (length == 0) {
            blocksEnded_ = true;
            break;
        }
        if (input_.read(block_.data(), length) != length) return Status::InputEnded;
    }
    return Status::Ok;
}

}  // namespace oxim
