#include "buffer_table.h"

#include <limits>

#include "tiles/tiled_picture.h"

namespace oxim {

void Slot::redefine(const std::string& newPath, int newPage, uint32_t newStatus) {
    if (job) job->cancelled = true;
    job.reset();
    ++generation;
    ++serial;
    path = newPath;
    page = newPage;
    status = newStatus;
    code = 0;
    message.clear();
    info = {};
    raster.reset();
    preview.reset();
    // A batch of tiles being decoded stops at its next band of rows.
    if (tiles) tiles->cancel();
    tiles.reset();
    progress = {};
}

bool Slot::update(uint64_t forGeneration, const std::function<void(Slot&)>& change) {
    std::lock_guard lock(mutex);
    if (generation != forGeneration) return false;
    change(*this);
    ++serial;
    lastNotify = Clock::now();
    return true;
}

BufferSnapshot Slot::snapshot() const {
    std::lock_guard lock(mutex);
    BufferSnapshot out;
    out.status = status;
    out.code = code;
    out.message = message;
    out.path = path;
    out.page = page;
    out.info = info;
    out.raster = raster;
    out.preview = preview;
    out.tiles = tiles;
    out.progress = progress;
    out.generation = generation;
    out.serial = serial;
    return out;
}

bool Slot::unused() const {
    return status == 0 && !job && path.empty() && generation == 0;
}

std::shared_ptr<Slot> BufferTable::find(int buffer) const {
    std::lock_guard lock(mutex_);
    auto it = slots_.find(buffer);
    return it == slots_.end() ? nullptr : it->second;
}

std::shared_ptr<Slot> BufferTable::findOrAdd(int buffer) {
    std::lock_guard lock(mutex_);
    std::shared_ptr<Slot>& slot = slots_[buffer];
    if (!slot) {
        slot = std::make_shared<Slot>();
        slot->number = buffer;
    }
    return slot;
}

int BufferTable::reserveUnique() {
    std::lock_guard lock(mutex_);
    for (;;) {
        const int candidate = nextUnique_;
        nextUnique_ =
            nextUnique_ == std::numeric_limits<int>::max() ? kFirstUnique : nextUnique_ + 1;
        auto it = slots_.find(candidate);
        if (it == slots_.end()) {
            auto slot = std::make_shared<Slot>();
            slot->number = candidate;
            slots_.emplace(candidate, std::move(slot));
            return candidate;
        }
        std::lock_guard slotLock(it->second->mutex);
        if (it->second->unused()) return candidate;  // reserved earlier and never used
    }
}

std::vector<std::shared_ptr<Slot>> BufferTable::all() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Slot>> all;
    all.reserve(slots_.size());
    for (const auto& [number, slot] : slots_) all.push_back(slot);
    return all;
}

}  // namespace oxim
