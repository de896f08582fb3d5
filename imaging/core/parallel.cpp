#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace oxim {

namespace {

// One parallelFor call. It lives on the caller's stack: the caller does not return before it is
// off the queue and no worker holds it (users == 0, guarded by the pool's mutex).
struct Job {
    const std::function<void(int, int)>* body = nullptr;
    int count = 0;
    int pieceSize = 1;
    int pieces = 0;
    std::atomic<int> next{0};
    int users = 0;
};

class Pool {
  public:
    Pool() {
        const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
        workers_.reserve(hardware - 1);
        for (unsigned i = 1; i < hardware; ++i) workers_.emplace_back([this] { workerLoop(); });
    }

    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }

    int threads() const { return int(workers_.size()) + 1; }

    void run(Job& job) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(&job);
        }
        wake_.notify_all();
        runPieces(job);
        std::unique_lock lock(mutex_);
        removeFromQueue(&job);
        finished_.wait(lock, [&] { return job.users == 0; });
    }

  private:
    static void runPieces(Job& job) {
        for (int i = job.next.fetch_add(1); i < job.pieces; i = job.next.fetch_add(1)) {
            const int64_t begin = int64_t(i) * job.pieceSize;
            const int64_t end = std::min<int64_t>(job.count, begin + job.pieceSize);
            (*job.body)(int(begin), int(end));
        }
    }

    void removeFromQueue(Job* job) {
        auto it = std::find(queue_.begin(), queue_.end(), job);
        if (it != queue_.end()) queue_.erase(it);
    }

    void workerLoop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            Job* job = queue_.front();
            ++job->users;
            lock.unlock();
            runPieces(*job);
            lock.lock();
            // Every piece is taken: nobody else needs to look at this job.
            removeFromQueue(job);
            if (--job->users == 0) finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<Job*> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

Pool& pool() {
    // Never destroyed: decode workers may still use it while the program exits.
    static Pool& instance = *new Pool;
    return instance;
}

}  // namespace

int parallelThreadCount() {
    return pool().threads();
}

void parallelFor(int count, int grain, const std::function<void(int begin, int end)>& body) {
    if (count <= 0) return;
    grain = std::max(1, grain);
    const int threads = pool().threads();
    // A few pieces a thread even out rows of unequal cost without many hand-overs.
    const int maxPieces = threads * 4;
    const int pieceSize =
        int(std::max<int64_t>(grain, (int64_t(count) + maxPieces - 1) / maxPieces));
    const int pieces = int((int64_t(count) + pieceSize - 1) / pieceSize);
    if (pieces <= 1 || threads <= 1) {
        body(0, count);
        return;
    }
    Job job;
    job.body = &body;
    job.count = count;
    job.pieceSize = pieceSize;
    job.pieces = pieces;
    pool().run(job);
}

}  // namespace oxim
