#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/codec_registry.h"
#include "support/codec_harness.h"

namespace {

using oxim::ErrorCode;
using oxim::PixelFormat;

std::string dcxPath(const std::string& name) {
    return oxtest::fixture("dcx/" + name);
}

std::vector<uint8_t> dcxBytes(const std::string& name) {
    return oxtest::readFileBytes(dcxPath(name));
}

uint32_t getU32(const std::vector<uint8_t>& bytes, size_t offset) {
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
           uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
}

void putU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}

size_t tableEntry(int page) {
    return 4 + 4 * size_t(page);
}

struct PageCase {
    const char* file;
    int page;
    int pages;
    int width;
    int height;
    int64_t colors;
    PixelFormat format;
    int aspectX;
    int aspectY;
};

const PageCase kPages[] = {
    {"im_three_pages", 0, 3, 40, 24, 16777216, PixelFormat::Rgb24, 100, 100},
    {"im_three_pages", 1, 3, 33, 20, 256, PixelFormat::Indexed8, 100, 100},
    {"im_three_pages", 2, 3, 50, 30, 2, PixelFormat::Bilevel, 96, 96},
    {"fax_two_pages", 0, 2, 61, 40, 2, PixelFormat::Bilevel, 204, 98},
    {"fax_two_pages", 1, 2, 45, 52, 2, PixelFormat::Bilevel, 204, 98},
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.file << " page " << c.page;
}

class DcxPageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(DcxPageTest, DecodesLikeTheReference) {
    const PageCase& c = GetParam();
    const auto d =
        oxtest::decodeFile(oxim::dcxCodec(), dcxPath(std::string(c.file) + ".dcx"), c.page);
    ASSERT_TRUE(d.infoError.ok()) << d.infoError.text;
    ASSERT_TRUE(d.error.ok()) << d.error.text;
    EXPECT_EQ(d.info.pages, c.pages);
    EXPECT_EQ(d.info.width, c.width);
    EXPECT_EQ(d.info.height, c.height);
    EXPECT_EQ(d.info.colors, c.colors);
    EXPECT_EQ(d.info.format, c.format);
    EXPECT_EQ(d.info.aspectX, c.aspectX);
    EXPECT_EQ(d.info.aspectY, c.aspectY);
    ASSERT_NE(d.raster, nullptr);
    EXPECT_EQ(d.raster->format(), c.format);
    EXPECT_TRUE(oxtest::matchesReference(
        *d.raster, dcxPath(std::string(c.file) + "." + std::to_string(c.page) + ".png")));
    ASSERT_FALSE(d.calls.empty());
    EXPECT_EQ(d.calls.back().rowEnd, c.height);
    for (size_t i = 1; i < d.calls.size(); ++i) EXPECT_GT(d.calls[i].rowEnd, d.calls[i - 1].rowEnd);
}

INSTANTIATE_TEST_SUITE_P(Dcx, DcxPageTest, ::testing::ValuesIn(kPages), [](const auto& info) {
    return std::string(info.param.file) + "_page" + std::to_string(info.param.page);
});

TEST(DcxCodec, RecognisesTheMagicWithASensibleFirstOffset) {
    for (const char* file : {"im_three_pages.dcx", "fax_two_pages.dcx"}) {
        SCOPED_TRACE(file);
        const auto bytes = dcxBytes(file);
        const std::span<const uint8_t> head(bytes.data(), 64);
        EXPECT_TRUE(oxim::dcxCodec().recognises(head));
        EXPECT_EQ(oxim::findCodec(head), &oxim::dcxCodec());
    }
    const uint8_t magicOnly[] = {0xB1, 0x68, 0xDE, 0x3A};
    EXPECT_TRUE(oxim::dcxCodec().recognises(magicOnly));
    const uint8_t intoMagic[] = {0xB1, 0x68, 0xDE, 0x3A, 4, 0, 0, 0};
    EXPECT_FALSE(oxim::dcxCodec().recognises(intoMagic));
    // Twelve bytes are the whole file here: a first page at 12 lies past its end.
    const uint8_t pastTheEnd[] = {0xB1, 0x68, 0xDE, 0x3A, 12, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(oxim::dcxCodec().recognises(pastTheEnd));
    std::vector<uint8_t> longer(64, 0);
    std::memcpy(longer.data(), pastTheEnd, sizeof pastTheEnd);
    longer[4] = 80;
    EXPECT_TRUE(oxim::dcxCodec().recognises(longer));
    const uint8_t bigEndian[] = {0x3A, 0xDE, 0x68, 0xB1, 16, 0, 0, 0};
    EXPECT_FALSE(oxim::dcxCodec().recognises(bigEndian));
    const auto pcx = oxtest::readFileBytes(oxtest::fixture("pcx/im_mono.pcx"));
    EXPECT_FALSE(oxim::dcxCodec().recognises(pcx));
}

TEST(DcxCodec, PagePastTheLastIsRefused) {
    const auto bytes = dcxBytes("im_three_pages.dcx");
    oxim::MemorySource source(bytes);
    oxim::ImageInfo info;
    const auto error = oxim::dcxCodec().readInfo(source, 3, info);
    EXPECT_EQ(error.code, ErrorCode::NoSuchPage);
    EXPECT_EQ(error.text, "page 4 does not exist: the file has 3 pages");
    oxtest::CollectingSink sink;
    EXPECT_EQ(oxim::dcxCodec().decode(source, 3, sink, {}).code, ErrorCode::NoSuchPage);
    EXPECT_EQ(oxim::dcxCodec().decode(source, -1, sink, {}).code, ErrorCode::NoSuchPage);
    EXPECT_EQ(sink.beginCount, 0);
}

TEST(DcxCodec, StopsWhenProgressSaysSo) {
    const auto bytes = dcxBytes("fax_two_pages.dcx");
    oxim::MemorySource source(bytes);
    oxtest::CollectingSink sink;
    sink.stopAfter = 1;
    EXPECT_EQ(oxim::dcxCodec().decode(source, 1, sink, {}).code, ErrorCode::Cancelled);
    EXPECT_EQ(sink.calls.size(), 2u);
}

// A damaged page leaves the other pages readable.
TEST(DcxCodec, OtherPagesSurviveABadOne) {
    auto bytes = dcxBytes("im_three_pages.dcx");
    bytes[getU32(bytes, tableEntry(1))] = 0x00;  // page 2's header loses its PCX mark
    for (int page : {0, 2}) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(oxtest::decodeBytes(oxim::dcxCodec(), bytes, page).error.ok());
    }
    const auto bad = oxtest::decodeBytes(oxim::dcxCodec(), bytes, 1);
    EXPECT_EQ(bad.error.code, ErrorCode::Corrupt);
    EXPECT_EQ(bad.error.text, "page 2 is not a PCX image");
}

