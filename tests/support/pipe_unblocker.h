// For tests of readers that must not wait on a named pipe: should the reader hang on `pipe`
// after all, its other end is opened after a while, so that the reader sees an empty file and
// the test fails instead of hanging.
#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace oxtest {

class PipeUnblocker {
  public:
    explicit PipeUnblocker(QString pipe) : thread_([this, pipe] { run(pipe); }) {}
    ~PipeUnblocker() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    PipeUnblocker(const PipeUnblocker&) = delete;
    PipeUnblocker& operator=(const PipeUnblocker&) = delete;

  private:
    void run(const QString& pipe) {
        std::unique_lock lock(mutex_);
        while (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) {
            // Succeeds only while a reader has the pipe open, which then sees its end.
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace oxtest
