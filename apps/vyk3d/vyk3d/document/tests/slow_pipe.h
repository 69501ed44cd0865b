// A photograph that arrives slowly: a named pipe fed a kilobyte every 10 ms from a thread, all but
// its last bytes until told otherwise, so that a read of it is still decoding for as long as a test
// needs. The picture is noise, which compresses little, so its file is as long as its pixels.
#pragma once

#include "libvyk/image.h"
#include "libvyk/png_codec.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace slow_pipe {

struct Trickle {
    QByteArray picture;
    QByteArray pipe;
    // Made once the reader has taken part of the picture (the pipe holds 64 KiB: what was written
    // beyond that, the reader has taken); empty for none.
    QString underwayFile;
    std::atomic<qsizetype> written { 0 };
    std::atomic<bool> rest { false }; // the last bytes may go too
    std::atomic<bool> stop { false }; // the feeding ends (closing the pipe)
};

// Feeds the picture into the pipe, waiting for a reader to open it first; until rest, all but its
// last 4 KiB. Returns at the end of the picture, when the reader goes or once stop is set.
inline void feed(Trickle* trickle)
{
    int fd = -1;
    while (fd < 0 && !trickle->stop) {
        fd = ::open(trickle->pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno != ENXIO && errno != EINTR)
            return;
        if (fd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // until a reader opens it
    }
    if (fd < 0)
        return;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const qsizetype held = 4096;
    bool told = trickle->underwayFile.isEmpty();
    while (trickle->written < trickle->picture.size() && !trickle->stop) {
        const bool rest = trickle->rest;
        const qsizetype end = rest ? trickle->picture.size() : trickle->picture.size() - held;
        const qsizetype n = std::min<qsizetype>(rest ? end : 1024, end - trickle->written);
        if (n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // until rest or stop
            continue;
        }
        const ssize_t done = ::write(fd, trickle->picture.constData() + trickle->written, size_t(n));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            break;
        trickle->written += done;
        if (!told && trickle->written > 128 * 1024) {
            QFile(trickle->underwayFile).open(QIODevice::WriteOnly);
            told = true;
        }
        if (!rest)
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // a slow disk
    }
    ::close(fd);
}

// A PNG file of noise, side x side; its bytes, or empty where it could not be written.
inline QByteArray noisePicture(const QString& path, int side)
{
    VykImage* image = vyk_image_new(VYK_PIXEL_BGRA32, side, side);
    uint32_t state = 12345;
    for (int i = 0; i < 4 * side * side; ++i) {
        state = state * 1664525u + 1013904223u;
        image->pixels[i] = uint8_t(state >> 24);
    }
    const bool saved = vyk_image_save_png(image, path.toUtf8().constData(), 1) == 1;
    vyk_image_free(image);
    QFile file(path);
    return saved && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives the trickle its picture (dir/noise.png, over a megabyte) and its pipe (dir/slow.png); false
// where either could not be made. A reader that goes early ends the feeding with a failed write,
// not the program through SIGPIPE.
inline bool make(Trickle& trickle, const QString& dir)
{
    signal(SIGPIPE, SIG_IGN);
    trickle.picture = noisePicture(dir + "/noise.png", 640);
    trickle.pipe = QFile::encodeName(dir + "/slow.png");
    return trickle.picture.size() > 1000000 && mkfifo(trickle.pipe.constData(), 0600) == 0;
}

} // namespace slow_pipe
