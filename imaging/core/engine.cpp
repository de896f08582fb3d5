#include "engine.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <limits>

#include "byte_source.h"
#include "codec_registry.h"
#include "download.h"
#include "geometry.h"
#include "view_geometry.h"

namespace oxim {

namespace {

using Clock = std::chrono::steady_clock;

int64_t nowTicks() { return Clock::now().time_since_epoch().count(); }

// A raster may take a quarter of the machine's memory, at most 4 GiB: a legitimate scan fits,
// a hostile header asking for 100000 x 100000 does not.
size_t defaultByteLimit() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const uint64_t cap = uint64_t(4) << 30;
    if (pages <= 0 || pageSize <= 0) return size_t(1) << 30;
    return static_cast<size_t>(std::min<uint64_t>(cap, uint64_t(pages) * uint64_t(pageSize) / 4));
}

// The processors this process may run on (fewer than the machine's when it is confined).
unsigned usableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

constexpr auto kNotifyInterval = std::chrono::milliseconds(30);
constexpr size_t kHeadBytes = 64;

}  // namespace

bool isWebAddress(const std::string& name) {
    auto startsWithNoCase = [&](const char* prefix) {
        size_t n = std::char_traits<char>::length(prefix);
        if (name.size() < n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::toupper(static_cast<unsigned char>(name[i])) != prefix[i]) return false;
        return true;
    };
    return startsWithNoCase("HTTP://") || startsWithNoCase("HTTPS://");
}

struct Engine::Slot {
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
    Progress progress;
    std::shared_ptr<Job> job;
    DisplayHint hint;
    Clock::time_point lastNotify{};
};

struct Engine::Job {
    std::shared_ptr<Slot> slot;
    uint64_t generation = 0;
    std::atomic<bool> cancelled{false};
    std::string path;
    int page = 0;
    bool decode = true;
    std::shared_ptr<const std::vector<uint8_t>> bytes;  // set for in-memory images
    DisplayHint hint;
};

// Receives a codec's rows for one job and publishes them in the job's slot.
class Engine::JobSink final : public PageSink {
public:
    JobSink(Engine& engine, Job& job, bool preview) : engine_(engine), job_(job), preview_(preview) {}

    Raster* begin(int width, int height, PixelFormat format, DecodeError& error) override {
        AllocationError allocation;
        auto raster = allocateRaster(width, height, format, engine_.byteLimit(), allocation);
        if (!raster) {
            error = makeError(ErrorCode::TooLarge, allocation.text);
            return nullptr;
        }
        // The sink keeps the raster alive while the codec writes, also when the buffer has been
        // redefined meanwhile and the slot no longer takes it.
        raster_ = std::shared_ptr<Raster>(std::move(raster));
        if (!preview_) {
            engine_.publish(*job_.slot, job_.generation, [&](Slot& s) {
                s.raster = raster_;
                s.progress = {};
            });
        }
        return raster_.get();
    }

    bool progress(int pass, int rowBegin, int rowEnd) override {
        if (job_.cancelled.load(std::memory_order_relaxed)) return false;
        engine_.pauseForInput(job_);
        if (int64_t us = engine_.throttleUs_.load(std::memory_order_relaxed); us > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(us));
        if (job_.cancelled.load(std::memory_order_relaxed)) return false;
        if (preview_) return true;

        Slot& slot = *job_.slot;
        bool notify = false;
        {
            std::lock_guard lock(slot.mutex);
            if (slot.generation != job_.generation) return false;
            const bool passChanged = slot.progress.pass != pass;
            slot.progress = {pass, rowBegin, rowEnd};
            ++slot.serial;
            const auto now = Clock::now();
            if (passChanged || now - slot.lastNotify >= kNotifyInterval) {
                slot.lastNotify = now;
                notify = true;
            }
        }
        if (notify) engine_.notifyChanged(slot.number);
        return true;
    }

    // The picture decoded, published by the job whole when it is a preview.
    std::shared_ptr<Raster> raster_;

private:
    Engine& engine_;
    Job& job_;
    bool preview_;
};

