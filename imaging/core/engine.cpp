#include "engine.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <thread>

#include "byte_source.h"
#include "codec_registry.h"
#include "download.h"
#include "geometry.h"
#include "view_geometry.h"

namespace oxim {

namespace {

using Clock = std::chrono::steady_clock;

// A raster may take a quarter of the machine's memory, at most 4 GiB: a legitimate scan fits,
// a hostile header asking for 100000 x 100000 does not.
size_t defaultByteLimit() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const uint64_t cap = uint64_t(4) << 30;
    if (pages <= 0 || pageSize <= 0) return size_t(1) << 30;
    return static_cast<size_t>(std::min<uint64_t>(cap, uint64_t(pages) * uint64_t(pageSize) / 4));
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
    // The full picture is complete: a reduced one still decoding is no longer wanted.
    std::atomic<bool> fullDone{false};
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
        auto raster = allocateRaster(width, height, format, engine_.byteLimit(), allocation,
                                     engine_.memory_.get());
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
        if (stopped()) return false;
        engine_.pauseBetweenRows(job_);
        if (stopped()) return false;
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
    bool stopped() const {
        return job_.cancelled.load(std::memory_order_relaxed) ||
               (preview_ && job_.fullDone.load(std::memory_order_relaxed));
    }

    Engine& engine_;
    Job& job_;
    bool preview_;
};

Engine& Engine::instance() {
    // Never destroyed, so that a worker left behind at exit still finds what it uses.
    static Engine* const engine = [] {
        auto* made = new Engine;
        std::atexit([] { instance().stopWorkers(); });
        return made;
    }();
    return *engine;
}

Engine::Engine()
    : pool_(std::max(2u, usableProcessors())),
      memory_(std::make_shared<PictureMemory>(PictureMemory::defaultLimit())),
      byteLimit_(defaultByteLimit()) {}

void Engine::stopWorkers() {
    {
        std::lock_guard lock(tableMutex_);
        for (auto& [number, slot] : slots_) {
            std::lock_guard slotLock(slot->mutex);
            if (slot->job) slot->job->cancelled = true;
        }
    }
    pool_.stop(WorkerPool::kStopGrace);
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
        runJob(job, false);
        return true;
    }
    pool_.push([this, job] { runQueued(job); });
    return true;
}

void Engine::runQueued(const std::shared_ptr<Job>& job) {
    if (!job->cancelled) runJob(job, true);
    std::lock_guard lock(job->slot->mutex);
    if (job->slot->job == job) job->slot->job.reset();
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
        std::lock_guard lock(listenerMutex_);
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

void Engine::fail(Job& job, DecodeError error) {
    publish(*job.slot, job.generation, [&](Slot& s) {
        s.status = (s.status & ~kStatusDecoding) | kStatusError;
        s.code = static_cast<int>(error.code);
        s.message = std::move(error.text);
    });
}

bool Engine::readHeader(Job& job, ByteSource& source, const Codec*& codec, ImageInfo& info) {
    auto fail = [&](DecodeError error) {
        this->fail(job, std::move(error));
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

std::unique_ptr<ByteSource> Engine::openSource(Job& job) {
    if (job.bytes) return std::make_unique<MemorySource>(job.bytes);
    if (isWebAddress(job.path)) {
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        DownloadLimits limits;
        {
            std::lock_guard lock(downloadMutex_);
            limits = downloadLimits_;
        }
        if (DecodeError error = download(job.path, *bytes, limits, job.cancelled)) {
            if (!job.cancelled) fail(job, std::move(error));
            return nullptr;
        }
        return std::make_unique<MemorySource>(std::move(bytes));
    }
    DecodeError error;
    auto source = FileSource::open(job.path, error);
    if (!source) fail(job, std::move(error));
    return source;
}

void Engine::runJob(const std::shared_ptr<Job>& job, bool mayQueuePreview) {
    std::unique_ptr<ByteSource> source = openSource(*job);
    if (!source || job->cancelled) return;

    const Codec* codec = nullptr;
    ImageInfo info;
    if (!readHeader(*job, *source, codec, info)) return;
    publish(*job->slot, job->generation, [&](Slot& s) {
        s.info = info;
        s.status |= kStatusOpened;
        if (job->decode) s.status |= kStatusDecoding;
    });
    if (!job->decode || job->cancelled) return;
    if (mayQueuePreview) queuePreview(job, *source, *codec, info);
    decodeFull(*job, *source, *codec);
}

void Engine::queuePreview(const std::shared_ptr<Job>& job, const ByteSource& source,
                          const Codec& codec, const ImageInfo& info) {
    const DisplayHint& hint = job->hint;
    if (hint.viewWidth <= 0 || hint.viewHeight <= 0) return;
    // The picture the view will show, in the file's orientation.
    const ViewLayout layout =
        layoutView(displaySize(info.width, info.height, info.aspectX, info.aspectY),
                   {hint.viewWidth, hint.viewHeight}, hint.scaleMode, 0, hint.quarterTurns, 0);
    DecodeOptions options;
    options.coverWidth = layout.scaled.width;
    // The aspect stretches rows on screen; the decode covers the rows of the file.
    options.coverHeight = heightAtWidth({info.width, info.height}, layout.scaled.width);
    options.intermediatePasses = false;
    int w = 0, h = 0;
    codec.scaledSize(info, options, w, h);
    if (w >= info.width && h >= info.height) return;
    std::shared_ptr<ByteSource> own = source.clone();
    if (!own) return;
    // Ahead of every waiting job: a small picture soon is what the view is waiting for.
    pool_.push([this, job, own, &codec, options] { runPreview(*job, *own, codec, options); },
               /*urgent=*/true);
}

void Engine::runPreview(Job& job, ByteSource& source, const Codec& codec,
                        const DecodeOptions& options) {
    if (job.cancelled || job.fullDone) return;
    JobSink sink(*this, job, true);
    // A failed preview is not the buffer's failure: the full decode says what is wrong.
    if (codec.decode(source, job.page, sink, options) || !sink.raster_) return;
    publish(*job.slot, job.generation, [&](Slot& s) {
        if (!(s.status & kStatusDecoded)) s.preview = sink.raster_;
    });
}

void Engine::decodeFull(Job& job, ByteSource& source, const Codec& codec) {
    JobSink sink(*this, job, false);
    DecodeError error = codec.decode(source, job.page, sink, DecodeOptions{});
    job.fullDone = true;
    if (job.cancelled || error.code == ErrorCode::Cancelled) return;
    if (error) return fail(job, std::move(error));
    std::shared_ptr<Raster> preview;  // freed here, on the worker, once the lock is gone
    publish(*job.slot, job.generation, [&](Slot& s) {
        s.status = (s.status & ~kStatusDecoding) | kStatusDecoded;
        if (s.raster) s.progress = {s.progress.pass, 0, s.raster->height()};
        preview = std::move(s.preview);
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

void Engine::pauseBetweenRows(const Job& job) const {
    suspension_.wait(job.cancelled);
    if (int64_t us = throttleUs_.load(std::memory_order_relaxed); us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

}  // namespace oxim
