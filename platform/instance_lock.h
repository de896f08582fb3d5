// The start-up lock "OXView32.MTX": a file of that name in the private runtime folder, held
// with flock() from the start of a copy until its frame is ready (or its names are handed
// over), so that copies of one user start one after the other. The kernel lets go of it when
// its holder dies, so a crashed copy never blocks the next.
#pragma once

#include "platform/runtime_folder.h"

#include <QString>
#include <memory>

namespace oxplatform {

inline constexpr char kInstanceLockName[] = "OXView32.MTX";

class InstanceLock {
  public:
    // Opens or creates the lock file in `folder` (never following a link, mode 0600) and waits
    // for it without a time-out; blocks the calling thread while another copy holds it. A lock
    // file that is not a regular file owned by us is not used: the lock is then taken in a
    // fresh folder of this run alone (folder().shared is false), so the start goes on. Answers
    // nullptr, with `error`, only when no lock file can be made at all. A second acquire in the
    // same process waits for the first to be released.
    static std::unique_ptr<InstanceLock> acquire(const RuntimeFolder& folder,
                                                 QString* error = nullptr);

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Lets the next copy start. Idempotent; the destructor releases too.
    void release();
    bool held() const { return fd_ >= 0; }

    // The folder the lock was taken in: the one asked for, or the fresh one that replaced it.
    // The hand-off server of this copy belongs in the same folder.
    const RuntimeFolder& folder() const { return folder_; }

  private:
    InstanceLock(int fd, RuntimeFolder folder);

    int fd_ = -1;
    RuntimeFolder folder_;
};

}  // namespace oxplatform
