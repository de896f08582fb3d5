// The memory of decoded pictures, program-wide.
//
// A budget for all pictures together, so that a few huge images (or headers that claim them)
// cannot exhaust the machine: a picture past what is left is refused with its size named, and
// the pictures already held keep theirs. And a thread that gives large blocks back to the
// system: unmapping the pages of a picture of gigabytes takes the system hundreds of
// milliseconds, which the thread letting the picture go (often the user-interface thread,
// releasing a buffer) must not wait for.
//
// Every function may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace oxim {

class PictureMemory;

// Pixels taken from picture memory (or from the heap alone): freed when the block goes, large
// ones on picture memory's own thread, and their bytes given back to its budget.
class PixelBlock {
  public:
    PixelBlock() = default;
    // Adopts `data`, from malloc or calloc, outside any budget.
    PixelBlock(uint8_t* data, size_t bytes) : data_(data), bytes_(bytes) {}
    ~PixelBlock();
    PixelBlock(PixelBlock&& other) noexcept;
    PixelBlock& operator=(PixelBlock&& other) noexcept;
    PixelBlock(const PixelBlock&) = delete;
    PixelBlock& operator=(const PixelBlock&) = delete;

    uint8_t* data() const { return data_; }
    size_t bytes() const { return bytes_; }

  private:
    friend class PictureMemory;
    PixelBlock(uint8_t* data, size_t bytes, std::shared_ptr<PictureMemory> memory)
        : data_(data), bytes_(bytes), memory_(std::move(memory)) {}
    void free();

    uint8_t* data_ = nullptr;
    size_t bytes_ = 0;
    std::shared_ptr<PictureMemory> memory_;
};

class PictureMemory : public std::enable_shared_from_this<PictureMemory> {
  public:
    // Made with std::make_shared: blocks keep the memory they came from.
    explicit PictureMemory(uint64_t limit);
    ~PictureMemory();
    PictureMemory(const PictureMemory&) = delete;
    PictureMemory& operator=(const PictureMemory&) = delete;

    // A new limit holds for later pictures; those held keep their pixels even past it.
    void setLimit(uint64_t limit);
    uint64_t limit() const;
    uint64_t inUse() const;

    // `bytes` of zeroed pixels, untouched until written: an empty block when more than is left
    // of the budget is asked (then `left` tells what is left) or when the system refuses.
    PixelBlock allocate(size_t bytes, uint64_t& left);

    // Half of the machine's physical memory: room for the pictures, the rest for all else.
    static uint64_t defaultLimit();

    // Blocks of this size and more are freed on the memory's own thread.
    static constexpr size_t kReclaimedBytes = size_t(1) << 20;
    // For tests and measurements: called on the thread that freed a large block, after freeing
    // it; and a wait until every block handed over so far has been freed.
    void setReclaimObserver(std::function<void(size_t bytes)> observer);
    void waitForReclaims();

  private:
    friend class PixelBlock;
    struct State;
    void giveBack(uint8_t* data, size_t bytes);

    std::unique_ptr<State> state_;
};

}  // namespace oxim
