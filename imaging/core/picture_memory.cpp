#include "picture_memory.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace oxim {

PixelBlock::~PixelBlock() {
    free();
}

PixelBlock::PixelBlock(PixelBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)),
      memory_(std::move(other.memory_)) {}

PixelBlock& PixelBlock::operator=(PixelBlock&& other) noexcept {
    if (this != &other) {
        free();
        data_ = std::exchange(other.data_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
        memory_ = std::move(other.memory_);
    }
    return *this;
}

void PixelBlock::free() {
    if (memory_)
        memory_->giveBack(data_, bytes_);
    else
        std::free(data_);
    data_ = nullptr;
    bytes_ = 0;
    memory_.reset();
}

// The budget and the thread that frees large blocks, started with the first of them.
struct PictureMemory::State {
    void run();

    std::mutex mutex;
    uint64_t limit = 0;
    uint64_t inUse = 0;

    std::condition_variable work;
    std::condition_variable idle;
    std::deque<std::pair<uint8_t*, size_t>> blocks;
    bool freeing = false;  // a block taken from the queue is being freed
    std::function<void(size_t)> observer;
    std::thread thread;
    bool stopping = false;
};

void PictureMemory::State::run() {
    std::unique_lock lock(mutex);
    for (;;) {
        work.wait(lock, [&] { return stopping || !blocks.empty(); });
        if (blocks.empty()) return;  // stopping, and every block freed
        const auto [data, bytes] = blocks.front();
        blocks.pop_front();
        freeing = true;
        const auto observe = observer;
        lock.unlock();
        std::free(data);
        if (observe) observe(bytes);
        lock.lock();
        freeing = false;
        if (blocks.empty()) idle.notify_all();
    }
}

PictureMemory::PictureMemory(uint64_t limit) : state_(std::make_unique<State>()) {
    state_->limit = limit;
}

PictureMemory::~PictureMemory() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->work.notify_one();
    if (state_->thread.joinable()) state_->thread.join();
}

void PictureMemory::setLimit(uint64_t limit) {
    std::lock_guard lock(state_->mutex);
    state_->limit = limit;
}

uint64_t PictureMemory::limit() const {
    std::lock_guard lock(state_->mutex);
    return state_->limit;
}

uint64_t PictureMemory::inUse() const {
    std::lock_guard lock(state_->mutex);
    return state_->inUse;
}

PixelBlock PictureMemory::allocate(size_t bytes, uint64_t& left) {
    {
        std::lock_guard lock(state_->mutex);
        State& r = *state_;
        left = r.limit > r.inUse ? r.limit - r.inUse : 0;
        if (bytes > left) return {};
        r.inUse += bytes;
    }
    // calloc hands out untouched zero pages for large blocks, so a picture costs only the rows
    // actually written.
    auto* data = static_cast<uint8_t*>(std::calloc(std::max<size_t>(bytes, 1), 1));
    if (!data) {
        giveBack(nullptr, bytes);
        return {};
    }
    return PixelBlock(data, bytes, shared_from_this());
}

void PictureMemory::giveBack(uint8_t* data, size_t bytes) {
    State& r = *state_;
    bool queued = false;
    {
        std::lock_guard lock(r.mutex);
        r.inUse -= std::min<uint64_t>(bytes, r.inUse);
        if (data && bytes >= kReclaimedBytes) {
            if (!r.thread.joinable()) r.thread = std::thread([&r] { r.run(); });
            r.blocks.emplace_back(data, bytes);
            queued = true;
        }
    }
    if (queued)
        r.work.notify_one();
    else
        std::free(data);
}

void PictureMemory::setReclaimObserver(std::function<void(size_t bytes)> observer) {
    std::lock_guard lock(state_->mutex);
    state_->observer = std::move(observer);
}

void PictureMemory::waitForReclaims() {
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [&] { return state_->blocks.empty() && !state_->freeing; });
}

uint64_t PictureMemory::defaultLimit() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return uint64_t(2) << 30;
    return uint64_t(pages) * uint64_t(pageSize) / 2;
}

}  // namespace oxim
