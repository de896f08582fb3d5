#include "byte_source.h"

#include "raster.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace oxim {

namespace {

// What a path that is not a regular file names, for the message that refuses it.
std::string notARegularFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder, not an image file";
    if (S_ISFIFO(mode)) return "not an image file: a named pipe";
    if (S_ISSOCK(mode)) return "not an image file: a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "not an image file: a device";
    return "not a regular file";
}

std::string identityOf(const struct stat& st) {
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
           std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

}  // namespace

std::unique_ptr<FileSource> FileSource::open(const std::string& path, DecodeError& error) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer for ever, and a device may
    // wait for its hardware; nothing but a regular file is read anyway.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (err == ENOENT || err == ENOTDIR)
            error = makeError(ErrorCode::FileNotFound, "file not found: " + path);
        else if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            error = makeError(ErrorCode::ReadFailed, notARegularFile(st.st_mode));  // a socket
        else
            error = makeError(ErrorCode::ReadFailed,
                              "cannot open the file: " + std::string(std::strerror(err)));
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = makeError(ErrorCode::ReadFailed, notARegularFile(st.st_mode));
        return nullptr;
    }
    // Reads of a regular file wait for the disk as usual.
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return std::unique_ptr<FileSource>(
        new FileSource(fd, static_cast<uint64_t>(st.st_size), identityOf(st)));
}

std::unique_ptr<ByteSource> FileSource::clone() const {
    // The copy shares the open file, so it reads the same bytes even if the path has been
    // renamed or replaced meanwhile; pread keeps the two independent.
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    return std::unique_ptr<FileSource>(new FileSource(fd, size_, identity_));
}

FileSource::~FileSource() {
    ::close(fd_);
}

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

std::unique_ptr<ByteSource> MemorySource::clone() const {
    auto copy = std::make_unique<MemorySource>(view_);
    copy->owned_ = owned_;
    return copy;
}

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
    if (n < 0)
        return makeError(ErrorCode::ReadFailed, "read error: " + std::string(std::strerror(errno)));
    storage.resize(static_cast<size_t>(n));
    bytes = storage;
    return {};
}

}  // namespace oxim
