// The LZW data of a GIF frame whose minimum code size is 9, 10 or 11. giflib refuses such frames
// because their literal values do not fit its 8-bit pixels, but other decoders accept them (the
// codes still fit the format's 12 bits), so the GIF codec decodes them here, 16 bits a value.
// Its failures correspond to giflib's error codes, so that both paths give the same messages.
#pragma once

#include <array>
#include <cstdint>

#include "sequential_reader.h"

namespace oxim {

class WideLzwDecoder {
  public:
    enum class Status {
        Ok,
        Defect,      // a code that the table cannot hold yet, or a data block of length 0
        EarlyEnd,    // the end code came before the frame's last value
        InputEnded,  // the bytes ran out
    };

    static bool acceptsCodeSize(int codeSize) { return codeSize >= 9 && codeSize <= 11; }

    // `input` is at the data blocks that follow the LZW code size byte; `codeSize` is the frame's
    // minimum code size (acceptsCodeSize), `pixels` its value count.
    WideLzwDecoder(SequentialReader& input, int codeSize, uint64_t pixels);

    // The next `count` values of the frame. Once its last value is out, the rest of its data
    // blocks are skipped, so the next record can be read.
    Status read(uint16_t* out, int count);

    // Moves past the rest of the frame's data blocks without decoding them.
    Status skipRest();

  private:
    static constexpr int kMaxCodes = 4096;  // 12-bit codes

    void resetTable();
    Status nextByte(uint8_t& byte);
    Status nextCode(int& code);
    // Pushes the values of table entry `code` last first, so that popping gives them in order;
    // answers the first value.
    uint16_t pushString(int code);
    Status takeCode(int code);

    SequentialReader& input_;
    int minimumSize_;
    int clear_;
    int end_;
    int codeWidth_ = 0;
    int next_ = 0;                // the table entry the next code adds
    int previous_ = -1;           // the code before, -1 after a clear code
    uint16_t previousFirst_ = 0;  // the first value of the previous code's string
    uint64_t pixelsLeft_;

    uint32_t bits_ = 0;
    int bitCount_ = 0;
    std::array<uint8_t, 255> block_{};
    int blockSize_ = 0;
    int blockPos_ = 0;
    bool blocksEnded_ = false;  // the block terminator has been read

    std::array<uint16_t, kMaxCodes> prefix_{};
    std::array<uint16_t, kMaxCodes> suffix_{};
    std::array<uint16_t, kMaxCodes + 1> stack_{};
    int stackSize_ = 0;
};

}  // namespace oxim
