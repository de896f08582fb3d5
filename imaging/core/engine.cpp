#include "engine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "byte_source.h"
#include "codec_registry.h"
#include "parts_decode.h"
#include "tiles/parts_policy.h"

namespace oxim {

namespace {

using Clock = Slot::Clock;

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
// The tiles shown last, of every picture held in parts: some screens' worth.
constexpr size_t kTileCacheBytes = size_t(64) << 20;
constexpr size_t kHeadBytes = 64;

std::string pageCount(int pages) {
    return std::to_string(pages) + (pages == 1 ? " page" : " pages");
}

// Recognises the format of `source` by its first bytes and reads the header of `page`: the
// codec and the header, or the failure that tells the user what is wrong.
DecodeError readHeader(ByteSource& source, int page, const Codec*& codec, ImageInfo& info) {
    uint8_t head[kHeadBytes];
    const int64_t n = source.readAt(0, head, sizeof head);
    if (n < 0) return makeError(ErrorCode::ReadFailed, "the file cannot be read");
    if (n == 0)
        return makeError(ErrorCode::NotSupported, "not a supported image file: the file is empty");
    codec = findCodec(std::span<const uint8_t>(head, static_cast<size_t>(n)));
    if (!codec) return makeError(ErrorCode::NotSupported, "not a supported image file");
    if (page < 0)
        return makeError(ErrorCode::NoSuchPage,
                         "page " + std::to_string(page + 1) + " does not exist");
    info = {};
    if (DecodeError error = codec->readInfo(source, page, info)) return error;
    if (page >= info.pages)
        return makeError(ErrorCode::NoSuchPage, "page " + std::to_string(page + 1) +
                                                    " does not exist: the file has " +
                                                    pageCount(info.pages));
    if (info.width <= 0 || info.height <= 0)
        return makeError(ErrorCode::Corrupt, "invalid image size " + std::to_string(info.width) +
                                                 " x " + std::to_string(info.height));
    return {};
}

}  // namespace

// Receives a codec's rows for one job and publishes them in the job's slot.
class Engine::JobSink final : public PageSink {
  public:
    JobSink(Engine& engine, Job& job, bool preview)
        : engine_(engine), job_(job), preview_(preview) {}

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
      byteLimit_(defaultByteLimit()),
      tileLimit_(kDefaultTileLimit),
      tileCache_(kTileCacheBytes) {}

void Engine::stopWorkers() {
    for (const auto& slot : table_.all()) {
        std::lock_guard slotLock(slot->mutex);
        if (slot->job) slot->job->cancelled = true;
    }
    pool_.stop(WorkerPool::kStopGrace);
}

void Engine::addUser() {
    std::lock_guard lock(usersMutex_);
    ++users_;
}

void Engine::removeUser() {
    bool last = false;
    {
        std::lock_guard lock(usersMutex_);
        if (users_ > 0 && --users_ == 0) last = true;
    }
    if (last) releaseAll();
}

int Engine::uniqueBuffer() {
    return table_.reserveUnique();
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
    auto slot = table_.findOrAdd(buffer);
    std::shared_ptr<Job> running;
    {
        std::lock_guard lock(slot->mutex);
        const bool same =
            slot->path == path && slot->page == page && (slot->status & kStatusDefined);
        if (same && (slot->status & (kStatusOpened | kStatusError))) return true;
        if (same) running = slot->job;
    }
    // Files are opened on the calling thread, so the header is known on return; a download is
    // never waited for on the caller's thread.
    if (!running) return schedule(buffer, path, page, nullptr, false, !isWebAddress(path));
    if (isWebAddress(path) || running->bytes)
        return true;  // the worker will tell; never block on a network
    readHeaderBeside(slot, running->generation, path, page);
    return true;
}

// The decode of this definition is queued or running: the header is read here as well, so the
// caller knows it now, and the job is left alone.
void Engine::readHeaderBeside(const std::shared_ptr<Slot>& slot, uint64_t generation,
                              const std::string& path, int page) {
    DecodeError error;
    auto source = FileSource::open(path, error);
    if (!source) return;  // the worker reports the failure as it meets it
    const Codec* codec = nullptr;
    ImageInfo info;
    if (DecodeError failure = readHeader(*source, page, codec, info))
        return fail(*slot, generation, std::move(failure));
    publish(*slot, generation, [&](Slot& s) {
        s.info = info;
        s.status |= kStatusOpened;
    });
}

void Engine::release(int buffer) {
    auto slot = table_.find(buffer);
    if (!slot) return;
    {
        std::lock_guard lock(slot->mutex);
        slot->redefine({}, 0, 0);
    }
    notifyChanged(buffer);
}

void Engine::releaseAll() {
    for (const auto& slot : table_.all()) release(slot->number);
}

bool Engine::schedule(int buffer, const std::string& path, int page,
                      std::shared_ptr<const std::vector<uint8_t>> bytes, bool decode,
                      bool inline_) {
    auto slot = table_.findOrAdd(buffer);
    auto job = std::make_shared<Job>();
    job->slot = slot;
    job->path = path;
    job->page = page;
    job->decode = decode;
    job->bytes = std::move(bytes);
    {
        std::lock_guard lock(slot->mutex);
        slot->redefine(path, page, kStatusDefined);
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

void Engine::publish(Slot& slot, uint64_t generation, const std::function<void(Slot&)>& change) {
    if (slot.update(generation, change)) notifyChanged(slot.number);
}

void Engine::notifyChanged(int buffer) const {
    { std::lock_guard lock(waitMutex_); }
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

void Engine::fail(Slot& slot, uint64_t generation, DecodeError error) {
    publish(slot, generation, [&](Slot& s) {
        s.status = (s.status & ~kStatusDecoding) | kStatusError;
        s.code = static_cast<int>(error.code);
        s.message = std::move(error.text);
    });
}

std::unique_ptr<ByteSource> Engine::openSource(Job& job) {
    if (job.bytes) return std::make_unique<MemorySource>(job.bytes);
    DecodeError error;
    std::unique_ptr<ByteSource> source = isWebAddress(job.path)
                                             ? downloader_.fetch(job.path, job.cancelled, error)
                                             : FileSource::open(job.path, error);
    if (!source && !job.cancelled) fail(*job.slot, job.generation, std::move(error));
    return source;
}

void Engine::runJob(const std::shared_ptr<Job>& job, bool mayQueuePreview) {
    std::unique_ptr<ByteSource> source = openSource(*job);
    if (!source || job->cancelled) return;

    const Codec* codec = nullptr;
    ImageInfo info;
    if (DecodeError error = readHeader(*source, job->page, codec, info))
        return fail(*job->slot, job->generation, std::move(error));
    publish(*job->slot, job->generation, [&](Slot& s) {
        s.info = info;
        s.status |= kStatusOpened;
        if (job->decode) s.status |= kStatusDecoding;
    });
    if (!job->decode || job->cancelled) return;
    if (holdsInParts(*codec, info, tileLimit())) return decodeInParts(*job, *source, *codec, info);
    if (mayQueuePreview) queuePreview(job, *source, *codec, info);
    decodeFull(*job, *source, *codec);
}

void Engine::queuePreview(const std::shared_ptr<Job>& job, const ByteSource& source,
                          const Codec& codec, const ImageInfo& info) {
    const std::optional<DecodeOptions> options = reducedPictureOptions(codec, info, job->hint);
    if (!options) return;
    std::shared_ptr<ByteSource> own = source.clone();
    if (!own) return;
    // Ahead of every waiting job: a small picture soon is what the view is waiting for.
    pool_.push(
        [this, job, own, &codec, options = *options] { runPreview(*job, *own, codec, options); },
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
    finishDecode(job, codec.decode(source, job.page, sink, DecodeOptions{}));
}

void Engine::decodeInParts(Job& job, ByteSource& source, const Codec& codec,
                           const ImageInfo& info) {
    PartsContext context;
    context.limit = tileLimit();
    context.cache = &tileCache_;
    context.memory = memory_;
    // Tiles a view waits for go ahead of whole pictures decoding.
    context.run = [this](std::function<void()> task) { pool_.push(std::move(task), true); };
    context.changed = [this, buffer = job.slot->number] { notifyChanged(buffer); };
    DecodeError error;
    std::shared_ptr<TiledPicture> picture = makeTiledPicture(
        *codec.regions(), source, job.page, info, job.hint, std::move(context), error);
    if (!picture) return fail(*job.slot, job.generation, std::move(error));
    publish(*job.slot, job.generation, [&](Slot& s) { s.tiles = picture; });
    JobSink sink(*this, job, false);
    finishDecode(job, decodeOverview(*picture, sink, [&] { return !job.cancelled.load(); }));
}

void Engine::finishDecode(Job& job, DecodeError error) {
    job.fullDone = true;
    if (job.cancelled || error.code == ErrorCode::Cancelled) return;
    if (error) return fail(*job.slot, job.generation, std::move(error));
    std::shared_ptr<Raster> preview;  // freed here, on the worker, once the lock is gone
    publish(*job.slot, job.generation, [&](Slot& s) {
        s.status = (s.status & ~kStatusDecoding) | kStatusDecoded;
        if (s.raster) s.progress = {s.progress.pass, 0, s.raster->height()};
        preview = std::move(s.preview);
    });
}

uint32_t Engine::status(int buffer) const {
    auto slot = table_.find(buffer);
    if (!slot) return 0;
    std::lock_guard lock(slot->mutex);
    return slot->status;
}

uint64_t Engine::serial(int buffer) const {
    auto slot = table_.find(buffer);
    if (!slot) return 0;
    std::lock_guard lock(slot->mutex);
    return slot->serial;
}

BufferSnapshot Engine::snapshot(int buffer) const {
    auto slot = table_.find(buffer);
    return slot ? slot->snapshot() : BufferSnapshot{};
}

bool Engine::setAspect(int buffer, int aspectX, int aspectY) {
    if (aspectX <= 0 || aspectY <= 0) return false;
    auto slot = table_.find(buffer);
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
        if (statusChanged_.wait_until(lock, deadline) == std::cv_status::timeout)
            return status(buffer);
    }
}

void Engine::setDisplayHint(int buffer, const DisplayHint& hint) {
    if (buffer < 0) return;
    auto slot = table_.findOrAdd(buffer);
    std::lock_guard lock(slot->mutex);
    slot->hint = hint;
}

void Engine::pauseBetweenRows(const Job& job) const {
    suspension_.wait(job.cancelled);
    if (int64_t us = throttleUs_.load(std::memory_order_relaxed); us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

}  // namespace oxim
