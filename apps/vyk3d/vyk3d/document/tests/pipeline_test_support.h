// Helpers of the pipeline tests: a receiver that records the worker's progress and message events
// (and one that records progress on a thread of its own), waiting on the event loop or on what the
// worker has done, and a document holding calibrated photographs of analytic shapes.
#pragma once

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/message_event.h"
#include "apps/vyk3d/vyk3d/document/processing_settings.h"
#include "apps/vyk3d/vyk3d/document/progress_event.h"
#include "apps/vyk3d/vyk3d/document/tests/voxel_scene_support.h"
#include "apps/vyk3d/vyk3d/document/worker_thread.h"
#include "libvqt/vqt/tests/support/vqt_test_support.h"
#include "libvqt/vqtcore/app_services.h"
#include "libvqt/vqtcore/image_interfaces.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pipeline_test {

struct Recorded {
    int type;
    int kind;
    double value;
    QString text;
    int number;
};

class EventLog : public QObject
{
public:
    std::vector<Recorded> events;

    bool event(QEvent* e) override
    {
        if (e->type() == VProgressEventType) {
            auto* p = static_cast<VProgressEvent*>(e);
            events.push_back({ 1001, p->kind, p->value, p->text, 0 });
            return true;
        }
        if (e->type() == VMessageEventType) {
            auto* m = static_cast<VMessageEvent*>(e);
            events.push_back({ 1002, m->kind, 0, m->text, m->number });
            return true;
        }
        return QObject::event(e);
    }
    std::vector<Recorded> messages() const
    {
        std::vector<Recorded> out;
        for (const Recorded& r : events)
            if (r.type == 1002)
                out.push_back(r);
        return out;
    }
    int count(int kind) const
    {
        int n = 0;
        for (const Recorded& r : events)
            n += r.type == 1001 && r.kind == kind;
        return n;
    }
    // The status text of the step running now (its last text after its last begin), or empty.
    QString running() const
    {
        QString text;
        bool open = false;
        for (const Recorded& r : events) {
            if (r.type != 1001)
                continue;
            if (r.kind == VProgressEvent::Begin)
                open = true, text.clear();
            if (r.kind == VProgressEvent::Text)
                text = r.text;
            if (r.kind == VProgressEvent::End)
                open = false;
        }
        return open ? text : QString();
    }
    bool runs(const char* word) const { return running().contains(QLatin1String(word), Qt::CaseInsensitive); }
};

// Whether the worker's progress has shown a text that matches.
inline bool told(const EventLog& log, const std::function<bool(const QString&)>& matches)
{
    for (const Recorded& r : log.events)
        if (r.type == 1001 && r.kind == VProgressEvent::Text && matches(r.text))
            return true;
    return false;
}

// Whether the load step has told of the named file in its progress: it does once the file's read
// is under way, its thread counted among VWorkerThread::loadThreads().
inline bool readBegun(const EventLog& log, const QString& name)
{
    return told(log, [&](const QString& text) { return text.contains(name); });
}

// Runs the event loop until done() or the time is up; returns whether done() was seen true (a
// state that holds only for a moment, such as no step running, is not asked twice).
inline bool waitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer timer;
    timer.start();
    bool met = done();
    while (!met && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        met = done();
    }
    return met;
}

// Runs the event loop until the worker has run two more passes to their end, so that a whole pass
// began after the call, then delivers what they posted; false if that takes longer than ms. What a
// pass would do in the present state has been done then: a check that nothing happens follows
// this, not a wait of some length.
inline bool awaitPasses(VDocument& doc, int ms = 60000)
{
    VWorkerThread* worker = doc.workerThread();
    const uint64_t start = worker->activity().passes;
    const bool done = waitFor([&] { return worker->activity().passes >= start + 2; }, ms);
    vqt_test::settle();
    return done;
}

