#pragma once

#include <QString>

#include <chrono>

// An exclusive flock(2) on a lock file. Every program that changes a shared
// file (the app, its command-line helper, the AI-tool skill through Python's
// fcntl.flock) takes the same lock, so their read-change-write cycles never
// interleave. The lock is released when the object goes away.
class FileLock
{
public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Takes the lock on `path` (created 0600 when missing, its folder 0700),
    // waiting at most `timeout` for another holder to let go. A zero timeout
    // tries once.
    static FileLock acquire(const QString &path, std::chrono::milliseconds timeout);

    bool isLocked() const { return m_fd >= 0; }
    explicit operator bool() const { return isLocked(); }

    // Why the lock was not taken: a file error, or that another program held
    // it for the whole wait, with that program's name and process id when the
    // kernel's lock table gives them. Empty when locked.
    QString error() const { return m_error; }
    bool timedOut() const { return m_timedOut; }
    // Who held the lock when the wait ran out ("python3, process 412");
    // empty when the kernel's lock table did not say, or the wait did not
    // run out.
    QString holder() const { return m_holder; }

    void release();

private:
    int m_fd = -1;
    bool m_timedOut = false;
    QString m_error;
    QString m_holder;
};