Engine& Engine::instance() {
    static Engine engine;
    return engine;
}

Engine::Engine() : byteLimit_(defaultByteLimit()) {}

Engine::~Engine() {
    {
        std::lock_guard lock(tableMutex_);
        for (auto& [number, slot] : slots_) {
            std::lock_guard slotLock(slot->mutex);
            if (slot->job) slot->job->cancelled = true;
        }
    }
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
        queue_.clear();
        for (auto& worker : workers_) worker->wake.notify_one();
    }
    for (auto& worker : workers_)
        if (worker->thread.joinable()) worker->thread.join();
}

void Engine::addUser() {
    std::lock_guard lock(tableMutex_);
    ++users_;
}

void Engine::removeUser() {
    bool last = false;
    {
        std::lock_guard lock(tableMutex_);
        if (users_ > 0 && --users_ == 0) last = true;
    }
    if (last) releaseAll();
}

int Engine::uniqueBuffer() {
    std::lock_guard lock(tableMutex_);
    for (;;) {
        int candidate = nextUnique_;
        nextUnique_ = nextUnique_ == std::numeric_limits<int>::max() ? kFirstUnique : nextUnique_ + 1;
        auto it = slots_.find(candidate);
        if (it == slots_.end()) {
            // Reserve it, so that two callers never get the same number.
            auto slot = std::make_shared<Slot>();
            slot->number = candidate;
            slots_.emplace(candidate, std::move(slot));
            return candidate;
        }
        std::lock_guard slotLock(it->second->mutex);
        if (it->second->status == 0 && !it->second->job && it->second->path.empty() &&
            it->second->generation == 0)
            return candidate;  // reserved earlier and never used
    }
}

std::shared_ptr<Engine::Slot> Engine::slotFor(int buffer, bool create) const {
    std::lock_guard lock(tableMutex_);
    auto it = slots_.find(buffer);
    if (it != slots_.end()) return it->second;
    if (!create) return nullptr;
    auto slot = std::make_shared<Slot>();
    slot->number = buffer;
    const_cast<Engine*>(this)->slots_.emplace(buffer, slot);
    return slot;
}

bool Engine::define(int buffer, const std::string& path, int page) {
    if (buffer < 0) return false;
    if (path.empty()) {
        release(buffer);
        return true;
    }
    return schedule(buffer, path, page, nullptr, true, false);
}

bool Engine::defineBytes(int buffer, const std::string& name,
                         std::shared_ptr<const std::vector<uint8_t>> bytes, int page, bool wait) {
    if (buffer < 0 || !bytes) return false;
    return schedule(buffer, name, page, std::move(bytes), true, wait);
}

bool Engine::open(int buffer, const std::string& path, int page) {
    if (buffer < 0) return false;
    if (path.empty()) {
        release(buffer);
        return true;
    }
    auto slot = slotFor(buffer, true);
    std::shared_ptr<Job> running;
    {
        std::lock_guard lock(slot->mutex);
        const bool same = slot->path == path && slot->page == page && (slot->status & kStatusDefined);
        if (same && (slot->status & (kStatusOpened | kStatusError))) return true;
        if (same) running = slot->job;
    }
    // Files are opened on the calling thread, so the header is known on return; a download is
    // never waited for on the caller's thread.
    if (!running) return schedule(buffer, path, page, nullptr, false, !isWebAddress(path));
    if (isWebAddress(path) || running->bytes) return true;  // the worker will tell; never block on a network

    // The decode is queued or running: read the header here so the caller knows it now, and
    // leave the job alone.
    Job probe;
    probe.slot = slot;
    probe.generation = running->generation;
    probe.path = path;
    probe.page = page;
    DecodeError error;
    auto source = FileSource::open(path, error);
    if (!source) return true;  // the worker reports the failure as it meets it
    const Codec* codec = nullptr;
    ImageInfo info;
    if (readHeader(probe, *source, codec, info)) {
        publish(*slot, probe.generation, [&](Slot& s) {
            s.info = info;
            s.status |= kStatusOpened;
        });
    }
    return true;
}

