// The imaging engine: numbered image buffers opened and decoded in the background.
//
// Every function may be called from any thread. Defining a buffer queues one job; a worker
// reads the header (status "opened"), then decodes rows into the buffer's raster, publishing
// after each row how many are ready, so that views can show a picture while it decodes. When a
// view shows the buffer smaller than the file and the codec can shrink cheaply, another worker
// decodes a reduced picture beside the full one, which comes first. Defining a buffer again or
// releasing it cancels its job at the next row; results of an older definition are dropped, and
// the pixels they held are freed away from the calling thread.
//
// The engine ties together parts that each state their own contract: the buffer table
// (buffer_table.h), the worker pool (worker_pool.h), the preview policy (preview_policy.h),
// downloads (download.h), input suspension (input_suspension.h), picture memory
// (picture_memory.h) and pages held in parts (parts_decode.h). What is left here is the life of a
// job: scheduling it, reading the header, decoding, and telling waiters and the listener of every
// change.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "buffer_table.h"
#include "codec.h"
#include "download.h"
#include "input_suspension.h"
#include "picture_memory.h"
#include "preview_policy.h"
#include "tiles/tile_cache.h"
#include "worker_pool.h"

namespace oxim {

class Engine {
  public:
    // The program's one engine. It lives until the process ends; at exit its workers are
    // stopped, and one that a source holds (a read that never returns) is left behind rather
    // than waited for.
    static Engine& instance();

    // Reference count of the library's users (IM_Init / IM_DeInit); when it falls to zero every
    // buffer is released.
    void addUser();
    void removeUser();

    // A buffer number not in use, never one of 0..7 (the slide show player uses those by number).
    int uniqueBuffer();

    // Defines `buffer` as page `page` of `path` and decodes it in the background. An empty path
    // releases the buffer. Answers false for a negative buffer number.
    bool define(int buffer, const std::string& path, int page);
    // Opens only: on return the header (sizes, pages) is known or the error is set. A buffer
    // already defined with this path and page keeps its decode running.
    bool open(int buffer, const std::string& path, int page);
    // Defines `buffer` from bytes in memory (resources); `name` is what the buffer reports as its
    // file name. With `wait`, the decode runs on the calling thread and is done on return.
    bool defineBytes(int buffer, const std::string& name,
                     std::shared_ptr<const std::vector<uint8_t>> bytes, int page, bool wait);
    void release(int buffer);
    void releaseAll();

    uint32_t status(int buffer) const;
    BufferSnapshot snapshot(int buffer) const;
    // Cheap check for views: the buffer's serial number of changes (0 for unknown buffers).
    uint64_t serial(int buffer) const;
    bool setAspect(int buffer, int aspectX, int aspectY);

    // Blocks until the status has a bit of `mask` (or the buffer is not defined), at most
    // `timeout`; answers the status then.
    uint32_t waitForStatus(int buffer, uint32_t mask, std::chrono::milliseconds timeout) const;

    // How a view wants to show `buffer`; later definitions of the buffer then decode a cheap
    // reduced picture covering that beside the full one, when the codec can. An empty view
    // clears the wish.
    void setDisplayHint(int buffer, const DisplayHint& hint);

    void setSuspendMask(unsigned mask) { suspension_.setMask(mask); }
    unsigned suspendMask() const { return suspension_.mask(); }
    // Input of the given kinds happened now; workers pause between rows for a short while if
    // the suspend mask holds any of them.
    void noteInput(unsigned kinds) { suspension_.note(kinds); }
    // Whether workers pause now for input.
    bool pausedForInput() const { return suspension_.active(); }
    // The clock that times the pause (kSuspendPause long); nullptr gives the steady clock.
    // Tests set one that moves only when they say.
    void setSuspendClock(std::shared_ptr<const SuspensionClock> clock) {
        suspension_.setClock(std::move(clock));
    }

    // Called from worker threads (no lock held) when a buffer changes, at most every few tens
    // of milliseconds per buffer while rows arrive, and always when its status changes.
    void setChangeListener(std::function<void(int buffer)> listener);

    // Limits. The byte limit applies to each raster; picture memory's budget to all of them
    // together (half of physical memory unless the program sets another). A page whose picture
    // would pass the tile limit is held in parts where its codec can decode them (256 MiB
    // unless set), the tiles shown last kept in the tile cache.
    void setByteLimit(size_t bytes) { byteLimit_.store(bytes); }
    size_t byteLimit() const { return byteLimit_.load(); }
    void setTileLimit(uint64_t bytes) { tileLimit_.store(bytes); }
    uint64_t tileLimit() const { return tileLimit_.load(); }
    TileCache& tileCache() { return tileCache_; }
    PictureMemory& pictureMemory() { return *memory_; }
    void setDownloadLimits(const DownloadLimits& limits) { downloader_.setLimits(limits); }
    // Blocks until no job waits or runs on the workers, at most `timeout`; answers whether that
    // came. Tests and measurements wait so for the end of work they started.
    bool waitUntilIdle(std::chrono::milliseconds timeout) const {
        return pool_.waitUntilIdle(timeout);
    }
    // Sleeps this long after every published row: lets tests and demonstrations watch a
    // progressive decode. Zero (the default) in normal use.
    void setDecodeThrottle(std::chrono::microseconds perRow) { throttleUs_.store(perRow.count()); }

    static constexpr std::chrono::milliseconds kSuspendPause = InputSuspension::kPause;

  private:
    class JobSink;
    Engine();
    ~Engine() = default;  // never run: the engine outlives every worker it might leave behind

    bool schedule(int buffer, const std::string& path, int page,
                  std::shared_ptr<const std::vector<uint8_t>> bytes, bool decode, bool inline_);
    void readHeaderBeside(const std::shared_ptr<Slot>& slot, uint64_t generation,
                          const std::string& path, int page);
    void runQueued(const std::shared_ptr<Job>& job);
    void runJob(const std::shared_ptr<Job>& job, bool mayQueuePreview);
    std::unique_ptr<ByteSource> openSource(Job& job);
    void queuePreview(const std::shared_ptr<Job>& job, const ByteSource& source, const Codec& codec,
                      const ImageInfo& info);
    void runPreview(Job& job, ByteSource& source, const Codec& codec, const DecodeOptions& options);
    void decodeFull(Job& job, ByteSource& source, const Codec& codec);
    // Holds the page in parts and decodes its overview.
    void decodeInParts(Job& job, ByteSource& source, const Codec& codec, const ImageInfo& info);
    // Publishes the end of a decode of the buffer's picture: decoded, or the error.
    void finishDecode(Job& job, DecodeError error);
    // Applies `change` to the slot if it still holds definition `generation`, and tells of it.
    void publish(Slot& slot, uint64_t generation, const std::function<void(Slot&)>& change);
    void fail(Slot& slot, uint64_t generation, DecodeError error);
    void notifyChanged(int buffer) const;
    void pauseBetweenRows(const Job& job) const;
    void stopWorkers();

    BufferTable table_;
    std::mutex usersMutex_;
    int users_ = 0;

    WorkerPool pool_;

    mutable std::mutex waitMutex_;
    mutable std::condition_variable statusChanged_;

    mutable std::mutex listenerMutex_;
    std::shared_ptr<std::function<void(int)>> listener_;

    InputSuspension suspension_;
    std::shared_ptr<PictureMemory> memory_;
    std::atomic<size_t> byteLimit_;
    std::atomic<uint64_t> tileLimit_;
    TileCache tileCache_;
    std::atomic<int64_t> throttleUs_{0};
    Downloader downloader_;
};

}  // namespace oxim
