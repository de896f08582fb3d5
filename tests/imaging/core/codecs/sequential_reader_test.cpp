// The reader the sequential codecs share, against a plain model of the bytes: whatever pieces
// the source hands out, the codecs must see the same bytes in the same places.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/codec_registry.h"
#include "core/codecs/sequential_reader.h"
#include "support/codec_harness.h"
#include "support/stingy_source.h"

namespace {

using oxim::SequentialReader;
using oxtest::StingySource;
using Bytes = std::vector<uint8_t>;

Bytes countingBytes(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + i / 251);
    return bytes;
}

// A run of random requests of every kind, checked byte for byte against the model.
void readAtRandom(SequentialReader& reader, const Bytes& bytes, uint64_t begin, uint64_t end,
                  unsigned seed) {
    std::mt19937 random(seed);
    uint64_t at = begin;
    const size_t sizes[] = {0,
                            1,
                            2,
                            5,
                            255,
                            4096,
                            SequentialReader::kChunkBytes - 1,
                            SequentialReader::kChunkBytes + 3,
                            200000};
    while (at < end) {
        SCOPED_TRACE("at " + std::to_string(at));
        const size_t count = sizes[random() % std::size(sizes)];
        const size_t expected = size_t(std::min<uint64_t>(count, end - at));
        switch (random() % 4) {
            case 0: {
                const auto part = reader.take(count);
                ASSERT_EQ(part.size(), expected);
                ASSERT_TRUE(std::equal(part.begin(), part.end(), bytes.begin() + at));
                break;
            }
            case 1: {
                Bytes out(count);
                ASSERT_EQ(reader.read(out.data(), count), expected);
                ASSERT_TRUE(std::equal(out.begin(), out.begin() + expected, bytes.begin() + at));
                break;
            }
            case 2: {
                const auto part = reader.peek();
                ASSERT_FALSE(part.empty());
                ASSERT_LE(part.size(), end - at);
                ASSERT_TRUE(std::equal(part.begin(), part.end(), bytes.begin() + at));
                const size_t n = std::min(part.size(), count);
                reader.skip(n);
                at += n;
                continue;
            }
            default: {
                uint8_t byte = 0;
                ASSERT_TRUE(reader.byte(byte));
                ASSERT_EQ(byte, bytes[at]);
                at += 1;
                continue;
            }
        }
        at += expected;
        ASSERT_EQ(reader.offset(), at);
    }
    EXPECT_EQ(reader.offset(), end);
    EXPECT_FALSE(reader.failed());
}

TEST(SequentialReaderTest, GivesTheSameBytesFromMemoryAndFromAnySizeOfPieces) {
    const Bytes bytes = countingBytes(700000);
    struct Stretch {
        uint64_t begin, end;
    };
    for (const Stretch stretch : {Stretch{0, bytes.size()}, Stretch{12345, 400000}}) {
        for (size_t piece : {size_t(0), size_t(1), size_t(7), size_t(100000)}) {
            SCOPED_TRACE("from " + std::to_string(stretch.begin) + " in pieces of " +
                         (piece ? std::to_string(piece) : std::string("memory")));
            oxim::MemorySource memory(bytes);
            StingySource stingy(bytes, piece);
            oxim::ByteSource& source = piece ? static_cast<oxim::ByteSource&>(stingy) : memory;
            SequentialReader reader(source, stretch.begin, stretch.end);
            readAtRandom(reader, bytes, stretch.begin, stretch.end, unsigned(piece + 1));
            EXPECT_TRUE(reader.take(1).empty());
            EXPECT_TRUE(reader.ended());
        }
    }
}

TEST(SequentialReaderTest, HandsOutBytesInMemoryWhereTheyLie) {
    const Bytes bytes = countingBytes(1000);
    oxim::MemorySource source(bytes);
    SequentialReader reader(source, 10, 900);
    EXPECT_EQ(reader.take(100).data(), bytes.data() + 10);
    const auto rest = reader.peek();
    EXPECT_EQ(rest.data(), bytes.data() + 110);
    EXPECT_EQ(rest.size(), 790u);
}

TEST(SequentialReaderTest, EndsWhereTheDataEnds) {
    const Bytes bytes = countingBytes(100);
    for (size_t piece : {size_t(0), size_t(3)}) {
        SCOPED_TRACE(piece ? "in pieces" : "memory");
        oxim::MemorySource memory(bytes);
        StingySource stingy(bytes, piece);
        oxim::ByteSource& source = piece ? static_cast<oxim::ByteSource&>(stingy) : memory;
        {
            SequentialReader reader(source, 40);
            EXPECT_EQ(reader.take(60).size(), 60u);
            EXPECT_FALSE(reader.ended()) << "exactly the rest is not past the end";
            EXPECT_EQ(reader.take(5).size(), 0u);
            EXPECT_TRUE(reader.ended());
        }
        {
            SequentialReader reader(source, 90, 1000);
            EXPECT_EQ(reader.take(20).size(), 10u);
            EXPECT_TRUE(reader.ended());
        }
        {
            SequentialReader reader(source, 150, 200);
            EXPECT_TRUE(reader.peek().empty());
            EXPECT_TRUE(reader.ended());
            EXPECT_FALSE(reader.failed());
        }
    }
}

