// The engine's worker threads: a queue of tasks and a fixed number of threads, started with the
// first task, that run them.
//
// Tasks run in the order queued, except urgent ones, which go before every task still waiting.
// A task is handed to the worker that went idle last: its processor is the likeliest still to be
// awake and to hold the decoders' code in its caches, which matters for short tasks such as one
// page of a fax. Every function may be called from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace oxim {

class WorkerPool {
  public:
    using Task = std::function<void()>;

    explicit WorkerPool(unsigned threads);
    // Stops as stop() does, with a grace of kStopGrace.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues `task`; once the pool has stopped, the task is dropped unrun.
    void push(Task task, bool urgent = false);

    // Blocks until no task waits or runs and what the tasks held is gone, at most `timeout`;
    // answers whether that came. For tests and measurements, which must know that work they
    // started has ended rather than guess a time.
    bool waitUntilIdle(std::chrono::milliseconds timeout) const;

    // Drops the tasks still waiting and waits at most `grace` for the running ones to return.
    // A worker whose task has not returned by then (one blocked in a system call that never
    // ends) is left behind: it ends by itself whenever its task returns, so that no single task
    // holds the program's exit. Answers whether every worker has ended.
    bool stop(std::chrono::milliseconds grace);

    static constexpr std::chrono::milliseconds kStopGrace{2000};

  private:
    struct State;  // shared with the threads, so that a worker left behind outlives the pool
    std::shared_ptr<State> state_;
};

// The processors this process may run on (fewer than the machine's when it is confined).
unsigned usableProcessors();

}  // namespace oxim
