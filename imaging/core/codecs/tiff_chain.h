// Our own walk along a TIFF file's chain of directories. It finds a page's directory with one
// read for each directory before it (libtiff then reads just that one), counts the pages, and
// tells a file cut short from a damaged one. What it learns of a file is kept in a cache, so
// that paging through a long fax reads the header and the page's own directory rather than the
// whole chain for every page.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "../byte_source.h"
#include "../decode_error.h"
#include "tiff_io.h"

namespace oxim {

// More directories than this are not counted as pages.
constexpr int kMaxTiffPages = 65535;

struct ChainReport {
    DecodeError broken;       // the header, or a directory up to the page, cannot be read
    int directories = 0;      // directories found (up to the walk's limit)
    uint64_t pageOffset = 0;  // where the page's directory lies; 0 when the chain ends before it
    // Set when values of the page's tags lie past the end: a likely cause when libtiff
    // refuses the page, though libtiff skips tags it can do without.
    DecodeError valuesPastEnd;
    // A few values of the page's directory, for plainer messages than libtiff's.
    uint64_t width = 1;
    uint64_t height = 1;
    uint64_t photometric = 0;
    bool hasColorMap = false;
    // The header and the first bytes at the page's directory, as read by the walk.
    uint8_t header[16] = {};
    size_t headerBytes = 0;
    std::vector<uint8_t> pageBytes;

    // What the walk read, for libtiff to be served from.
    std::array<ReadWindow, 2> knownBytes() const {
        return {{{header, 0, headerBytes}, {pageBytes.data(), pageOffset, pageBytes.size()}}};
    }
};

// The directory offsets of the files walked last, keyed by the source's identity; entries are
// whole chains that were walked without fault. Safe for any number of threads.
class ChainCache {
  public:
    std::shared_ptr<const std::vector<uint64_t>> find(const std::string& identity);
    void store(const std::string& identity, std::vector<uint64_t> offsets);

  private:
    static constexpr size_t kEntries = 16;
    std::mutex mutex_;
    std::list<std::pair<std::string, std::shared_ptr<const std::vector<uint64_t>>>> entries_;
};

// Walks the chain up to `limit` directories, looking closely at page `page` (0 is the first; -1
// only counts). A source with an identity is looked up in `cache` first, and a whole chain
// walked (limit kMaxTiffPages) is stored there.
ChainReport walkChain(ByteSource& source, int page, int limit, ChainCache& cache);

}  // namespace oxim