void Engine::release(int buffer) {
    auto slot = slotFor(buffer, false);
    if (!slot) return;
    {
        std::lock_guard lock(slot->mutex);
        redefine(*slot, {}, 0, 0);
    }
    notifyChanged(buffer);
}

void Engine::redefine(Slot& slot, const std::string& path, int page, uint32_t status) {
    if (slot.job) slot.job->cancelled = true;
    slot.job.reset();
    ++slot.generation;
    ++slot.serial;
    slot.path = path;
    slot.page = page;
    slot.status = status;
    slot.code = 0;
    slot.message.clear();
    slot.info = {};
    slot.raster.reset();
    slot.preview.reset();
    slot.progress = {};
}

void Engine::releaseAll() {
    std::vector<int> numbers;
    {
        std::lock_guard lock(tableMutex_);
        for (auto& [number, slot] : slots_) numbers.push_back(number);
    }
    for (int number : numbers) release(number);
}

bool Engine::schedule(int buffer, const std::string& path, int page,
                      std::shared_ptr<const std::vector<uint8_t>> bytes, bool decode,
                      bool inline_) {
    auto slot = slotFor(buffer, true);
    auto job = std::make_shared<Job>();
    job->slot = slot;
    job->path = path;
    job->page = page;
    job->decode = decode;
    job->bytes = std::move(bytes);
    {
        std::lock_guard lock(slot->mutex);
        redefine(*slot, path, page, kStatusDefined);
        job->generation = slot->generation;
        job->hint = slot->hint;
        if (!inline_) slot->job = job;
    }
    notifyChanged(buffer);
    if (inline_) {
        runJob(*job);
        return true;
    }
    std::lock_guard lock(queueMutex_);
    startWorkers();
    queue_.push_back(std::move(job));
    // The worker that went idle last gets the job: its processor is the likeliest still to be
    // awake and to hold the library's code in its caches, which matters for short jobs such as
    // one page of a fax.
    if (!idle_.empty()) {
        Worker* worker = idle_.back();
        idle_.pop_back();
        worker->signalled = true;
        worker->wake.notify_one();
    }
    return true;
}

void Engine::startWorkers() {
    if (!workers_.empty() || stopping_) return;
    const unsigned count = std::max(2u, usableProcessors());
    for (unsigned i = 0; i < count; ++i) {
        workers_.push_back(std::make_unique<Worker>());
        Worker* worker = workers_.back().get();
        worker->thread = std::thread([this, worker] { workerLoop(*worker); });
    }
}

void Engine::workerLoop(Worker& self) {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(queueMutex_);
            while (!stopping_ && queue_.empty()) {
                self.signalled = false;
                idle_.push_back(&self);
                self.wake.wait(lock, [&] { return self.signalled || stopping_; });
            }
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        if (!job->cancelled) runJob(*job);
        std::lock_guard lock(job->slot->mutex);
        if (job->slot->job == job) job->slot->job.reset();
    }
}

void Engine::publish(Slot& slot, uint64_t generation, const std::function<void(Slot&)>& change,
                     bool notify) {
    {
        std::lock_guard lock(slot.mutex);
        if (slot.generation != generation) return;
        change(slot);
        ++slot.serial;
        slot.lastNotify = Clock::now();
    }
    if (notify) notifyChanged(slot.number);
}

void Engine::notifyChanged(int buffer) const {
    {
        std::lock_guard lock(waitMutex_);
    }
    statusChanged_.notify_all();
    std::shared_ptr<std::function<void(int)>> listener;
    {
        std::lock_guard lock(const_cast<std::mutex&>(listenerMutex_));
        listener = listener_;
    }
    if (listener && *listener) (*listener)(buffer);
}

void Engine::setChangeListener(std::function<void(int)> listener) {
    std::lock_guard lock(listenerMutex_);
    listener_ = std::make_shared<std::function<void(int)>>(std::move(listener));
}

void Engine::setDownloadLimits(const DownloadLimits& limits) {
    std::lock_guard lock(downloadMutex_);
    downloadLimits_ = limits;
}

