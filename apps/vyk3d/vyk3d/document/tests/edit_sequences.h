// Sequences of the edits a user makes, with the worker let run for short times between them, and
// the check that follows: once the pipeline has settled, every result the document holds is the
// one a new document given the same inputs and no result builds. Shared by the test, which draws
// the edits from seeded sequences, and by the fuzz target, which draws them from its input.
//
// The project: two groups of calibrated photographs of analytic shapes (in millimetres, so that
// the printed pattern's marks fit them), whose calibrations are given and fixed, and in each group
// one photograph calibrated by hand from the pattern's marks as its camera sees them.
#pragma once

#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/cmd_image_adaptor.h"
#include "apps/vyk3d/vyk3d/document/cmd_remove_image.h"
#include "apps/vyk3d/vyk3d/document/image_group.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/document/tests/results_support.h"

#include "calibration/calib_record.h"
#include "calibration/conic.h"
#include "calibration/pattern_model.h"
#include "component/name.h"
#include "geometry/chart.h"
#include "geometry/mesh.h"
#include "geometry/progressive_mesh.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/array.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/vec_array.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRect>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace edit_sequences {

// Where the choices come from: a seeded sequence, or the bytes of an input (one a choice). Past
// the end of an input the choices come from a sequence seeded by the input's bytes, so that a short
// input still makes varied edits and pauses; no further edit begins there.
class Choices
{
public:
    explicit Choices(uint64_t seed)
        : state_(seed)
        , random_(true)
    {
    }
    Choices(const uint8_t* data, size_t size)
        : bytes_(data)
        , size_(size)
    {
        // FNV-1a: an input and its prefixes continue differently.
        state_ = 0xcbf29ce484222325u;
        for (size_t i = 0; i < size; ++i)
            state_ = (state_ ^ data[i]) * 0x100000001b3u;
    }
    // 0 to n - 1.
    int pick(int n)
    {
        if (n <= 1) {
            if (!random_ && at_ < size_)
                ++at_;
            made_.push_back(0);
            return 0;
        }
        uint64_t v = 0;
        if (random_ || at_ >= size_) {
            // splitmix64: the same sequence on every platform and library.
            uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
            v = z ^ (z >> 31);
        } else {
            v = bytes_[at_++];
        }
        const int choice = int(v % uint64_t(n));
        made_.push_back(char(choice));
        return choice;
    }
    bool used() const { return !random_ && at_ >= size_; }
    // The choices made so far as an input of the fuzz target: one byte each, so that a seeded
    // sequence, or an input with the choices made past its end, replays from its bytes
    // (VYK_EDIT_INPUT), also once the generator changed.
    const std::string& made() const { return made_; }

private:
    uint64_t state_ = 0;
    const uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
    size_t at_ = 0;
    bool random_ = false;
    std::string made_;
};

constexpr int kWidth = 160, kHeight = 120;
constexpr double kFocal = 150, kDistance = 600;
constexpr VykVec3 kTarget { 0, 0, 100 };
// The positions on the ring of a group's photographs, out of kRing; the last one is calibrated by
// hand. Photographs added later take the other positions.
constexpr int kRing = 8;
constexpr int kFixedPositions[] = { 0, 2, 4, 6 };
constexpr int kManualPosition = 3;
constexpr int kAddedPositions[] = { 1, 5, 7 };
// How near a click must be to a point to take it.
constexpr double kNear = 4;

inline const char* groupName(int group)
{
    return group == 0 ? "first" : "second";
}

inline std::vector<voxel_test::Shape> shapesOf(int group)
{
    if (group == 0)
        return { voxel_test::Shape::ball(kTarget, 80) };
    return { voxel_test::Shape::box({ -45, -30, 30 }, { 45, 30, 150 }) };
}

inline voxel_test::Camera cameraAt(int position)
{
    return voxel_test::ring(kRing, kTarget, kDistance, kWidth, kHeight, kFocal)[size_t(position)];
}

// Where the camera sees a world point.
inline VykVec2 project(const voxel_test::Camera& camera, const VykVec3& point)
{
    const VykVec3 d = voxel_test::sub(point, camera.eye);
    const double z = voxel_test::dot(d, camera.z);
    return { camera.cx + camera.f * voxel_test::dot(d, camera.x) / z,
        camera.cy + camera.f * voxel_test::dot(d, camera.y) / z };
}

// The pattern's marks, lying on the ground under the object, as the camera sees them.
inline std::vector<VykVec2> patternMarks(const voxel_test::Camera& camera)
{
    std::vector<VykVec2> marks;
    const VykVec3* model = vyk_pattern_init_marks();
    for (int i = 0; i < 16; ++i) {
        const VykVec2 p = project(camera, model[i]);
        if (p.x >= 1 && p.y >= 1 && p.x < kWidth - 1 && p.y < kHeight - 1)
            marks.push_back(p);
    }
    return marks;
}

