// A file of a batch whose load a test holds back: a named pipe in its place, which the load opens
// and reads like any file. The load that opened it waits until the test writes the picture into
// it, and the files after it wait with it, since the worker hands loads on in queue order.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace pipeline_test {

class HeldFile
{
public:
    HeldFile(const QString& path, const QString& picture)
        : path_(QFile::encodeName(path))
    {
        QFile source(picture);
        if (source.open(QIODevice::ReadOnly))
            contents_ = source.readAll();
        QFile::remove(path);
        made_ = !contents_.isEmpty() && mkfifo(path_.constData(), 0600) == 0;
    }
    // A load still waiting on the pipe reads its end and fails; later ones do not find it.
    ~HeldFile()
    {
        if (fd_ < 0)
            fd_ = ::open(path_.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ >= 0)
            ::close(fd_);
        ::unlink(path_.constData());
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool made() const { return made_; }
    // Whether a load has the pipe open: only then may its writing end be opened without waiting.
    bool opened()
    {
        if (fd_ < 0)
            fd_ = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return fd_ >= 0;
    }
    // Writes the picture and closes the pipe; the load that waits on it goes on.
    bool release()
    {
        if (fd_ < 0 || ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK) != 0)
            return false;
        // A reader that stops early must not end the test program through SIGPIPE.
        struct sigaction ignore = {}, saved = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &saved);
        qsizetype written = 0;
        while (written < contents_.size()) {
            const ssize_t n
                = ::write(fd_, contents_.constData() + written, size_t(contents_.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += n;
        }
        sigaction(SIGPIPE, &saved, nullptr);
        ::close(fd_);
        fd_ = -1;
        return written == contents_.size();
    }

private:
    QByteArray path_;
    QByteArray contents_;
    bool made_ = false;
    int fd_ = -1;
};

// Runs call while a load hangs on the held file. Should the call wait for that load, the file is
// released after timeoutMs, so that the test fails rather than hangs. True when the call returned
// with the load still hanging.
inline bool returnsWhileHeld(HeldFile& held, const std::function<void()>& call, int timeoutMs = 20000)
{
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    bool releasedFirst = false;
    std::thread writer([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!returned.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done; })) {
            releasedFirst = true;
            held.release();
        }
    });
    call();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    returned.notify_all();
    writer.join();
    return !releasedFirst;
}

} // namespace pipeline_test