bool Engine::readHeader(Job& job, ByteSource& source, const Codec*& codec, ImageInfo& info) {
    auto fail = [&](DecodeError error) {
        publish(*job.slot, job.generation, [&](Slot& s) {
            s.status = (s.status & ~kStatusDecoding) | kStatusError;
            s.code = static_cast<int>(error.code);
            s.message = std::move(error.text);
        });
        return false;
    };
    uint8_t head[kHeadBytes];
    const int64_t n = source.readAt(0, head, sizeof head);
    if (n < 0) return fail(makeError(ErrorCode::ReadFailed, "the file cannot be read"));
    if (n == 0) return fail(makeError(ErrorCode::NotSupported, "not a supported image file: the file is empty"));
    codec = findCodec(std::span<const uint8_t>(head, static_cast<size_t>(n)));
    if (!codec) return fail(makeError(ErrorCode::NotSupported, "not a supported image file"));
    if (job.page < 0)
        return fail(makeError(ErrorCode::NoSuchPage, "page " + std::to_string(job.page + 1) +
                                                         " does not exist"));
    info = {};
    if (DecodeError error = codec->readInfo(source, job.page, info)) return fail(std::move(error));
    if (job.page >= info.pages)
        return fail(makeError(ErrorCode::NoSuchPage,
                              "page " + std::to_string(job.page + 1) + " does not exist: the file has " +
                                  std::to_string(info.pages) +
                                  (info.pages == 1 ? " page" : " pages")));
    if (info.width <= 0 || info.height <= 0)
        return fail(makeError(ErrorCode::Corrupt, "invalid image size " + std::to_string(info.width) +
                                                      " x " + std::to_string(info.height)));
    return true;
}

void Engine::runJob(Job& job) {
    Slot& slot = *job.slot;
    auto fail = [&](DecodeError error) {
        publish(slot, job.generation, [&](Slot& s) {
            s.status = (s.status & ~kStatusDecoding) | kStatusError;
            s.code = static_cast<int>(error.code);
            s.message = std::move(error.text);
        });
    };

    std::unique_ptr<ByteSource> source;
    if (job.bytes) {
        source = std::make_unique<MemorySource>(job.bytes);
    } else if (isWebAddress(job.path)) {
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        DownloadLimits limits;
        {
            std::lock_guard lock(downloadMutex_);
            limits = downloadLimits_;
        }
        if (DecodeError error = download(job.path, *bytes, limits, job.cancelled)) {
            if (!job.cancelled) fail(std::move(error));
            return;
        }
        source = std::make_unique<MemorySource>(std::move(bytes));
    } else {
        DecodeError error;
        source = FileSource::open(job.path, error);
        if (!source) return fail(std::move(error));
    }
    if (job.cancelled) return;

    const Codec* codec = nullptr;
    ImageInfo info;
    if (!readHeader(job, *source, codec, info)) return;
    publish(slot, job.generation, [&](Slot& s) {
        s.info = info;
        s.status |= kStatusOpened;
        if (job.decode) s.status |= kStatusDecoding;
    });
    if (!job.decode || job.cancelled) return;

    if (job.hint.viewWidth > 0 && job.hint.viewHeight > 0) {
        // The picture the view will show, in the file's orientation.
        const ViewLayout layout = layoutView(
            displaySize(info.width, info.height, info.aspectX, info.aspectY),
            {job.hint.viewWidth, job.hint.viewHeight}, job.hint.scaleMode, 0, job.hint.quarterTurns, 0);
        DecodeOptions options;
        options.coverWidth = layout.scaled.width;
        // The aspect stretches rows on screen; the decode covers the rows of the file.
        options.coverHeight = heightAtWidth({info.width, info.height}, layout.scaled.width);
        options.intermediatePasses = false;
        int w = 0, h = 0;
        codec->scaledSize(info, options, w, h);
        if (w < info.width || h < info.height) {
            JobSink previewSink(*this, job, true);
            DecodeError error = codec->decode(*source, job.page, previewSink, options);
            if (job.cancelled) return;
            if (!error && previewSink.raster_) {
                publish(slot, job.generation,
                        [&](Slot& s) { s.preview = previewSink.raster_; });
            }
            // A failed preview is not the buffer's failure: the full decode will say what is wrong.
        }
    }

    JobSink sink(*this, job, false);
    DecodeError error = codec->decode(*source, job.page, sink, DecodeOptions{});
    if (job.cancelled || error.code == ErrorCode::Cancelled) return;
    if (error) return fail(std::move(error));
    publish(slot, job.generation, [&](Slot& s) {
        s.status = (s.status & ~kStatusDecoding) | kStatusDecoded;
        if (s.raster) s.progress = {s.progress.pass, 0, s.raster->height()};
    });
}

