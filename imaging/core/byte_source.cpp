#include "byte_source.h"

#include "raster.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace oxim {

std::unique_ptr<FileSource> FileSource::open(const std::string& path, DecodeError& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            error = makeError(ErrorCode::FileNotFound, "file not found: " + path);
        else
            error = makeError(ErrorCode::ReadFailed,
                              "cannot open the file: " + std::string(std::strerror(err)));
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool isDir = S_ISDIR(st.st_mode);
        ::close(fd);
        error = makeError(ErrorCode::ReadFailed,
                          isDir ? "a folder, not an image file" : "not a regular file");
        return nullptr;
    }
    const std::string identity = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
                                 std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) +
                                 "." + std::to_string(st.st_mtim.tv_nsec);
    return std::unique_ptr<FileSource>(
        new FileSource(fd, static_cast<uint64_t>(st.st_size), identity));
}

FileSource::~FileSource() { ::close(fd_); }

int64_t FileSource::readAt(uint64_t offset, void* buffer, size_t count) {
    size_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

MemorySource::MemorySource(std::shared_ptr<const std::vector<uint8_t>> bytes)
    : owned_(std::move(bytes)), view_(*owned_) {}

int64_t MemorySource::readAt(uint64_t offset, void* buffer, size_t count) {
    if (offset >= view_.size()) return 0;
    const size_t n = std::min<uint64_t>(count, view_.size() - offset);
    std::memcpy(buffer, view_.data() + offset, n);
    return static_cast<int64_t>(n);
}

DecodeError loadAll(ByteSource& source, std::vector<uint8_t>& storage,
                    std::span<const uint8_t>& bytes, size_t byteLimit) {
    if (auto mem = source.memory(); !mem.empty() || source.size() == 0) {
        bytes = mem;
        return {};
    }
    if (source.size() > byteLimit)
        return makeError(ErrorCode::TooLarge, "file too large: " + formatBytes(source.size()));
    try {
        storage.resize(static_cast<size_t>(source.size()));
    } catch (const std::bad_alloc&) {
        return makeError(ErrorCode::OutOfMemory,
                         "not enough memory to read " + formatBytes(source.size()));
    }
    const int64_t n = source.readAt(0, storage.data(), storage.size());
    if (n < 0) return makeError(ErrorCode::ReadFailed, "read error: " + std::string(std::strerror(errno)));
    storage.resize(static_cast<size_t>(n));
    bytes = storage;
    return {};
}

}  // namespace oxim
