/*
 * Runs queued tasks on a fixed set of threads that share one State under one mutex. push queues a
 * task and wakes a single idle worker; run takes tasks from the front and executes them with the
 * mutex released. stop raises a flag that is not lowered again, empties the queue and joins the
 * workers that ended in time, detaching the rest.
 */
#include "worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace oxim {

unsigned usableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(CPU_COUNT(&set));
    // hardware_concurrency may answer 0 when the count is unknown, hence the floor of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

struct WorkerPool::State {
    struct Worker {
        std::thread thread;
        std::condition_variable wake;
        bool signalled = false;  // handed a task
        bool ended = false;
    };

    explicit State(unsigned threads) : threadCount(std::max(1u, threads)) {}

    void startWorkers(const std::shared_ptr<State>& self);  // under mutex
    void run(Worker& worker);

    const unsigned threadCount;
    std::mutex mutex;
    std::deque<Task> queue;
    // Held by pointer, so the Worker addresses kept in `idle` and by the threads stay valid while
    // the vector grows.
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<Worker*> idle;  // waiting workers, the one that went idle last at the back
    bool stopping = false;
    unsigned running = 0;  // threads that have not ended
    std::condition_variable allEnded;
    unsigned busy = 0;  // workers inside a task
    std::condition_variable idleNow;
};

void WorkerPool::State::startWorkers(const std::shared_ptr<State>& self) {
    if (!workers.empty() || stopping) return;
    for (unsigned i = 0; i < threadCount; ++i) {
        workers.push_back(std::make_unique<Worker>());
        Worker* worker = workers.back().get();
        ++running;
        // Each thread owns a share of the State, so a detached worker can still lock the mutex
        // after the pool is gone.
        worker->thread = std::thread([self, worker] { self->run(*worker); });
    }
}

void WorkerPool::State::run(Worker& worker) {
    std::unique_lock lock(mutex);
    for (;;) {
        // A woken worker may find its task already taken by one that was just finishing another;
        // it then lists itself as idle again. push removed it from `idle` when signalling, so it
        // is not listed twice.
        while (!stopping && queue.empty()) {
            worker.signalled = false;
            idle.push_back(&worker);
            worker.wake.wait(lock, [&] { return worker.signalled || stopping; });
        }
        if (stopping) break;
        Task task = std::move(queue.front());
        queue.pop_front();
        // Counted under the same lock that took the task, so waitUntilIdle cannot see an empty
        // queue and no busy worker while a task is in hand.
        ++busy;
        lock.unlock();
        task();
        task = nullptr;  // what the task holds goes before the worker waits again
        lock.lock();
        if (--busy == 0 && queue.empty()) idleNow.notify_all();
    }
    worker.ended = true;
    --running;
    allEnded.notify_all();
}

WorkerPool::WorkerPool(unsigned threads) : state_(std::make_shared<State>(threads)) {}

WorkerPool::~WorkerPool() {
    bool stoppedBefore = false;
    {
        std::lock_guard lock(state_->mutex);
        stoppedBefore = state_->stopping;
    }
    // A worker left behind by an earlier stop is not waited for again.
    stop(stoppedBefore ? std::chrono::milliseconds(0) : kStopGrace);
}

void WorkerPool::push(Task task, bool urgent) {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->startWorkers(state_);
    if (urgent)
        state_->queue.push_front(std::move(task));
    else
        state_->queue.push_back(std::move(task));
    // With no worker idle, nobody needs waking: a busy one looks at the queue again before it
    // waits.
    if (!state_->idle.empty()) {
        State::Worker* worker = state_->idle.back();
        state_->idle.pop_back();
        worker->signalled = true;
        worker->wake.notify_one();
    }
}

bool WorkerPool::waitUntilIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->idleNow.wait_for(lock, timeout,
                                    [&] { return state_->busy == 0 && state_->queue.empty(); });
}

bool WorkerPool::stop(std::chrono::milliseconds grace) {
    // Declared outside the locked block, so the dropped tasks and what they hold are destroyed
    // after the mutex is released; a destructor calling back into the pool would otherwise
    // deadlock.
    std::deque<Task> dropped;
    std::vector<std::thread> finished;
    bool allDone = false;
    {
        std::unique_lock lock(state_->mutex);
        state_->stopping = true;
        dropped.swap(state_->queue);
        for (auto& worker : state_->workers) worker->wake.notify_one();
        allDone = state_->allEnded.wait_for(lock, grace, [&] { return state_->running == 0; });
        for (auto& worker : state_->workers) {
            // Threads joined or detached by an earlier stop are passed over here, so stop may be
            // called again.
            if (!worker->thread.joinable()) continue;
            if (worker->ended)
                finished.push_back(std::move(worker->thread));
            else
                worker->thread.detach();
        }
    }
    for (std::thread& thread : finished) thread.join();
    return allDone;
}

}  // namespace oxim