// The shapes as the camera sees them, shaded so that the texture is not flat; the mask byte holds
// the object flag.
inline Vcom::Ref<Vyk3dApp::IImage> photograph(int group, int position, const QString& name)
{
    const voxel_test::Camera camera = cameraAt(position);
    VykImage* pixels = voxel_test::photograph(camera, shapesOf(group), group == 0 ? 0x3070C0 : 0xC07030);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = pixels->pixels + (size_t(y) * kWidth + x) * 4;
            p[0] = uint8_t(p[0] + x / 2);
            p[1] = uint8_t(p[1] + y);
        }
    }
    auto image = Vcom::create<Vyk3dApp::IImage>(CLSID_VImage, Vyk3dApp::IID_IImage, __FILE__, __LINE__);
    dynamic_cast<Vcom::IName*>(image.get())->setName(VqtString(name).toVfcString());
    image->setPixels(pixels, true);
    image->setGroupName(QString::fromLatin1(groupName(group)));
    return image;
}

inline void addFixedPhotograph(VDocument& doc, int group, int position, const QString& name)
{
    const auto image = photograph(group, position, name);
    image->setCalibration(cameraAt(position).record());
    image->setCalibFixed(true);
    doc.addImage(image.get());
}

inline VProcessingSettings settings()
{
    VProcessingSettings s = pipeline_test::fastSettings();
    s.voxelResolution = 40;
    s.textureWidth = 64;
    s.textureHeight = 64;
    return s;
}

// The project every sequence starts from, its undo history empty.
inline std::unique_ptr<VDocument> makeDocument()
{
    auto doc = std::make_unique<VDocument>();
    doc->setSettings(settings());
    for (int group = 0; group < 2; ++group) {
        for (int position : kFixedPositions)
            addFixedPhotograph(*doc, group, position, QStringLiteral("%1-%2").arg(group).arg(position));
        const auto image = photograph(
            group, kManualPosition, QStringLiteral("%1-%2-manual").arg(group).arg(kManualPosition));
        doc->addImage(image.get());
        doc->setManualCalibration(image.get(), true);
        VLocked calib(image->calib());
        for (const VykVec2& mark : patternMarks(cameraAt(kManualPosition)))
            calib->addPoint(mark, 0);
    }
    {
        // The ground plane a project gets as it opens: reopening changes nothing.
        VChangeBracket change(doc.get(), VChangeGroups);
        for (int i = 0; i < doc->scene()->groupCount(); ++i) {
            VPlane ground;
            ground.setPoint({ 0, 0, 0, 0 });
            ground.setNormal({ 0, 0, -1 });
            doc->scene()->groupAt(i)->addPlane(ground);
        }
    }
    doc->setActiveGroup(QString::fromLatin1(groupName(0)));
    vqt_test::settle();
    doc->undoStack()->clear();
    doc->setModified(false);
    return doc;
}

// Runs the event loop for ms, the worker working meanwhile.
inline void runFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (timer.elapsed() < ms);
}

// Waits for two whole passes of the worker begun after the call, then delivers what they posted.
// A bracket of data no step reads (the texture) wakes the worker at once rather than after its
// pause between passes.
inline bool awaitPasses(VDocument& doc, int ms = 120000)
{
    VWorkerThread* worker = doc.workerThread();
    const uint64_t start = worker->activity().passes;
    uint64_t nudged = ~uint64_t(0);
    const bool done = pipeline_test::waitFor(
        [&] {
            const uint64_t now = worker->activity().passes;
            if (now != nudged) {
                nudged = now;
                VChangeBracket nudge(&doc, VChangeTexture);
            }
            return now >= start + 2;
        },
        ms);
    vqt_test::settle();
    return done;
}

// Until two whole passes changed no result, whatever the end: a texture, a failed step, a target
// short of the texture.
inline bool settle(VDocument& doc, int rounds = 40)
{
    for (int round = 0; round < rounds; ++round) {
        const auto before = results_test::resultVersions(doc);
        if (!awaitPasses(doc))
            return false;
        if (results_test::resultVersions(doc) == before)
            return true;
    }
    return false;
}

// ---- The edits -------------------------------------------------------------------------------

// The kinds of edit, for the counts of a run: the choices of Editor::step that make one edit are
// one kind, and Undo and Redo are two.
constexpr int kKinds = 18;
constexpr const char* kKindNames[kKinds] = { "use for", "settings", "vertices", "adjust", "stroke",
    "mask operation", "add point", "remove point", "drag point", "manual switch", "recalibrate",
    "active group", "add photograph", "remove photograph", "work step", "undo", "redo", "save and reopen" };
// The kind of each choice of Editor::step; the undo choice is the redo kind when it redoes.
constexpr int kKindOfChoice[20] = { 0, 0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17 };
using KindCounts = std::array<int, kKinds>;

class Editor
{
public:
    Editor(VDocument& doc, Choices& choices, const QString& scratch)
        : doc_(doc)
        , c_(choices)
        , scratch_(scratch)
    {
    }

    // The edits made so far, one a line, as they can be read back.
    const std::string& log() const { return log_; }
    int count() const { return count_; }
    // Per kind: the edits drawn, and those made (one that finds nothing to work on, such as a
    // removal from too few photographs, is drawn only).
    const KindCounts& kindsDrawn() const { return drawn_; }
    const KindCounts& kindsMade() const { return made_; }