struct BadCase {
    const char* name;
    std::vector<uint8_t> (*damage)(std::vector<uint8_t>);
    int page;
    ErrorCode code;
    const char* text;  // a part of the error text
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

const BadCase kBadCases[] = {
    {"no_pages",
     [](auto b) {
         putU32(b, tableEntry(0), 0);
         return b;
     },
     0, ErrorCode::Corrupt, "the DCX file lists no pages"},
    {"table_cut",
     [](auto b) {
         b.resize(tableEntry(2));  // two offsets, no terminating 0
         return b;
     },
     0, ErrorCode::Truncated, "the DCX page table is cut short after 2 offsets"},
    {"magic_cut",
     [](auto b) {
         b.resize(3);
         return b;
     },
     0, ErrorCode::NotSupported, "not a DCX file"},
    {"offset_past_the_end",
     [](auto b) {
         putU32(b, tableEntry(2), uint32_t(b.size() + 1000));
         return b;
     },
     2, ErrorCode::Truncated, "page 3 starts past the end of the file"},
    {"offset_at_the_end",
     [](auto b) {
         putU32(b, tableEntry(2), uint32_t(b.size()));
         return b;
     },
     2, ErrorCode::Truncated, "page 3 starts past the end of the file"},
    {"offset_into_the_table",
     [](auto b) {
         putU32(b, tableEntry(1), 8);
         return b;
     },
     1, ErrorCode::Corrupt, "page 2 starts inside the page table"},
    {"offsets_out_of_order",
     [](auto b) {
         const uint32_t second = getU32(b, tableEntry(1));
         putU32(b, tableEntry(1), getU32(b, tableEntry(2)));
         putU32(b, tableEntry(2), second);
         return b;
     },
     1, ErrorCode::Corrupt, "page 2 ends before it starts: the page offsets are out of order"},
    {"same_offset_twice",
     [](auto b) {
         putU32(b, tableEntry(1), getU32(b, tableEntry(0)));
         return b;
     },
     0, ErrorCode::Corrupt, "page 1 ends before it starts"},
    {"last_page_cut",
     [](auto b) {
         b.resize(b.size() - 800);  // past ImageMagick's unused palette, into the rows
         return b;
     },
     2, ErrorCode::Truncated, "page 3: truncated at row "},
    {"page_header_cut",
     [](auto b) {
         b.resize(getU32(b, tableEntry(2)) + 60);
         return b;
     },
     2, ErrorCode::Truncated, "page 3: the PCX header is cut short: 60 of 128 bytes"},
};

class DcxBadInputTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(DcxBadInputTest, FailsWithTheCause) {
    const BadCase& c = GetParam();
    const auto bytes = c.damage(dcxBytes("im_three_pages.dcx"));
    const auto d = oxtest::decodeBytes(oxim::dcxCodec(), bytes, c.page);
    EXPECT_EQ(d.error.code, c.code) << d.error.text;
    EXPECT_NE(d.error.text.find(c.text), std::string::npos) << d.error.text;
}

INSTANTIATE_TEST_SUITE_P(Dcx, DcxBadInputTest, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DcxCodec, SurvivesDamagedFiles) {
    std::mt19937 random(7);
    const auto original = dcxBytes("fax_two_pages.dcx");
    for (int round = 0; round < 500; ++round) {
        auto bytes = original;
        const int flips = 1 + int(random() % 6);
        for (int i = 0; i < flips; ++i) {
            // Half the damage goes to the page table, where offsets live.
            const size_t at = (i % 2) ? random() % 16 : random() % bytes.size();
            bytes[at] = uint8_t(random());
        }
        if (round % 4 == 0) bytes.resize(random() % bytes.size());
        for (int page = 0; page < 3; ++page) {
            oxim::MemorySource source(bytes);
            oxim::ImageInfo info;
            (void)oxim::dcxCodec().readInfo(source, page, info);
            oxtest::CollectingSink sink(size_t(64) << 20);
            const auto error = oxim::dcxCodec().decode(source, page, sink, {});
            if (!error.ok()) {
                EXPECT_FALSE(error.text.empty());
            }
        }
    }
}

}  // namespace