uint32_t Engine::status(int buffer) const {
    auto slot = slotFor(buffer, false);
    if (!slot) return 0;
    std::lock_guard lock(slot->mutex);
    return slot->status;
}

uint64_t Engine::serial(int buffer) const {
    auto slot = slotFor(buffer, false);
    if (!slot) return 0;
    std::lock_guard lock(slot->mutex);
    return slot->serial;
}

BufferSnapshot Engine::snapshot(int buffer) const {
    BufferSnapshot out;
    auto slot = slotFor(buffer, false);
    if (!slot) return out;
    std::lock_guard lock(slot->mutex);
    out.status = slot->status;
    out.code = slot->code;
    out.message = slot->message;
    out.path = slot->path;
    out.page = slot->page;
    out.info = slot->info;
    out.raster = slot->raster;
    out.preview = slot->preview;
    out.progress = slot->progress;
    out.generation = slot->generation;
    out.serial = slot->serial;
    return out;
}

bool Engine::setAspect(int buffer, int aspectX, int aspectY) {
    if (aspectX <= 0 || aspectY <= 0) return false;
    auto slot = slotFor(buffer, false);
    if (!slot) return false;
    {
        std::lock_guard lock(slot->mutex);
        if (!(slot->status & kStatusOpened)) return false;
        slot->info.aspectX = aspectX;
        slot->info.aspectY = aspectY;
        ++slot->serial;
    }
    notifyChanged(buffer);
    return true;
}

uint32_t Engine::waitForStatus(int buffer, uint32_t mask, std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    std::unique_lock lock(waitMutex_);
    for (;;) {
        const uint32_t s = status(buffer);
        if ((s & mask) || !(s & kStatusDefined)) return s;
        if (statusChanged_.wait_until(lock, deadline) == std::cv_status::timeout) return status(buffer);
    }
}

void Engine::setDisplayHint(int buffer, const DisplayHint& hint) {
    if (buffer < 0) return;
    auto slot = slotFor(buffer, true);
    std::lock_guard lock(slot->mutex);
    slot->hint = hint;
}

void Engine::setSuspendMask(unsigned mask) { suspendMask_.store(mask & 127u); }

void Engine::noteInput(unsigned kinds) {
    const int64_t now = nowTicks();
    for (int bit = 0; bit < 7; ++bit)
        if (kinds & (1u << bit)) lastInput_[bit].store(now, std::memory_order_relaxed);
}

void Engine::pauseForInput(const Job& job) const {
    const unsigned mask = suspendMask_.load(std::memory_order_relaxed);
    if (!mask) return;
    const int64_t pause = std::chrono::duration_cast<Clock::duration>(kSuspendPause).count();
    for (;;) {
        int64_t latest = 0;
        for (int bit = 0; bit < 7; ++bit)
            if (mask & (1u << bit)) latest = std::max(latest, lastInput_[bit].load(std::memory_order_relaxed));
        const int64_t now = nowTicks();
        if (latest == 0 || now - latest >= pause || job.cancelled.load(std::memory_order_relaxed))
            return;
        std::this_thread::sleep_for(std::min(Clock::duration(latest + pause - now),
                                             Clock::duration(std::chrono::milliseconds(20))));
    }
}

}  // namespace oxim
