/*
 * Follows the linked directories of a classic or BigTIFF file straight from the ByteSource and
 * fills a ChainReport on the way. walkChain first tries the offsets cached under the source's
 * identity, which cuts the work to the header and one directory. Without a usable cache entry it
 * walks from the header, each directory yielding the offset of the next. The header sets the byte
 * order and field widths, so it has to be read before any directory. Failures are recorded in the
 * report, not thrown.
 */
#include "tiff_chain.h"

#include <tiffio.h>

#include <algorithm>
#include <limits>
#include <set>

#include "codec_errors.h"

namespace oxim {
namespace {

// Builds the value from its most significant byte down, so little-endian input is read backwards:
// the bytes 2A 00 give 0x00, then 0x2A, which is 42. `bytes` must be at most 8, or the top bytes
// are shifted out.
uint64_t unpack(const uint8_t* p, int bytes, bool bigEndian) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        const int index = bigEndian ? i : bytes - 1 - i;
        v = (v << 8) | p[index];
    }
    return v;
}

int tiffTypeSize(uint64_t type) {
    switch (type) {
        case TIFF_BYTE:
        case TIFF_ASCII:
        case TIFF_SBYTE:
        case TIFF_UNDEFINED:
            return 1;
        case TIFF_SHORT:
        case TIFF_SSHORT:
            return 2;
        case TIFF_LONG:
        case TIFF_SLONG:
        case TIFF_FLOAT:
        case TIFF_IFD:
            return 4;
        case TIFF_RATIONAL:
        case TIFF_SRATIONAL:
        case TIFF_DOUBLE:
        case TIFF_LONG8:
        case TIFF_SLONG8:
        case TIFF_IFD8:
            return 8;
        // 0 marks a type of unknown size; noteEntries then leaves the entry's values alone.
        default:
            return 0;
    }
}

class ChainWalker {
  public:
    ChainWalker(ByteSource& source, ChainReport& report)
        : source_(source), size_(source.size()), report_(report) {}

    // Walks directories 0 .. limit-1 (fewer when the chain ends), looking closely at `page`;
    // notes the offset of every directory it reads in `offsets` when given.
    void walk(int page, int limit, std::vector<uint64_t>* offsets = nullptr) {
        uint64_t offset = 0;
        if (!readHeader(offset)) return;
        std::set<uint64_t> seen;
        for (int index = 0; index < limit && offset != 0; ++index) {
            // Links may point backwards, so offsets already visited are remembered. A chain 8,
            // 200, 8 stops here with two directories counted and no error set.
            if (!seen.insert(offset).second) return;  // a loop: the chain ends here
            if (offsets) offsets->push_back(offset);
            if (index == page) report_.pageOffset = offset;
            // On success `offset` has become the link to the next directory, 0 at the end of the
            // chain. A directory after the page is not needed, so failing there just ends the
            // count; with page -1 none is needed.
            if (!readDirectory(offset, index, index == page, index <= page)) {
                // Set before the read and taken back here, so that a nonzero pageOffset means the
                // directory was read.
                if (index == page) report_.pageOffset = 0;
                return;
            }
            ++report_.directories;
        }
    }

    // Reads the header and the directory of `page` at its known offset; false when the file no
    // longer reads as it did (the caller walks the chain then).
    bool visit(int page, const std::vector<uint64_t>& offsets) {
        uint64_t first = 0;
        // The first directory's offset is the quick test that the cached chain still fits this
        // file.
        if (!readHeader(first) || offsets.empty() || offsets.front() != first) return false;
        report_.directories = int(offsets.size());
        // pageOffset stays 0, which tells the caller that there is no such page.
        if (size_t(page) >= offsets.size()) return true;  // past the last page
        // A copy, because readDirectory overwrites its argument with the next link, which is of no
        // use here.
        uint64_t offset = offsets[size_t(page)];
        report_.pageOffset = offset;
        if (!readDirectory(offset, page, true, true)) return false;
        return true;
    }

