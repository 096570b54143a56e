#pragma once

#include <string>

namespace zd {

// Where the single-instance lock lives: the user's runtime folder when there is one, else the temp folder.
std::string instanceLockPath();

// Takes the lock file for the life of the process (or until released); false only when another process holds
// it.
// The lock is an advisory flock on an open file, so it goes away with the process however it ends.
class InstanceLock {
public:
    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    bool acquire(const std::string& path);
    void release();

private:
    int fd_ = -1;
};

}  // namespace zd