// Waits for done() without delivering any event of this thread (the document's queued results
// stay unapplied), looking again every millisecond; returns done().
inline bool waitWithoutEvents(const std::function<bool()>& done, int ms = 60000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

// Records the kinds of the worker's progress events on a thread of its own, so that a test can wait
// for them while its own thread delivers nothing. Install it as the worker's event receiver and
// let it outlive the document.
class ThreadedLog : public QObject
{
public:
    ThreadedLog()
    {
        moveToThread(&thread_);
        thread_.start();
    }
    ~ThreadedLog() override
    {
        thread_.quit();
        thread_.wait();
        // The log's thread made its last writes under the mutex: taking it orders them before the
        // members go also where the join is not seen (a ThreadSanitizer build).
        std::lock_guard<std::mutex> lock(mutex_);
    }

    int count(int kind) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return countLocked(kind);
    }
    // Blocks until n events of the kind have arrived; false if they have not after ms.
    bool waitFor(int kind, int n, int ms = 60000)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return countLocked(kind) >= n; });
    }
    // Returns once every event posted to the log before the call has arrived.
    bool sync(int ms = 60000)
    {
        int mark = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            mark = ++marksPosted_;
        }
        // The handover that a ThreadSanitizer build sees, as the worker's own events take.
        Vqt::postEvent(this, new QEvent(kMarkType));
        std::unique_lock<std::mutex> lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return marksSeen_ >= mark; });
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != VProgressEventType && e->type() != kMarkType)
            return QObject::event(e);
        std::lock_guard<std::mutex> lock(mutex_);
        if (e->type() == kMarkType)
            ++marksSeen_;
        else
            kinds_.push_back(static_cast<VProgressEvent*>(e)->kind);
        arrived_.notify_all();
        return true;
    }

private:
    static constexpr QEvent::Type kMarkType = static_cast<QEvent::Type>(QEvent::User + 917);
    int countLocked(int kind) const
    {
        int n = 0;
        for (int k : kinds_)
            n += k == kind;
        return n;
    }

    QThread thread_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<int> kinds_;
    int marksPosted_ = 0;
    int marksSeen_ = 0;
};

// Calibrated photographs (masks = exact silhouettes) of a ball on the ground, added to the
// document in the group (by default "objects"); touch, when given, may then change each
// photograph's pixels and mask flags (bit 0 object, 3 detail).
inline void addPhotographs(VDocument& doc, int count, const std::vector<voxel_test::Shape>& shapes,
    int w = 160, int h = 120, double focal = 150, const std::function<void(VykImage*)>& touch = {},
    const QString& group = QStringLiteral("objects"))
{
    for (const voxel_test::Camera& camera : voxel_test::ring(count, { 0, 0, 1 }, 6.0, w, h, focal)) {
        Vyk3dApp::IImage* image = nullptr;
        Vcom::createInstance(
            CLSID_VImage, Vyk3dApp::IID_IImage, reinterpret_cast<void**>(&image), __FILE__, __LINE__);
        image->setPixels(voxel_test::photograph(camera, shapes, 0x3070C0), true);
        if (touch) {
            VykImage* data = voxel_test::photograph(camera, shapes, 0x3070C0);
            for (size_t i = 0; i < size_t(w) * h; ++i)
                data->pixels[4 * i + 3] = data->pixels[4 * i + 3] ? 1 : 0;
            touch(data);
            image->setData(data, true);
            vyk_image_free(data);
        }
        image->setCalibration(camera.record());
        image->setGroupName(group);
        doc.addImage(image);
        image->Release();
    }
}

// Settings that make the whole road quick on small photographs.
inline VProcessingSettings fastSettings()
{
    VProcessingSettings s;
    s.voxelResolution = 48;
    s.smoothingIterations = 4;
    s.textureWidth = 128;
    s.textureHeight = 128;
    return s;
}

inline std::vector<voxel_test::Shape> ball()
{
    return { voxel_test::Shape::ball({ 0, 0, 1 }, 0.8) };
}

} // namespace pipeline_test