// A source whose size says more than it can read (a file cut while it is read) ends the stretch
// where the bytes end, and every later request answers nothing without reading again.
TEST(SequentialReaderTest, ASourceThatEndsEarlyEndsTheStretch) {
    class ShrunkSource final : public oxim::ByteSource {
      public:
        uint64_t size() const override { return 1000; }
        int64_t readAt(uint64_t offset, void* buffer, size_t count) override {
            ++reads;
            if (offset >= 300) return 0;
            const size_t n = std::min<uint64_t>(count, 300 - offset);
            std::fill_n(static_cast<uint8_t*>(buffer), n, uint8_t(1));
            return int64_t(n);
        }
        int reads = 0;
    };
    ShrunkSource source;
    SequentialReader reader(source);
    EXPECT_EQ(reader.take(500).size(), 300u);
    EXPECT_TRUE(reader.ended());
    const int reads = source.reads;
    EXPECT_TRUE(reader.take(1).empty());
    Bytes out(10);
    EXPECT_EQ(reader.read(out.data(), out.size()), 0u);
    EXPECT_EQ(source.reads, reads);
}

TEST(SequentialReaderTest, AReadErrorStopsTheReader) {
    const Bytes bytes = countingBytes(200000);
    StingySource source(bytes, 1000, 150000);
    SequentialReader reader(source);
    size_t got = 0;
    while (!reader.failed()) {
        const auto part = reader.take(4096);
        ASSERT_TRUE(std::equal(part.begin(), part.end(), bytes.begin() + got));
        got += part.size();
        if (part.empty()) break;
    }
    EXPECT_TRUE(reader.failed());
    EXPECT_FALSE(reader.ended());
    EXPECT_LT(got, 150000u);
    const int reads = source.reads;
    EXPECT_TRUE(reader.peek().empty());
    EXPECT_EQ(source.reads, reads);
}

TEST(SequentialReaderTest, ReadFullyAsksAgainAfterShortReads) {
    const Bytes bytes = countingBytes(5000);
    StingySource source(bytes, 3);
    Bytes out(4000);
    EXPECT_EQ(oxim::readFully(source, 900, out.data(), out.size()), 4000);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + 900));
    EXPECT_EQ(oxim::readFully(source, 4990, out.data(), out.size()), 10);
    StingySource failing(bytes, 3, 2000);
    EXPECT_EQ(oxim::readFully(failing, 900, out.data(), out.size()), -1);
}

// Every codec that reads its data in file order decodes the same picture from memory and from
// a source that hands out a few bytes a read.
TEST(SequentialReaderTest, CodecsDecodeTheSameFromShortReads) {
    struct Case {
        const oxim::Codec& codec;
        const char* file;
        int page;
    };
    const Case cases[] = {
        {oxim::bmpCodec(), "bmp/win3_24_large.bmp", 0},
        {oxim::bmpCodec(), "bmp/rle4_delta.bmp", 0},
        {oxim::pcxCodec(), "pcx/im_palette8.pcx", 0},
        {oxim::dcxCodec(), "dcx/im_three_pages.dcx", 2},
        {oxim::picCodec(), "pic/vga256_rle.pic", 0},
        {oxim::picCodec(), "pic/ega_planar.pic", 0},
        {oxim::picCodec(), "pic/vga256_raw.pic", 0},
        {oxim::gifCodec(), "gif/anim-disposal.gif", 5},
        {oxim::gifCodec(), "gif/wide-codes.gif", 0},
        {oxim::gifCodec(), "gif/joined.gif", 2},
    };
    for (const Case& c : cases) {
        const Bytes bytes = oxtest::readFileBytes(oxtest::fixture(c.file));
        ASSERT_FALSE(bytes.empty()) << c.file;
        const oxtest::Decoded whole = oxtest::decodeBytes(c.codec, bytes, c.page);
        ASSERT_TRUE(whole.error.ok()) << c.file << ": " << whole.error.text;
        for (size_t piece : {1, 5}) {
            SCOPED_TRACE(std::string(c.file) + " in pieces of " + std::to_string(piece));
            StingySource source(bytes, piece);
            oxtest::CollectingSink sink;
            const oxim::DecodeError error = c.codec.decode(source, c.page, sink, {});
            ASSERT_TRUE(error.ok()) << error.text;
            ASSERT_EQ(sink.raster->byteCount(), whole.raster->byteCount());
            EXPECT_TRUE(std::equal(sink.raster->bits(),
                                   sink.raster->bits() + sink.raster->byteCount(),
                                   whole.raster->bits()));
            EXPECT_EQ(sink.raster->palette, whole.raster->palette);
        }
    }
}

}  // namespace