  private:
    bool readHeader(uint64_t& first) {
        uint8_t* header = report_.header;
        const int64_t got = source_.readAt(0, header, sizeof report_.header);
        report_.headerBytes = got > 0 ? size_t(got) : 0;
        // Four bytes are enough for the byte order and the version, 43 being BigTIFF. The
        // signature itself is not checked here; openPage does that from the header bytes before it
        // looks at `broken`.
        if (got >= 4) {
            big_ = header[0] == 'M';
            bigTiff_ = unpack(header + 2, 2, big_) == 43;
        }
        // A classic header is 8 bytes long and a BigTIFF one 16, so a file cut at 12 bytes passes
        // as classic but not as BigTIFF.
        if (got < (bigTiff_ ? 16 : 8)) {
            report_.broken = got < 0
                                 ? readFailed()
                                 : makeError(ErrorCode::Truncated, "truncated in the TIFF header");
            return false;
        }
        first = bigTiff_ ? unpack(header + 8, 8, big_) : unpack(header + 4, 4, big_);
        if (first == 0)
            report_.broken = makeError(ErrorCode::Corrupt, "the TIFF file holds no image");
        return first != 0;
    }

    // Reads the directory at `offset` and moves `offset` to the next one. A directory that
    // cannot be read ends the walk; it breaks the file only when the page asked for needs it.
    bool readDirectory(uint64_t& offset, int index, bool isPage, bool needed) {
        const int countBytes = bigTiff_ ? 8 : 2;
        const int entryBytes = bigTiff_ ? 20 : 12;
        const int linkBytes = bigTiff_ ? 8 : 4;
        auto which = [index] { return "the directory of page " + std::to_string(index + 1); };
        auto fail = [&](DecodeError error) {
            if (needed) report_.broken = std::move(error);
            return false;
        };
        // The first test keeps the subtraction in the second from wrapping below zero.
        if (offset >= size_ || size_ - offset < uint64_t(countBytes))
            return fail(
                makeError(ErrorCode::Truncated, which() + " lies past the end of the file"));
        // One read usually holds a directory and its link to the next. The page's directory
        // gets a larger read, which often takes in its out-of-line values too, so that
        // libtiff can be served from it.
        uint8_t small[256];
        uint8_t* block = small;
        size_t blockBytes = sizeof small;
        if (isPage) {
            report_.pageBytes.resize(4096);
            block = report_.pageBytes.data();
            blockBytes = report_.pageBytes.size();
        }
        blockBytes = static_cast<size_t>(std::min<uint64_t>(blockBytes, size_ - offset));
        const int64_t got = source_.readAt(offset, block, blockBytes);
        if (got < 0) return fail(readFailed());
        // Trimmed to what arrived, since knownBytes() serves the whole vector to libtiff as file
        // content. Shrinking does not move the storage, so `block` stays valid.
        if (isPage) report_.pageBytes.resize(size_t(got));
        if (got < countBytes)
            return fail(makeError(ErrorCode::Truncated, "truncated in " + which()));
        const uint64_t entries = unpack(block, countBytes, big_);
        const uint64_t room = size_ - offset - uint64_t(countBytes);
        // Dividing first means a huge entry count cannot overflow the product. With 90 bytes of
        // room in a classic file, 7 entries take 84 and leave 6 for the 4-byte link; 8 entries
        // exceed 90 / 12 = 7 and are refused.
        if (entries > room / entryBytes || room - entries * entryBytes < uint64_t(linkBytes))
            return fail(makeError(ErrorCode::Truncated, "truncated in " + which()));
        const size_t entryTableBytes = size_t(entries) * entryBytes;
        const uint8_t* table = block + countBytes;
        const uint8_t* link = table + entryTableBytes;
        std::vector<uint8_t> more;
        // In a classic file the 256-byte read holds up to 20 entries (2 + 240 + 4 = 246 bytes),
        // and the page's 4096-byte read up to 340.
        if (uint64_t(countBytes) + entryTableBytes + linkBytes > uint64_t(got)) {
            // A large directory: the whole table for the page, else only the link.
            const uint64_t from = offset + countBytes + (isPage ? 0 : entryTableBytes);
            more.resize(isPage ? entryTableBytes + linkBytes : size_t(linkBytes));
            if (source_.readAt(from, more.data(), more.size()) != static_cast<int64_t>(more.size()))
                return fail(makeError(ErrorCode::Truncated, "truncated in " + which()));
            // Null is fine for other directories, as only the page's table is handed to
            // noteEntries.
            table = isPage ? more.data() : nullptr;
            link = more.data() + (isPage ? entryTableBytes : 0);
        }
        if (isPage) noteEntries(table, entries, index);
        offset = unpack(link, linkBytes, big_);
        return true;
    }