    // One edit drawn from the choices, then the worker runs for a short time.
    void step()
    {
        ++count_;
        const int choice = c_.pick(20);
        const size_t logged = log_.size();
        switch (choice) {
        case 0:
        case 1:
            useFor();
            break;
        case 2:
        case 3:
            settings();
            break;
        case 4:
            vertices();
            break;
        case 5:
            adjust();
            break;
        case 6:
        case 7:
            stroke();
            break;
        case 8:
            maskOperation();
            break;
        case 9:
            addPoint();
            break;
        case 10:
            removePoint();
            break;
        case 11:
            dragPoint();
            break;
        case 12:
            manualSwitch();
            break;
        case 13:
            recalibrate();
            break;
        case 14:
            activeGroup();
            break;
        case 15:
            addPhotograph();
            break;
        case 16:
            removePhotograph();
            break;
        case 17:
            target();
            break;
        case 18:
            undoRedo();
            break;
        default:
            saveAndReopen();
            break;
        }
        const int kind = kKindOfChoice[choice] + (choice == 18 && redid_ ? 1 : 0);
        ++drawn_[size_t(kind)];
        made_[size_t(kind)] += log_.size() > logged;
        // Mostly short, so that edits meet steps at work and results on their way; now and then
        // until the pipeline has settled, so that edits also meet the results they change.
        const int pauses[] = { 0, 0, 10, 40, 150, 400, 1000, -1 };
        const int ms = pauses[c_.pick(8)];
        if (ms < 0) {
            note("  run until settled");
            settle(doc_);
        } else {
            note("  run %d ms", ms);
            runFor(ms);
        }
    }

private:
    template <class... Args> void note(const char* format, Args... args)
    {
        char line[200];
        std::snprintf(line, sizeof line, format, args...);
        log_ += line;
        log_ += '\n';
    }

    int imageCount() const { return doc_.imageList()->count(); }
    // An image of the list, or -1 for none.
    int anyImage() { return imageCount() > 0 ? c_.pick(imageCount()) : -1; }
    Vyk3dApp::IImage* image(int i) const { return doc_.imageList()->at(i); }
    // A manual image, one of the fixture's first where there are.
    int manualImage()
    {
        std::vector<int> manual;
        for (int i = 0; i < imageCount(); ++i)
            if (vdoc_manual_calib(image(i)))
                manual.push_back(i);
        return manual.empty() ? -1 : manual[size_t(c_.pick(int(manual.size())))];
    }
    std::vector<VykVec2> pointsOf(int i) const
    {
        std::vector<VykVec2> out;
        VLocked<VCalib> calib = vdoc_manual_calib(image(i));
        if (const VykArray* points = calib ? calib->points() : nullptr)
            out.assign(static_cast<const VykVec2*>(points->data),
                static_cast<const VykVec2*>(points->data) + points->count);
        return out;
    }

    void useFor()
    {
        const int i = anyImage();
        if (i < 0)
            return;
        const bool shape = c_.pick(2) == 0;
        const VImageUse use = shape ? VImageUse::Shape : VImageUse::Texture;
        const bool now = shape ? image(i)->useForVoxel() : image(i)->useForTexture();
        // Mostly on again what is off: the model keeps its photographs.
        const bool on = now ? c_.pick(3) == 0 : c_.pick(4) != 0;
        note("use image %d for the %s: %d", i, shape ? "shape" : "texture", on);
        doc_.setImageUse(image(i), use, on);
    }

    void settings()
    {
        VProcessingSettings s = doc_.settings();
        switch (c_.pick(6)) {
        case 0:
            s.calibrationThreshold = 30 + 20 * c_.pick(3);
            break;
        case 1:
            s.voxelResolution = 32 + 8 * c_.pick(3);
            break;
        case 2:
            s.smoothingIterations = 2 * c_.pick(4);
            break;
        case 3:
            s.textureWidth = 32 << c_.pick(2);
            s.textureHeight = 32 << c_.pick(2);
            break;
        case 4:
            s.textureSupersampling = c_.pick(2);
            break;
        default:
            s.compactnessLimit = 100 + 25 * c_.pick(3);
            break;
        }
        note(
            "settings: threshold %d resolution %d smoothing %d texture %dx%d supersampling %d compactness %d",
            s.calibrationThreshold, s.voxelResolution, s.smoothingIterations, s.textureWidth, s.textureHeight,
            s.textureSupersampling, s.compactnessLimit);
        doc_.setSettings(s);
    }

    void vertices()
    {
        const int counts[] = { 120, 250, 500, 5000 };
        const int n = counts[c_.pick(4)];
        note("vertices %d", n);
        doc_.setVertices(n);
    }

    // The adaptor the tools get for the current image.
    Vcom::Ref<VCmdImageAdaptor> adaptorFor(int i)
    {
        doc_.imageList()->setCurrent(i);
        auto adaptor = Vcom::Ref<VCmdImageAdaptor>::adopt(new VCmdImageAdaptor);
        adaptor->setImage(image(i));
        adaptor->setDocument(&doc_);
        return adaptor;
    }

