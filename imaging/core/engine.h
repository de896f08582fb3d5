// The imaging engine: a thread-safe table of numbered image buffers and the workers that open
// and decode them in the background.
//
// Every function may be called from any thread. Defining a buffer queues one job; a worker
// reads the header (status "opened"), then decodes rows into the buffer's raster, publishing
// after each row how many are ready, so that views can show a picture while it decodes. When a
// view shows the buffer smaller than the file and the codec can shrink cheaply, another worker
// decodes a reduced picture beside the full one, which comes first. Defining a buffer again or
// releasing it cancels its job at the next row; results of an older definition are dropped, and
// the pixels they held are freed away from the calling thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "codec.h"
#include "input_suspension.h"
#include "picture_memory.h"
#include "worker_pool.h"

namespace oxim {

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
    Progress progress;
    uint64_t generation = 0;  // changes with every definition of the buffer
    uint64_t serial = 0;      // changes with every published change of the buffer
};

// What a view will show a buffer at, so a codec that can shrink cheaply decodes a first
// picture of about that size before the full one.
struct DisplayHint {
    int viewWidth = 0;
    int viewHeight = 0;
    int scaleMode = 0;  // as the view's (view_geometry.h)
    int quarterTurns = 0;
    bool operator==(const DisplayHint&) const = default;
};

struct DownloadLimits {
    size_t maxBytes = size_t(256) << 20;
    std::chrono::seconds timeout{60};
    std::chrono::seconds connectTimeout{15};
};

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
    // How long input pauses decoding (kSuspendPause unless a test needs another).
    void setSuspendPause(std::chrono::milliseconds pause) { suspension_.setPause(pause); }

    // Called from worker threads (no lock held) when a buffer changes, at most every few tens
    // of milliseconds per buffer while rows arrive, and always when its status changes.
    void setChangeListener(std::function<void(int buffer)> listener);

    // Limits. The byte limit applies to each raster; picture memory's budget to all of them
    // together (half of physical memory unless the program sets another).
    void setByteLimit(size_t bytes) { byteLimit_.store(bytes); }
    size_t byteLimit() const { return byteLimit_.load(); }
    PictureMemory& pictureMemory() { return *memory_; }
    void setDownloadLimits(const DownloadLimits& limits);
    // Sleeps this long after every published row: lets tests and demonstrations watch a
    // progressive decode. Zero (the default) in normal use.
    void setDecodeThrottle(std::chrono::microseconds perRow) { throttleUs_.store(perRow.count()); }

    static constexpr std::chrono::milliseconds kSuspendPause = InputSuspension::kDefaultPause;

private:
    struct Slot;
    struct Job;
    class JobSink;
    Engine();
    ~Engine() = default;  // never run: the engine outlives every worker it might leave behind

    std::shared_ptr<Slot> slotFor(int buffer, bool create) const;
    // Cancels the slot's job and gives it a new definition (under the slot's mutex).
    static void redefine(Slot& slot, const std::string& path, int page, uint32_t status);
    bool schedule(int buffer, const std::string& path, int page,
                  std::shared_ptr<const std::vector<uint8_t>> bytes, bool decode, bool inline_);
    void runQueued(const std::shared_ptr<Job>& job);
    void runJob(const std::shared_ptr<Job>& job, bool mayQueuePreview);
    std::unique_ptr<ByteSource> openSource(Job& job);
    void queuePreview(const std::shared_ptr<Job>& job, const ByteSource& source, const Codec& codec,
                      const ImageInfo& info);
    void runPreview(Job& job, ByteSource& source, const Codec& codec, const DecodeOptions& options);
    void decodeFull(Job& job, ByteSource& source, const Codec& codec);
    void publish(Slot& slot, uint64_t generation, const std::function<void(Slot&)>& change,
                 bool notify = true);
    void fail(Job& job, DecodeError error);
    void notifyChanged(int buffer) const;
    void pauseBetweenRows(const Job& job) const;
    bool readHeader(Job& job, ByteSource& source, const Codec*& codec, ImageInfo& info);
    void stopWorkers();

    mutable std::mutex tableMutex_;
    std::map<int, std::shared_ptr<Slot>> slots_;
    // Far above the small numbers that forms and windows pick by hand.
    static constexpr int kFirstUnique = 0x10000;
    int nextUnique_ = kFirstUnique;
    int users_ = 0;

    WorkerPool pool_;

    mutable std::mutex waitMutex_;
    mutable std::condition_variable statusChanged_;

    mutable std::mutex listenerMutex_;
    std::shared_ptr<std::function<void(int)>> listener_;

    InputSuspension suspension_;
    std::shared_ptr<PictureMemory> memory_;
    std::atomic<size_t> byteLimit_;
    std::atomic<int64_t> throttleUs_{0};
    std::mutex downloadMutex_;
    DownloadLimits downloadLimits_;
};

// True for names the engine downloads: "HTTP://" or "HTTPS://" in any letter case.
bool isWebAddress(const std::string& name);

}  // namespace oxim
