// Helpers of the pipeline tests: a receiver that records the worker's progress and message events,
// waiting on the event loop, and a document holding calibrated photographs of analytic shapes.
#pragma once

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/message_event.h"
#include "apps/vyk3d/vyk3d/document/processing_settings.h"
#include "apps/vyk3d/vyk3d/document/progress_event.h"
#include "apps/vyk3d/vyk3d/document/tests/voxel_scene_support.h"
#include "apps/vyk3d/vyk3d/document/worker_thread.h"
#include "libvqt/vqtcore/image_interfaces.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <functional>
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
};

// Runs the event loop until done() or the time is up; returns done().
inline bool waitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

inline void spin(int ms)
{
    waitFor([] { return false; }, ms);
}

// Calibrated photographs (masks = exact silhouettes) of a ball on the ground, added to the
// document in the group "objects"; touch, when given, may then change each photograph's pixels
// and mask flags (bit 0 object, 3 detail).
inline void addPhotographs(VDocument& doc, int count, const std::vector<voxel_test::Shape>& shapes,
    int w = 160, int h = 120, double focal = 150, const std::function<void(VykImage*)>& touch = {})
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
        image->setGroupName(QStringLiteral("objects"));
        doc.addImage(image);
        image->Release();
    }
}

inline std::vector<voxel_test::Shape> ball()
{
    return { voxel_test::Shape::ball({ 0, 0, 1 }, 0.8) };
}

} // namespace pipeline_test
