#include "default_cmyk_profile.h"

#include "core/byte_source.h"

namespace oxim {
namespace {

constexpr uint64_t kMaxProfileFileBytes = uint64_t(16) << 20;

}  // namespace

const char* defaultCmykProfilePath() {
    return "/usr/share/color/icc/ghostscript/default_cmyk.icc";
}

std::span<const uint8_t> defaultCmykProfile() {
    // Read once and never changed after: every CMYK page without a profile of its own uses it.
    // Never destroyed: decode workers may still use it while the program exits.
    static const std::vector<uint8_t>& bytes =
        *new std::vector<uint8_t>(readProfileFile(defaultCmykProfilePath()));
    return bytes;
}

std::vector<uint8_t> readProfileFile(const std::string& path) {
    DecodeError error;
    const std::unique_ptr<FileSource> file = FileSource::open(path, error);
    if (!file || file->size() == 0 || file->size() > kMaxProfileFileBytes) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(file->size()));
    size_t done = 0;
    while (done < bytes.size()) {
        const int64_t got = file->readAt(done, bytes.data() + done, bytes.size() - done);
        if (got <= 0) return {};
        done += static_cast<size_t>(got);
    }
    return bytes;
}

}  // namespace oxim
