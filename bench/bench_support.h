// Set-up shared by the benchmarks: synthetic photographs, the carved-like test figure, a worker
// thread pinned to one processor or free, and keeping large blocks in the heap. Header-only; each
// benchmark executable includes what it needs. Images and volumes returned belong to the caller.
#pragma once

#include "geometry/volume.h"
#include "libvyk/image.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace bench_support {

// Blocks of image size are normally mapped fresh from the system for every allocation, so each run
// would mostly time the first touch of new pages. Keeping them in the heap measures the pixel loops,
// as an application that converts image after image sees them. Returns true, for use as a static
// initialiser.
inline bool keep_large_blocks_in_heap()
{
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}

// Random bytes of a fixed seed in every byte of the pixels.
inline VykImage* random_image(VykPixelFormat format, int width, int height)
{
    VykImage* image = vyk_image_new(format, width, height);
    std::mt19937 rng(1);
    const size_t n = static_cast<size_t>(width) * height * (format >> 28);
    for (size_t i = 0; i < n; i += 4) {
        const uint32_t v = rng();
        std::memcpy(image->pixels + i, &v, std::min<size_t>(4, n - i));
    }
    return image;
}

// Smooth shading with edges and sensor-like noise: compresses like a photograph, unlike a flat or a
// random image. format is RGB24 or RGBA32; the fourth byte of RGBA32 is a mask (255 on the edge
// blocks, 0 elsewhere).
inline VykImage* photograph(VykPixelFormat format, int width, int height)
{
    VykImage* image = vyk_image_new(format, width, height);
    const int channels = static_cast<int>(format >> 28);
    uint32_t state = 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 214013u + 2531011u;
            const int noise = static_cast<int>((state >> 16) & 15) - 8;
            const double s = std::sin(x * 0.004) * std::cos(y * 0.006);
            const bool edge = ((x / 400) + (y / 300)) & 1;
            uint8_t* p = image->pixels + (static_cast<size_t>(y) * width + x) * channels;
            for (int c = 0; c < 3; ++c) {
                const int v = static_cast<int>(128 + 90 * s * (c + 1) / 3 + (edge ? 30 : -30) + noise);
                p[c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
            }
            if (channels == 4)
                p[3] = edge ? 255 : 0;
        }
    return image;
}

// Whether voxel (x, y, z) of an n^3 grid over [-1, 1]^3 lies in the carved-looking figure: an
// ellipsoid body, a ball for a head, a notch cut out.
inline bool carved_figure_occupied(int x, int y, int z, int n)
{
    const double u = (x + 0.5) / n * 2 - 1, v = (y + 0.5) / n * 2 - 1, w = (z + 0.5) / n * 2 - 1;
    const double bu = u / 0.55, bv = v / 0.45, bw = (w + 0.2) / 0.6;
    const bool body = bu * bu + bv * bv + bw * bw <= 1.0;
    const double hu = u, hv = v - 0.1, hw = w - 0.55;
    const bool head = hu * hu + hv * hv + hw * hw <= 0.09;
    const bool notch = u > 0.3 && w < -0.3;
    return (body || head) && !notch;
}

// The figure in a run-length n^3 volume of extent 2, border cleared, as the mesh step receives it.
inline V3dVolume* carved_figure_volume(int n)
{
    V3dVolume* volume = v3d_volume_new(V3D_STORAGE_RLE, n, n, n);
    const VykVec3 extent = { 2.0, 2.0, 2.0 };
    v3d_volume_set_extent(volume, &extent);
    std::vector<uint8_t> row(static_cast<size_t>(n));
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x)
                row[static_cast<size_t>(x)] = carved_figure_occupied(x, y, z, n) ? 1 : 0;
            v3d_volume_set_row(volume, z, y, row.data());
        }
    v3d_volume_clear_border(volume);
    return volume;
}

// A long-lived thread that runs tasks for a benchmark; its parallel jobs go to its own thread pool,
// whose size follows the thread's processor affinity (pinned to one processor: jobs run inline).
class Runner {
public:
    explicit Runner(bool single)
        : thread_([this, single] { loop(single); })
    {
    }
    ~Runner()
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    void run(const std::function<void()>& task)
    {
        std::unique_lock lock(mutex_);
        task_ = &task;
        cv_.notify_all();
        cv_.wait(lock, [this] { return task_ == nullptr; });
    }

private:
    void loop(bool single)
    {
        if (single) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(sched_getcpu(), &set);
            pthread_setaffinity_np(pthread_self(), sizeof set, &set);
        }
        std::unique_lock lock(mutex_);
        for (;;) {
            cv_.wait(lock, [this] { return quit_ || task_ != nullptr; });
            if (quit_)
                return;
            (*task_)();
            task_ = nullptr;
            cv_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    const std::function<void()>* task_ = nullptr;
    bool quit_ = false;
    std::thread thread_;
};

// The process's two runners: pinned to one processor (single) or free.
inline Runner& runner(bool single)
{
    static Runner one(true);
    static Runner all(false);
    return single ? one : all;
}

} // namespace bench_support
