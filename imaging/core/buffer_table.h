// The buffer table: one slot per image buffer number, holding the buffer's definition (path and
// page), what is known of it (header, status bits, failure code and text), its pictures, and
// the job that decodes its current definition.
//
// Thread: every function may be called from any thread. The table's map is guarded by the
// table's mutex, each slot's fields by the slot's own; a slot's mutex may be taken while the
// table's is held, never the other way round. Ownership: slots are shared, so that a job finishing
// after its buffer was redefined still holds the slot it writes to (and finds that the slot's
// generation moved on).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "codec.h"
#include "preview_policy.h"

namespace oxim {

class TiledPicture;

enum StatusBit : uint32_t {
    kStatusDefined = 1,
    kStatusOpened = 2,
    kStatusDecoded = 4,
    kStatusError = 8,
    kStatusDecoding = 16,
};

// How far a decode has got. Rows [rowBegin, rowEnd) of pass `pass` are final for that pass;
// when pass > 0 every row holds at least the previous pass's picture.
struct Progress {
    int pass = 0;
    int rowBegin = 0;
    int rowEnd = 0;
};

struct BufferSnapshot {
    uint32_t status = 0;
    int code = 0;
    std::string message;
    std::string path;
    int page = 0;
    ImageInfo info;                        // meaningful once status has kStatusOpened
    std::shared_ptr<const Raster> raster;  // the full-size picture, complete once decoded
    // A reduced picture decoded beside the full one, when one was asked for; gone once the full
    // picture is complete.
    std::shared_ptr<const Raster> preview;
    // A page too large to hold whole is held in parts (tiles/tiled_picture.h): `raster` is then
    // its overview, a reduced picture of all of it, and the finer levels come from here.
    std::shared_ptr<TiledPicture> tiles;
    Progress progress;
    uint64_t generation = 0;  // changes with every definition of the buffer
    uint64_t serial = 0;      // changes with every published change of the buffer
};

struct Slot;

// One definition of a buffer being opened or decoded. The slot it was made for cancels it when
// the buffer is defined again or released; the worker running it looks at the flags between
// rows.
struct Job {
    std::shared_ptr<Slot> slot;
    uint64_t generation = 0;
    std::atomic<bool> cancelled{false};
    // The full picture is complete: a reduced one still decoding is no longer wanted.
    std::atomic<bool> fullDone{false};
    std::string path;
    int page = 0;
    bool decode = true;
    std::shared_ptr<const std::vector<uint8_t>> bytes;  // set for in-memory images
    DisplayHint hint;
};

struct Slot {
    using Clock = std::chrono::steady_clock;

    // Cancels the running job and gives the slot a new, empty definition. Under `mutex`.
    void redefine(const std::string& newPath, int newPage, uint32_t newStatus);
    // Applies `change` (under `mutex`) if the slot still holds definition `forGeneration`, and
    // counts it as a published change; answers whether it did.
    bool update(uint64_t forGeneration, const std::function<void(Slot&)>& change);
    BufferSnapshot snapshot() const;
    // Reserved by the table's unique numbers and never used since. Under `mutex`.
    bool unused() const;

    int number = -1;
    mutable std::mutex mutex;
    uint64_t generation = 0;
    uint64_t serial = 0;
    std::string path;
    int page = 0;
    uint32_t status = 0;
    int code = 0;
    std::string message;
    ImageInfo info;
    std::shared_ptr<Raster> raster;
    std::shared_ptr<Raster> preview;
    std::shared_ptr<TiledPicture> tiles;
    Progress progress;
    std::shared_ptr<Job> job;
    DisplayHint hint;
    Clock::time_point lastNotify{};
};

class BufferTable {
  public:
    // The slot of `buffer`, or nullptr when the buffer was never used.
    std::shared_ptr<Slot> find(int buffer) const;
    // The slot of `buffer`, made empty if there is none yet.
    std::shared_ptr<Slot> findOrAdd(int buffer);
    // A number that no buffer uses, its slot reserved so that no other caller gets it; never one
    // of 0..7 (the slide show player uses those by number).
    int reserveUnique();
    std::vector<std::shared_ptr<Slot>> all() const;

  private:
    mutable std::mutex mutex_;
    std::map<int, std::shared_ptr<Slot>> slots_;
    // Far above the small numbers that forms and windows pick by hand.
    static constexpr int kFirstUnique = 0x10000;
    int nextUnique_ = kFirstUnique;
};

}  // namespace oxim
