// The engine's worker pool: urgent tasks before waiting ones, and a stop that no task can hold
// for ever.
#include "core/worker_pool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using oxim::WorkerPool;

// A gate a task waits at until the test opens it.
class Gate {
  public:
    void wait() {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    bool waitUntilEntered() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return entered_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};

// What the tasks did, in order.
class Log {
  public:
    void add(const std::string& entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(entry);
        changed_.notify_all();
    }
    bool waitForSize(size_t size) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return entries_.size() >= size; });
    }
    std::vector<std::string> entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> entries_;
};

TEST(WorkerPoolTest, UrgentTasksGoBeforeTheTasksStillWaiting) {
    WorkerPool pool(1);
    Gate gate;
    Log log;
    pool.push([&] { gate.wait(); });
    ASSERT_TRUE(gate.waitUntilEntered());
    pool.push([&] { log.add("first queued"); });
    pool.push([&] { log.add("second queued"); });
    pool.push([&] { log.add("urgent"); }, /*urgent=*/true);
    gate.open();
    ASSERT_TRUE(log.waitForSize(3));
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"urgent", "first queued", "second queued"}));
}

TEST(WorkerPoolTest, StopWaitsForTheRunningTaskAndDropsTheWaitingOnes) {
    WorkerPool pool(1);
    Gate gate;
    Log log;
    pool.push([&] {
        gate.wait();
        log.add("running task returned");
    });
    ASSERT_TRUE(gate.waitUntilEntered());
    pool.push([&] { log.add("waiting task ran"); });
    EXPECT_FALSE(pool.stop(10ms)) << "the running task has not returned";
    pool.push([&] { log.add("task pushed after the stop ran"); });
    gate.open();
    EXPECT_TRUE(pool.stop(10s));
    EXPECT_EQ(log.entries(), std::vector<std::string>{"running task returned"});
}

TEST(WorkerPoolTest, IdleComesWhenNoTaskWaitsOrRunsAndWhatTheyHeldIsGone) {
    WorkerPool pool(1);
    EXPECT_TRUE(pool.waitUntilIdle(0ms)) << "a pool that was never given a task";
    Gate gate;
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> watched = held;
    pool.push([&gate, held] { gate.wait(); });
    pool.push([held] {});
    held.reset();
    ASSERT_TRUE(gate.waitUntilEntered());
    EXPECT_FALSE(pool.waitUntilIdle(10ms)) << "one task runs, another waits";
    gate.open();
    ASSERT_TRUE(pool.waitUntilIdle(10s));
    EXPECT_TRUE(watched.expired()) << "idle before the tasks let go of what they held";
}

// A worker blocked in a system call that never returns (a read from a dead network mount)
// must not hold the program's exit.
TEST(WorkerPoolTest, AStuckTaskIsLeftBehindAndEndsSafelyWhenItReturns) {
    Gate stuck;
    Log log;
    {
        WorkerPool pool(2);
        pool.push([&] {
            stuck.wait();
            log.add("stuck task returned");
        });
        ASSERT_TRUE(stuck.waitUntilEntered());
        EXPECT_FALSE(pool.stop(50ms)) << "one worker is still busy";
    }  // the pool goes while its worker is still inside the task
    stuck.open();
    EXPECT_TRUE(log.waitForSize(1));
}

}  // namespace
