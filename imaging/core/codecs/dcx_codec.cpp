// DCX: a page table (magic, then up to 1023 little-endian offsets ending at a 0) followed by
// one PCX image per page.
#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <vector>

#include "../byte_reader.h"
#include "../codec_registry.h"
#include "codec_errors.h"
#include "pcx_codec.h"
#include "sequential_reader.h"

namespace oxim {

namespace {

constexpr uint32_t kMagic = 0x3ADE68B1;
constexpr size_t kMaxPages = 1023;
constexpr size_t kTableBytes = 4 + 4 * (kMaxPages + 1);
constexpr size_t kProbeBytes = 64;  // recognises() sees at least this much of longer files

struct PageTable {
    std::vector<uint32_t> offsets;
    uint64_t end = 0;  // first byte after the table and its terminating 0
};

std::string pageName(int page) {
    return "page " + std::to_string(int64_t(page) + 1);
}

DecodeError readPageTable(ByteSource& source, PageTable& table) {
    std::array<uint8_t, kTableBytes> bytes{};
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(bytes.size(), source.size()));
    const int64_t got = readFully(source, 0, bytes.data(), wanted);
    if (got < 0) return readFailed();
    ByteReader r(std::span<const uint8_t>(bytes.data(), static_cast<size_t>(got)));
    if (r.u32le() != kMagic || r.failed()) return notFormat("DCX");
    bool terminated = false;
    while (table.offsets.size() < kMaxPages) {
        const uint32_t offset = r.u32le();
        if (r.failed()) break;
        if (offset == 0) {
            terminated = true;
            break;
        }
        table.offsets.push_back(offset);
    }
    // A table holding all 1023 offsets may omit the terminating 0.
    if (!terminated && table.offsets.size() < kMaxPages)
        return makeError(ErrorCode::Truncated, "the DCX page table is cut short after " +
                                                   std::to_string(table.offsets.size()) +
                                                   " offsets");
    if (table.offsets.empty()) return makeError(ErrorCode::Corrupt, "the DCX file lists no pages");
    table.end = 4 + 4 * uint64_t(table.offsets.size() + (terminated ? 1 : 0));
    return {};
}

// Page `page` runs from its offset to the next page's offset, or to the end of the file for the
// last page.
DecodeError locatePage(ByteSource& source, int page, PageTable& table, PcxExtent& extent) {
    if (DecodeError error = readPageTable(source, table)) return error;
    const size_t count = table.offsets.size();
    if (page < 0 || size_t(page) >= count) return noSuchPage(page, int64_t(count));
    const uint64_t size = source.size();
    const uint64_t begin = table.offsets[page];
    if (begin < table.end)
        return makeError(ErrorCode::Corrupt, pageName(page) + " starts inside the page table");
    if (begin >= size)
        return makeError(ErrorCode::Truncated, pageName(page) + " starts past the end of the file");
    uint64_t end = size;
    if (size_t(page) + 1 < count) {
        const uint64_t next = table.offsets[page + 1];
        if (next <= begin)
            return makeError(ErrorCode::Corrupt, pageName(page) + " ends before it starts: the " +
                                                     "page offsets are out of order");
        end = std::min(next, size);
    }
    extent = {begin, end};
    return {};
}

// Errors from inside a page name the page, so a reader knows which one is damaged.
DecodeError onPage(int page, DecodeError error) {
    if (error.code == ErrorCode::NotSupported)
        return makeError(ErrorCode::Corrupt, pageName(page) + " is not a PCX image");
    if (error && error.code != ErrorCode::Cancelled)
        error.text = pageName(page) + ": " + error.text;
    return error;
}

class DcxCodec final : public Codec {
  public:
    std::string_view name() const override { return "dcx"; }

    bool recognises(std::span<const uint8_t> head) const override {
        ByteReader r(head);
        if (r.u32le() != kMagic || r.failed()) return false;
        const uint32_t first = r.u32le();
        if (r.failed()) return true;
        // A head shorter than the engine's probe is the whole file, so it bounds the offset.
        const bool wholeFile = head.size() < kProbeBytes;
        return first >= 8 && (!wholeFile || first < head.size());
    }

    DecodeError readInfo(ByteSource& source, int page, ImageInfo& info) const override {
        PageTable table;
        PcxExtent extent;
        if (DecodeError error = locatePage(source, page, table, extent)) return error;
        if (DecodeError error = onPage(page, readPcxInfo(source, extent, info))) return error;
        info.pages = static_cast<int>(table.offsets.size());
        return {};
    }

    DecodeError decode(ByteSource& source, int page, PageSink& sink,
                       const DecodeOptions&) const override {
        try {
            PageTable table;
            PcxExtent extent;
            if (DecodeError error = locatePage(source, page, table, extent)) return error;
            return onPage(page, decodePcx(source, extent, sink));
        } catch (const std::bad_alloc&) {
            return makeError(ErrorCode::OutOfMemory, "not enough memory to decode the DCX page");
        }
    }
};

}  // namespace

const Codec& dcxCodec() {
    // Never destroyed: decode workers may still use it while the program exits.
    static const DcxCodec& codec = *new DcxCodec;
    return codec;
}

}  // namespace oxim