    // The brightness and contrast or the RGB dialog: previews while the slider moves, then OK or
    // Cancel.
    void adjust()
    {
        const int i = anyImage();
        if (i < 0)
            return;
        const bool rgb = c_.pick(2) == 0;
        const int previews = 1 + c_.pick(3);
        const bool ok = c_.pick(2) == 0;
        note("adjust image %d (%s), %d previews, %s", i, rgb ? "rgb" : "brightness", previews,
            ok ? "OK" : "Cancel");
        auto adaptor = adaptorFor(i);
        adaptor->beginAdjust();
        for (int k = 0; k < previews; ++k) {
            const int a = 10 * (c_.pick(9) - 4), b = 10 * (c_.pick(9) - 4);
            const int ms = 5 * c_.pick(20);
            note("  preview %d %d, run %d ms", a, b, ms);
            if (rgb)
                adaptor->rgb(a, b, a - b, 0);
            else
                adaptor->brightnessContrast(a, b);
            runFor(ms);
        }
        if (ok)
            adaptor->endAdjust();
        else
            adaptor->cancelAdjust();
    }

    // A stroke of the paint tool on one of the masks.
    void stroke()
    {
        const int i = anyImage();
        if (i < 0)
            return;
        const int bit = c_.pick(4);
        const bool erase = c_.pick(2) == 0;
        const bool cancel = c_.pick(6) == 0;
        note("stroke on image %d, mask %d, %s%s", i, bit, erase ? "erase" : "paint",
            cancel ? ", cancelled" : "");
        auto adaptor = adaptorFor(i);
        doc_.beginChange(VChangeMasks);
        adaptor->beginPaint();
        const int ops = 1 + c_.pick(3);
        for (int k = 0; k < ops; ++k) {
            const int x = c_.pick(kWidth), y = c_.pick(kHeight), w = 4 + c_.pick(30);
            note("  pen %d %d %d", x, y, w);
            VMaskLineOp op(QPoint(x, y), QPoint(x + w, y + w / 2), 3 + w / 4, erase, bit);
            adaptor->paint(&op);
        }
        if (cancel)
            adaptor->cancelPaint();
        else
            adaptor->endPaint();
        doc_.endChange();
    }

    void maskOperation()
    {
        const int i = anyImage();
        if (i < 0)
            return;
        const int bit = c_.pick(4), what = c_.pick(5);
        const char* names[] = { "invert", "grow", "shrink", "clear", "fill" };
        note("mask %s on image %d, mask %d", names[what], i, bit);
        doc_.imageList()->setCurrent(i);
        doc_.paint()->setMaskIndex(bit);
        switch (what) {
        case 0:
            doc_.invertMask();
            break;
        case 1:
            doc_.growMask();
            break;
        case 2:
            doc_.shrinkMask();
            break;
        case 3:
            doc_.clearMask();
            break;
        default:
            doc_.fillMask();
            break;
        }
    }

    // A click away from the points: one of the pattern's marks the photograph lacks, mostly.
    void addPoint()
    {
        const int i = manualImage();
        if (i < 0)
            return;
        const std::vector<VykVec2> points = pointsOf(i);
        std::vector<VykVec2> missing;
        for (const VykVec2& mark : patternMarks(cameraAt(kManualPosition))) {
            const bool present = std::any_of(points.begin(), points.end(), [&](const VykVec2& p) {
                return std::fabs(p.x - mark.x) <= kNear && std::fabs(p.y - mark.y) <= kNear;
            });
            if (!present)
                missing.push_back(mark);
        }
        VykVec2 at { double(c_.pick(kWidth)), double(c_.pick(kHeight)) };
        if (!missing.empty() && c_.pick(4) != 0)
            at = missing[size_t(c_.pick(int(missing.size())))];
        note("point placed on image %d at %.3f %.3f", i, at.x, at.y);
        doc_.clickManualPoint(image(i), at.x, at.y, kNear);
    }

    void removePoint()
    {
        const int i = manualImage();
        const std::vector<VykVec2> points = i < 0 ? std::vector<VykVec2>() : pointsOf(i);
        if (points.empty())
            return;
        const VykVec2 p = points[size_t(c_.pick(int(points.size())))];
        note("point removed from image %d at %.3f %.3f", i, p.x, p.y);
        doc_.clickManualPoint(image(i), p.x + 1, p.y - 1, kNear);
    }

    // The calibration tool's drag: the point is taken off, the worker runs, it is put down where
    // it was or moved.
    void dragPoint()
    {
        const int i = manualImage();
        const std::vector<VykVec2> points = i < 0 ? std::vector<VykVec2>() : pointsOf(i);
        if (points.empty())
            return;
        const VykVec2 p = points[size_t(c_.pick(int(points.size())))];
        const bool inPlace = c_.pick(2) == 0;
        const double dx = inPlace ? 0 : c_.pick(7) - 3, dy = inPlace ? 0 : c_.pick(7) - 3;
        const int ms = 10 * c_.pick(10);
        note("point of image %d dragged from %.3f %.3f by %g %g, run %d ms", i, p.x, p.y, dx, dy, ms);
        VykVec2 start {};
        if (!doc_.takeManualPoint(image(i), p.x, p.y, kNear, &start))
            return;
        Vcom::Ref<VCalib> held;
        {
            VLocked calib(image(i)->calib());
            held = Vcom::Ref<VCalib>::share(calib.get());
        }
        runFor(ms);
        doc_.dropManualPoint(held.get(), start.x + dx, start.y + dy, start);
    }

    void manualSwitch()
    {
        const int i = anyImage();
        if (i < 0)
            return;
        const bool on = !vdoc_manual_calib(image(i));
        note("manual calibration of image %d: %d", i, on);
        doc_.setManualCalibration(image(i), on);
    }

