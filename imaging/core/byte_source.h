// Random access to the bytes of an image: a file read with pread (never mapped, so a file that
// shrinks while it decodes reads short instead of faulting) or bytes already in memory
// (downloads, resources). Sources are used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "decode_error.h"

namespace oxim {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // Reads up to `count` bytes at `offset`; answers how many were read (fewer at the end of the
    // data), or -1 when the system reports a read error.
    virtual int64_t readAt(uint64_t offset, void* buffer, size_t count) = 0;
    // The whole content when it lives in memory already; empty for files.
    virtual std::span<const uint8_t> memory() const { return {}; }
    // Names this content for caches of what a codec learnt about it (a file's device, inode,
    // size and modification time): the same text means the same bytes. Empty when unknown.
    virtual std::string identity() const { return {}; }
    // A second source over the same bytes, for another thread; nullptr when none can be made.
    virtual std::unique_ptr<ByteSource> clone() const { return nullptr; }
};

class FileSource final : public ByteSource {
  public:
    // Opens `path` for reading without ever waiting: anything but a regular file (a named pipe,
    // a device, a folder) is refused before a byte is read. On failure answers nullptr and
    // fills `error`.
    static std::unique_ptr<FileSource> open(const std::string& path, DecodeError& error);
    ~FileSource() override;
    uint64_t size() const override { return size_; }
    int64_t readAt(uint64_t offset, void* buffer, size_t count) override;
    std::string identity() const override { return identity_; }
    std::unique_ptr<ByteSource> clone() const override;

  private:
    FileSource(int fd, uint64_t size, std::string identity)
        : fd_(fd), size_(size), identity_(std::move(identity)) {}
    int fd_;
    uint64_t size_;
    std::string identity_;
};

class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(std::shared_ptr<const std::vector<uint8_t>> bytes);
    // Borrows `bytes`, which must outlive the source.
    explicit MemorySource(std::span<const uint8_t> bytes) : view_(bytes) {}
    uint64_t size() const override { return view_.size(); }
    int64_t readAt(uint64_t offset, void* buffer, size_t count) override;
    std::span<const uint8_t> memory() const override { return view_; }
    std::unique_ptr<ByteSource> clone() const override;

  private:
    std::shared_ptr<const std::vector<uint8_t>> owned_;
    std::span<const uint8_t> view_;
};

// The whole content of `source` in memory: the source's own memory when it has it, else a copy
// read into `storage`. Refuses sources larger than `byteLimit`.
DecodeError loadAll(ByteSource& source, std::vector<uint8_t>& storage,
                    std::span<const uint8_t>& bytes, size_t byteLimit);

}  // namespace oxim