    // An entry is a 2-byte tag, a 2-byte type, a count and a value field; the last two are 4 bytes
    // each in classic files and 8 in BigTIFF. The caller has made sure that `table` holds all the
    // entries.
    void noteEntries(const uint8_t* table, uint64_t entries, int index) {
        const int entryBytes = bigTiff_ ? 20 : 12;
        const int inlineBytes = bigTiff_ ? 8 : 4;
        for (uint64_t e = 0; e < entries; ++e) {
            const uint8_t* entry = table + e * entryBytes;
            const uint64_t tag = unpack(entry, 2, big_);
            const int typeSize = tiffTypeSize(unpack(entry + 2, 2, big_));
            const uint64_t count = unpack(entry + 4, bigTiff_ ? 8 : 4, big_);
            const uint8_t* field = entry + (bigTiff_ ? 12 : 8);
            if (tag == TIFFTAG_COLORMAP) report_.hasColorMap = true;
            // The limit on `count` keeps the multiplication by a type size of up to 8 below from
            // wrapping.
            if (typeSize == 0 || count > std::numeric_limits<uint64_t>::max() / 8) continue;
            if (count == 1 && (typeSize == 2 || typeSize == 4)) {
                // Short values sit at the start of the field, so just typeSize bytes are read. A
                // big-endian SHORT of 100 is stored as 00 64 00 00; reading all four bytes would
                // give 6553600.
                const uint64_t value = unpack(field, typeSize, big_);
                if (tag == TIFFTAG_IMAGEWIDTH) report_.width = value;
                if (tag == TIFFTAG_IMAGELENGTH) report_.height = value;
                if (tag == TIFFTAG_PHOTOMETRIC) report_.photometric = value;
            }
            const uint64_t bytes = count * uint64_t(typeSize);
            // Values that fit are held in the field itself; otherwise it holds their offset. Three
            // SHORTs take 6 bytes, so they lie elsewhere in a classic file but inline in BigTIFF.
            // Only the first tag found past the end is reported.
            if (bytes <= uint64_t(inlineBytes) || report_.valuesPastEnd) continue;
            const uint64_t at = unpack(field, inlineBytes, big_);
            if (at > size_ || size_ - at < bytes)
                report_.valuesPastEnd =
                    makeError(ErrorCode::Truncated,
                              "truncated: the values of tag " + std::to_string(tag) + " of page " +
                                  std::to_string(index + 1) + " lie past the end of the file");
        }
    }

    ByteSource& source_;
    uint64_t size_;
    ChainReport& report_;
    // Both are set by readHeader and decide how every later field is read.
    bool big_ = false;
    bool bigTiff_ = false;
};

}  // namespace

std::shared_ptr<const std::vector<uint64_t>> ChainCache::find(const std::string& identity) {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first != identity) continue;
        // Moves the hit to the front without copying, so the list stays ordered by last use. The
        // shared pointer returned keeps the offsets alive even if another thread evicts the entry.
        entries_.splice(entries_.begin(), entries_, it);
        return entries_.front().second;
    }
    return nullptr;
}

void ChainCache::store(const std::string& identity, std::vector<uint64_t> offsets) {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->first == identity) {
            // Erasing invalidates `it`, so the loop must stop here; store keeps one entry for each
            // identity.
            entries_.erase(it);
            break;
        }
    entries_.emplace_front(identity,
                           std::make_shared<const std::vector<uint64_t>>(std::move(offsets)));
    // The back is the entry unused for longest; a 17th file pushes it out.
    if (entries_.size() > kEntries) entries_.pop_back();
}

ChainReport walkChain(ByteSource& source, int page, int limit, ChainCache& cache) {
    const std::string identity = source.identity();
    // A source without an identity cannot be told from another, so it bypasses the cache. So does
    // a pure count (page -1), since visit needs a page to index the offsets with.
    if (!identity.empty() && page >= 0) {
        if (auto offsets = cache.find(identity)) {
            ChainReport report;
            if (ChainWalker(source, report).visit(page, *offsets)) {
                // Capped to match what a limited walk would count: 10 cached offsets with a limit
                // of 3 give 3.
                report.directories = std::min(limit, int(offsets->size()));
                return report;
            }
        }
    }
    // Starts from an empty report, as a failed visit may have left an error or page bytes in its
    // own.
    ChainReport report;
    std::vector<uint64_t> offsets;
    ChainWalker(source, report).walk(page, limit, &offsets);
    // A walk with a smaller limit may stop partway, and visit takes the length of the list as the
    // page count, so such a list is not stored.
    if (!identity.empty() && limit == kMaxTiffPages && !report.broken)
        cache.store(identity, std::move(offsets));
    return report;
}

}  // namespace oxim