    void recalibrate()
    {
        const int i = anyImage();
        if (i < 0)
            return;
        note("recalibrate image %d", i);
        doc_.imageList()->setCurrent(i);
        doc_.recalibrate();
    }

    void activeGroup()
    {
        const int group = c_.pick(3) == 0 ? 1 : 0;
        note("active group %s", groupName(group));
        doc_.setActiveGroup(QString::fromLatin1(groupName(group)));
    }

    void addPhotograph()
    {
        const int group = c_.pick(4) == 0 ? 1 : 0;
        const int position = kAddedPositions[c_.pick(3)];
        const bool calibrated = c_.pick(4) != 0;
        note("photograph added to group %s at %d%s", groupName(group), position,
            calibrated ? "" : ", uncalibrated");
        const QString name = QStringLiteral("added-%1").arg(++added_);
        if (calibrated) {
            addFixedPhotograph(doc_, group, position, name);
        } else {
            const auto image = photograph(group, position, name);
            doc_.addImage(image.get());
        }
    }

    void removePhotograph()
    {
        const int i = anyImage();
        if (i < 0 || imageCount() <= 6)
            return;
        note("photograph %d removed", i);
        doc_.addCommand(new VCmdRemoveImage(&doc_, image(i)));
    }

    void target()
    {
        const int step = c_.pick(5);
        note("work step %d", step);
        doc_.setStep(step);
    }

    void undoRedo()
    {
        const int n = 1 + c_.pick(3);
        const bool redo = c_.pick(3) == 0;
        redid_ = redo;
        note("%s %d", redo ? "redo" : "undo", n);
        for (int k = 0; k < n; ++k) {
            if (redo)
                doc_.redo();
            else
                doc_.undo();
        }
    }

    void saveAndReopen()
    {
        const QString path = QDir(scratch_).filePath(QStringLiteral("sequence.vyk"));
        const int step = doc_.step();
        const bool saved = doc_.save(path);
        note("save and reopen: %s", saved ? "saved" : "NOT SAVED");
        if (saved && doc_.open(path))
            doc_.setStep(step);
    }

    VDocument& doc_;
    Choices& c_;
    QString scratch_;
    std::string log_;
    int count_ = 0;
    int added_ = 0;
    bool redid_ = false;
    KindCounts drawn_ {};
    KindCounts made_ {};
};

// ---- The clean document ------------------------------------------------------------------------

inline VykVec3 matrixTranslation(const VykMat4& m)
{
    return { m.m[12], m.m[13], m.m[14] };
}

// A new document given the inputs of doc and none of its results: photographs with their pixels
// and masks, choices, manual points with their ellipses, fixed calibrations and records that did
// not calibrate, groups with their names, placement, registration and planes, the active group,
// the settings and the vertex count.
inline std::unique_ptr<VDocument> cleanCopy(VDocument& doc)
{
    auto clean = std::make_unique<VDocument>();
    clean->setSettings(doc.settings());
    clean->setDefaultIntrinsics(doc.defaultIntrinsics());
    VScene* from = doc.scene();
    VScene* to = clean->scene();
    struct Placement {
        Vcom::Ref<Vyk3dApp::IImageGroup> group;
        VykMat4 matrix;
        bool registered;
    };
    std::vector<Placement> placements;
    {
        VChangeBracket change(clean.get(), VChangeGroups);
        for (int g = 0; g < from->groupCount(); ++g) {
            const auto source = from->groupAt(g);
            auto* own = dynamic_cast<VImageGroup*>(source.get());
            auto group = Vcom::create<Vyk3dApp::IImageGroup>(
                CLSID_VImageGroup, Vyk3dApp::IID_IImageGroup, __FILE__, __LINE__);
            dynamic_cast<Vcom::IName*>(group.get())
                ->setName(VqtString(vdoc_group_name(source.get())).toVfcString());
            group->setColor(source->color());
            for (int p = 0; own && p < own->planeCount(); ++p)
                group->addPlane(*own->planeAt(p));
            Placement placement { group, {}, own && own->isRegistered() };
            dynamic_cast<Vcom::ITransform*>(source.get())->getMatrix(&placement.matrix);
            to->addGroup(group.get());
            placements.push_back(placement);
        }
        for (const Placement& p : placements) {
            dynamic_cast<Vcom::ITransform*>(p.group.get())->setMatrix(&p.matrix);
            p.group->setRegistered(p.registered);
        }
        to->setActiveGroup(VqtString(from->activeGroupName()).handle());
    }
    for (int i = 0; i < doc.imageList()->count(); ++i) {
        Vyk3dApp::IImage* source = doc.imageList()->at(i);
        auto image = Vcom::create<Vyk3dApp::IImage>(CLSID_VImage, Vyk3dApp::IID_IImage, __FILE__, __LINE__);
        dynamic_cast<Vcom::IName*>(image.get())->setName(dynamic_cast<Vcom::IName*>(source)->getName());
        {
            const Vyk3dApp::PixelLoan pixels(dynamic_cast<Vyk3dApp::IImageData*>(source));
            image->setPixels(vyk_image_clone(pixels.get()), false);
            image->setData(pixels.get(), true);
        }
        image->setUseForVoxel(source->useForVoxel());
        image->setUseForTexture(source->useForTexture());
        image->setGroupName(source->groupName());
        image->setMarkerMode(source->markerMode());
        VykCalib* record = nullptr;
        {
            VLocked calib(source->calib());
            if (calib->isManual()) {
                image->setManualCalib(true);
                VLocked copy(image->calib());
                if (const VykArray* points = calib->points())
                    for (int k = 0; k < points->count; ++k)
                        vyk_vec2array_append(copy->points(), &static_cast<const VykVec2*>(points->data)[k]);
                if (const VykArray* ellipses = calib->correspondences())
                    for (int k = 0; k < ellipses->count; ++k)
                        vyk_array_append(
                            copy->correspondences(), &static_cast<const VykEllipse*>(ellipses->data)[k]);
            }
            const VykCalib* camera = calib->camera();
            if (camera && (source->calibFixed() || !camera->calibrated))
                record = vyk_calib_duplicate(camera);
        }
        if (record)
            image->setCalibration(record);
        image->setCalibFixed(source->calibFixed());
        clean->addImage(image.get());
    }
    clean->setVertices(VLocked(doc.lockMesh())->vertices());
    vqt_test::settle();
    return clean;
}

// ---- The comparison ------------------------------------------------------------------------------

// How far the results of the two documents may lie apart: positions and texture coordinates
// relative to the model's extent, calibration matrices relative to each value, the texture's
// channels in levels.
struct Tolerances {
    double position = 1e-9;
    double calibration = 1e-9;
    int texel = 0;
};

class Differences
{
public:
    template <class... Args> void add(const char* format, Args... args)
    {
        char line[400];
        std::snprintf(line, sizeof line, format, args...);
        text_ += line;
        text_ += '\n';
        ++count_;
    }
    bool empty() const { return count_ == 0; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
    int count_ = 0;
};

inline double maxDistance(const VykVec3* a, const VykVec3* b, int n, int* where)
{
    double worst = 0;
    for (int i = 0; i < n; ++i) {
        const double d = std::max(
            { std::fabs(a[i].x - b[i].x), std::fabs(a[i].y - b[i].y), std::fabs(a[i].z - b[i].z) });
        if (d > worst) {
            worst = d;
            *where = i;
        }
    }
    return worst;
}

inline void compareMesh(
    const char* what, const V3dMesh* a, const V3dMesh* b, double tolerance, Differences& out)
{
    if (!a || !b) {
        if (a || b)
            out.add("%s: present in %s only", what, a ? "the edited document" : "the clean document");
        return;
    }
    if (a->vertex_count != b->vertex_count || a->triangle_count != b->triangle_count
        || a->texcoord_count != b->texcoord_count) {
        out.add("%s: %d vertices, %d triangles, %d texture coordinates; clean: %d, %d, %d", what,
            a->vertex_count, a->triangle_count, a->texcoord_count, b->vertex_count, b->triangle_count,
            b->texcoord_count);
        return;
    }
    int where = 0;
    const double d = maxDistance(a->vertices, b->vertices, a->vertex_count, &where);
    if (d > tolerance)
        out.add("%s: vertex %d lies %g apart (tolerance %g)", what, where, d, tolerance);
    if (!std::equal(a->triangles, a->triangles + 3 * a->triangle_count, b->triangles))
        out.add("%s: the triangles differ", what);
    for (int i = 0; i < a->texcoord_count; ++i) {
        if (std::fabs(a->texcoords[i].x - b->texcoords[i].x) > 1e-9
            || std::fabs(a->texcoords[i].y - b->texcoords[i].y) > 1e-9) {
            out.add("%s: texture coordinate %d differs", what, i);
            break;
        }
    }
}

inline void compareCalibrations(VDocument& a, VDocument& b, double tolerance, Differences& out)
{
    if (a.imageList()->count() != b.imageList()->count()) {
        out.add("images: %d, clean %d", a.imageList()->count(), b.imageList()->count());
        return;
    }
    for (int i = 0; i < a.imageList()->count(); ++i) {
        VLocked ca(a.imageList()->at(i)->calib());
        VLocked cb(b.imageList()->at(i)->calib());
        const VykCalib* ra = ca->camera();
        const VykCalib* rb = cb->camera();
        if (!ra || !rb) {
            if (ra || rb)
                out.add(
                    "calibration of image %d: a record in the %s document only", i, ra ? "edited" : "clean");
            continue;
        }
        if (ra->calibrated != rb->calibrated) {
            out.add("calibration of image %d: calibrated %d, clean %d", i, ra->calibrated, rb->calibrated);
            continue;
        }
        double worst = 0;
        for (int k = 0; k < 16; ++k) {
            worst = std::max(worst,
                std::fabs(ra->intrinsic.m[k] - rb->intrinsic.m[k]) / (1 + std::fabs(rb->intrinsic.m[k])));
            worst
                = std::max(worst, std::fabs(ra->pose.m[k] - rb->pose.m[k]) / (1 + std::fabs(rb->pose.m[k])));
        }
        if (worst > tolerance)
            out.add("calibration of image %d: matrices %g apart (tolerance %g)", i, worst, tolerance);
    }
}

inline void compareTexture(const VykImage* a, const VykImage* b, int tolerance, Differences& out)
{
    if (!a || !b) {
        if (a || b)
            out.add("texture: present in the %s document only", a ? "edited" : "clean");
        return;
    }
    if (a->width != b->width || a->height != b->height || a->format != b->format) {
        out.add("texture: %dx%d, clean %dx%d", a->width, a->height, b->width, b->height);
        return;
    }
    int worst = 0, over = 0;
    const size_t n = size_t(a->width) * a->height * 4;
    for (size_t k = 0; k < n; ++k) {
        const int d = std::abs(int(a->pixels[k]) - int(b->pixels[k]));
        worst = std::max(worst, d);
        over += d > tolerance;
    }
    if (over)
        out.add("texture: %d channels differ by more than %d, at most by %d", over, tolerance, worst);
}

inline void compareAtlas(const V3dChartList* a, const V3dChartList* b, Differences& out)
{
    if (!a || !b) {
        if (a || b)
            out.add("atlas: present in the %s document only", a ? "edited" : "clean");
        return;
    }
    if (a->count != b->count) {
        out.add("atlas: %d charts, clean %d", a->count, b->count);
        return;
    }
    for (int i = 0; i < a->count; ++i) {
        const V3dChart* x = a->charts[i];
        const V3dChart* y = b->charts[i];
        if (x->vertex_count != y->vertex_count || x->triangle_count != y->triangle_count
            || !std::equal(x->ids, x->ids + x->vertex_count, y->ids)) {
            out.add("atlas: chart %d differs", i);
            return;
        }
        for (int k = 0; k < x->vertex_count; ++k) {
            if (std::fabs(x->positions[k].x - y->positions[k].x) > 1e-9
                || std::fabs(x->positions[k].y - y->positions[k].y) > 1e-9) {
                out.add("atlas: chart %d vertex %d placed elsewhere", i, k);
                return;
            }
        }
    }
}

// The results of doc against those of its clean copy; the scene boxes are told for a model that
// differs.
inline Differences compare(VDocument& doc, VDocument& clean, const Tolerances& t)
{
    Differences out;
    const int ta = doc.workerThread()->target(), tb = clean.workerThread()->target();
    compareCalibrations(doc, clean, t.calibration, out);
    {
        // The scene box is derived from the cameras and groups, and the voxel step reads it: made by
        // the same code from the same data, it is the same to the last bit (the mesh's collapse
        // order turns on the last bits of the vertices carved in it).
        const VykVec3 ca = doc.scene()->center(), cb = clean.scene()->center();
        const VykVec3 sa = doc.scene()->size(), sb = clean.scene()->size();
        const double a[6] = { ca.x, ca.y, ca.z, sa.x, sa.y, sa.z },
                     b[6] = { cb.x, cb.y, cb.z, sb.x, sb.y, sb.z };
        for (int k = 0; k < 6; ++k) {
            if (a[k] != b[k]) {
                out.add(
                    "scene box: centre %.17g %.17g %.17g size %.17g %.17g %.17g, clean %.17g %.17g %.17g, "
                    "%.17g %.17g %.17g",
                    a[0], a[1], a[2], a[3], a[4], a[5], b[0], b[1], b[2], b[3], b[4], b[5]);
                break;
            }
        }
    }
    const results_test::Voxels va = results_test::voxelsOf(doc), vb = results_test::voxelsOf(clean);
    if (!(va == vb)) {
        const VykVec3 ca = doc.scene()->center(), cb = clean.scene()->center();
        const VykVec3 sa = doc.scene()->size(), sb = clean.scene()->size();
        out.add("voxel model: %s %dx%dx%d, clean %s %dx%dx%d; scene box centre %g %g %g size %g %g %g, clean "
                "%g %g %g, %g %g %g",
            doc.hasVoxel() ? "present" : "none", va.nx, va.ny, va.nz, clean.hasVoxel() ? "present" : "none",
            vb.nx, vb.ny, vb.nz, ca.x, ca.y, ca.z, sa.x, sa.y, sa.z, cb.x, cb.y, cb.z, sb.x, sb.y, sb.z);
    }
    {
        // Voxels alike may stand elsewhere: the grid follows the scene box, to the last bit.
        const auto ma = doc.voxelManager()->voxel();
        const auto mb = clean.voxelManager()->voxel();
        const V3dVolume* a = ma ? ma->volume() : nullptr;
        const V3dVolume* b = mb ? mb->volume() : nullptr;
        if (a && b) {
            const double pa[6] = { a->centre.x, a->centre.y, a->centre.z, a->voxel_size.x, a->voxel_size.y,
                a->voxel_size.z };
            const double pb[6] = { b->centre.x, b->centre.y, b->centre.z, b->voxel_size.x, b->voxel_size.y,
                b->voxel_size.z };
            for (int k = 0; k < 6; ++k) {
                if (pa[k] != pb[k]) {
                    const VykVec3 ca = doc.scene()->center(), cb = clean.scene()->center();
                    const VykVec3 sa = doc.scene()->size(), sb = clean.scene()->size();
                    out.add(
                        "voxel model: centre %g %g %g voxel %g %g %g, clean %g %g %g, %g %g %g; scene box "
                        "centre %g %g %g size %g %g %g, clean %g %g %g, %g %g %g",
                        pa[0], pa[1], pa[2], pa[3], pa[4], pa[5], pb[0], pb[1], pb[2], pb[3], pb[4], pb[5],
                        ca.x, ca.y, ca.z, sa.x, sa.y, sa.z, cb.x, cb.y, cb.z, sb.x, sb.y, sb.z);
                    break;
                }
            }
        }
    }
    VLocked ha(doc.lockMesh());
    VLocked hb(clean.lockMesh());
    double extent = 1;
    if (const V3dMesh* m = hb->progMesh()) {
        for (int i = 0; i < m->vertex_count; ++i)
            extent = std::max({ extent, std::fabs(m->vertices[i].x), std::fabs(m->vertices[i].y),
                std::fabs(m->vertices[i].z) });
    }
    compareMesh("mesh", ha->progMesh(), hb->progMesh(), t.position * extent, out);
    const V3dVertexMap* ma = ha->progMap();
    const V3dVertexMap* mb = hb->progMap();
    if (bool(ma) != bool(mb))
        out.add("progressive map: present in the %s document only", ma ? "edited" : "clean");
    else if (ma && (ma->count != mb->count || !std::equal(ma->map, ma->map + ma->count, mb->map)))
        out.add("progressive map: the collapse order differs (%d, clean %d entries)", ma->count, mb->count);
    compareMesh("texture mesh", ha->texMesh(), hb->texMesh(), t.position * extent, out);
    compareAtlas(ha->atlas(), hb->atlas(), out);
    compareTexture(ha->texture(), hb->texture(), t.texel, out);
    if (ha->vertices() != hb->vertices())
        out.add("vertex count %d, clean %d", ha->vertices(), hb->vertices());
    if (!out.empty()) {
        out.add("(worker targets: edited %d, clean %d)", ta, tb);
        // Whether the edited document's results hold records of today's data, and whether its mesh
        // is the clean one's in another order.
        const VProcessingSettings& s = doc.settings();
        if (doc.hasVoxel() && results_test::modelStamp(doc).inputs != vdoc_step_inputs(&doc, s, 4))
            out.add("(the model's record is not of today's data)");
        for (int step = 5; step <= kLastPipelineStep; ++step) {
            const VResultStamp stamp = ha->stamp(step);
            ha.unlock();
            if (stamp.version && stamp.inputs != vdoc_step_inputs(&doc, s, step))
                out.add("(the record of step %d is not of today's data)", step);
            ha = VLocked(doc.lockMesh());
        }
        const V3dMesh* a = ha->progMesh();
        const V3dMesh* b = hb->progMesh();
        if (a && b && a->vertex_count == b->vertex_count) {
            const auto sorted = [](const V3dMesh* m) {
                std::vector<std::array<double, 3>> v;
                for (int i = 0; i < m->vertex_count; ++i)
                    v.push_back({ m->vertices[i].x, m->vertices[i].y, m->vertices[i].z });
                std::sort(v.begin(), v.end());
                return v;
            };
            out.add("(the meshes' vertices %s)",
                sorted(a) == sorted(b) ? "are the same in another order" : "differ");
        }
    }
    return out;
}

// ---- A whole sequence ----------------------------------------------------------------------------

struct Outcome {
    bool settled = true;
    std::string log;
    std::string differences;
    int edits = 0;
    bool texture = false;
    // The choices made, one byte each (Choices::made).
    std::string choices;
    // Photographs the calibrate step calibrated, at the end.
    int calibrated = 0;
    KindCounts kindsDrawn {};
    KindCounts kindsMade {};
};

// Makes the project, makes `edits` edits drawn from the choices (fewer when a fuzz input runs
// out), lets the pipeline settle in the 3-D step, and compares with a clean copy.
inline Outcome run(Choices& choices, int edits, const QString& scratch, const Tolerances& tolerances = {},
    bool settleFirst = true)
{
    Outcome outcome;
    auto doc = makeDocument();
    doc->setStep(3);
    // The edits begin on the whole road's results.
    if (settleFirst && !settle(*doc)) {
        outcome.settled = false;
        outcome.differences = "the project did not settle\n";
        return outcome;
    }
    Editor editor(*doc, choices, scratch);
    for (int k = 0; k < edits && !choices.used(); ++k)
        editor.step();
    outcome.edits = editor.count();
    outcome.kindsDrawn = editor.kindsDrawn();
    outcome.kindsMade = editor.kindsMade();
    doc->setStep(3);
    doc->workerThread()->setTarget(kLastPipelineStep);
    outcome.log = editor.log();
    outcome.choices = choices.made();
    if (!settle(*doc)) {
        outcome.settled = false;
        outcome.differences = "the edited document did not settle\n";
        return outcome;
    }
    auto clean = cleanCopy(*doc);
    clean->setStep(3);
    if (!settle(*clean)) {
        outcome.settled = false;
        outcome.differences = "the clean document did not settle\n";
        return outcome;
    }
    outcome.texture = doc->hasTexture();
    for (int i = 0; i < doc->imageList()->count(); ++i) {
        Vyk3dApp::IImage* image = doc->imageList()->at(i);
        outcome.calibrated += !image->calibFixed() && image->isCalibrated();
    }
    outcome.differences = compare(*doc, *clean, tolerances).text();
    return outcome;
}

} // namespace edit_sequences
