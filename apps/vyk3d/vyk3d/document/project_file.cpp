// The project file: the top container 0x80443356 with the document's leaves and the records of
// the settings, the pattern, the groups, the images, the voxel model and the meshes, little endian.
#include "document.h"

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "component_ids.h"
#include "image.h"
#include "image_group.h"
#include "image_list.h"
#include "image_load_queue.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "mesh_holder.h"
#include "patterns.h"
#include "processing_settings.h"
#include "scene.h"
#include "voxel.h"
#include "voxel_commands.h"
#include "voxel_manager.h"
#include "worker_thread.h"

#include "component/lock.h"
#include "component/name.h"
#include "component/registry.h"
#include "component/transform.h"
#include "libvqt/vqtcore/file_stream.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/chunk.h"
#include "libvyk/mat4.h"
#include "libvyk/mem_heap.h"
#include "libvyk/progress.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kTagProject = 0x80443356u;
constexpr uint32_t kTagStep = 0x1002u;
constexpr uint32_t kTagZoom = 0x1003u;
constexpr uint32_t kTagCurrent = 0x1004u;
constexpr uint32_t kTagSettings = 0x80001100u;
constexpr uint32_t kTagPattern = 0x80001200u;
constexpr uint32_t kTagCalibrateAll = 0x80001500u;
constexpr uint32_t kTagVoxel = 0x80003000u;
constexpr uint32_t kTagMeshes = 0x80004002u;
constexpr uint32_t kLeafSize = 12;
// How long a save waiting for photographs still loading waits for the next result before it
// reports again: the window runs its events (its progress dialog's Cancel among them) from the
// report, and a photograph that is slow to read moves nothing that would report.
constexpr int kLoadWaitTurnMs = 25;

bool cancelled(VykProgress* progress)
{
    return progress && vyk_progress_is_cancelled(progress);
}

// A group as the reader found it in its record, before the scene had a say.
struct ReadGroup {
    Vyk3dApp::IImageGroup* group;
    VykMat4 matrix;
    bool registered;
};

VykMat4 matrixOf(Vyk3dApp::IImageGroup* group)
{
    VykMat4 matrix;
    vyk_mat4_identity(&matrix);
    if (auto* transform = dynamic_cast<Vcom::ITransform*>(group))
        transform->getMatrix(&matrix);
    return matrix;
}

bool isIdentity(const VykMat4& matrix)
{
    VykMat4 identity;
    vyk_mat4_identity(&identity);
    for (int i = 0; i < 16; ++i) {
        if (matrix.m[i] != identity.m[i])
            return false;
    }
    return true;
}

// The file keeps each group's matrix and registered flag but not which group was active. The
// active group is the world frame: registered, with the identity matrix. The first such group
// is taken (any of them gives the same set-up); without one the last group read, as before.
Vyk3dApp::IImageGroup* activeOf(const std::vector<ReadGroup>& read)
{
    for (const ReadGroup& entry : read) {
        if (entry.registered && isIdentity(entry.matrix))
            return entry.group;
    }
    return read.empty() ? nullptr : read.back().group;
}

} // namespace

bool VDocument::save(const QString& fileName)
{
    // One operation up to the modified mark: no input of the user's runs before the file and
    // the mark agree.
    VForegroundOperation operation(this);
    bool ok = false;
    // Photographs still loading are part of the project: they join it before it is written. A
    // cancel while they load writes nothing and leaves them loading; the load's own cancel ends
    // the wait with the photographs that arrived.
    if (awaitLoadingImages()) {
        // No result made from other data than today's reaches the file, where it would pass for
        // one made from what the file holds.
        checkResults();
        // Saving only reads: the running step goes on, and its results wait until the file is
        // written.
        VReadBracket reading(this);
        if (VykStream* stream = Vqt::openReplaceStream(fileName)) {
            VykProgress* tracker = progress();
            vyk_progress_push(tracker, 0, 1);
            const QString text
                = QCoreApplication::translate("VDocument", "Saving project %1", "ACN_Save:Progress_MSG")
                      .arg(fileName);
            vyk_progress_set_text(tracker, text.toUtf8().constData());
            ok = writeProject(stream, tracker);
            vyk_progress_pop(tracker);
            // The temporary file replaces the target only when the whole project reached it; a
            // write that stopped early (cancelled, a record that failed) discards it.
            if (ok)
                ok = Vqt::commitStream(stream);
            else
                Vqt::closeStream(stream);
        }
    }
    // changed() marks the document modified; only a save that reached the file clears the mark,
    // and only when the file holds the whole project: photographs that could not be waited for
    // (a save inside another command's read bracket) keep it.
    emit changed();
    if (ok && !isLoadingImages())
        setModified(false);
    return ok;
}

bool VDocument::awaitLoadingImages()
{
    if (!isLoadingImages())
        return true;
    // The photographs arrive only while their results are applied (the worker starts no pass
    // while any wait) and while no bracket of the project holds the load step back. A save inside
    // a read bracket or such a change bracket cannot wait: it writes what the document has.
    if (isReading() || (changeBits() & vStepInputMask(kFirstPipelineStep)) != 0)
        return true;
    // Queued files are taken only while the pipeline's target reaches the load step: a step that
    // failed after they were queued (target -1) leaves them waiting. A cancel drops them instead.
    if (workerThread()->target() < kFirstPipelineStep)
        workerThread()->setTarget(kFirstPipelineStep);
    emit progressMsg(QCoreApplication::translate(
        "VDocument", "Waiting for the photographs still loading", "ACN_Save:Waiting_MSG"));
    for (;;) {
        processResults();
        if (progressCancelled())
            return false;
        if (!isLoadingImages())
            return true;
        double arrived = 0;
        {
            // The share of the batch handed on to the document: a file taken is not loaded yet.
            VLocked queue(lockLoadQueue());
            const int total = queue->total();
            arrived = total > 0 ? double(queue->done() - queue->inFlight()) / total : 0;
        }
        emit progressPercent(arrived);
        waitForResults(kLoadWaitTurnMs);
    }
}

bool VDocument::writeProject(VykStream* stream, VykProgress* progress)
{
    vyk_stream_set_byte_order(stream, 1); // little endian
    VykChunk top{};
    if (!vyk_chunk_begin(&top, kTagProject, stream))
        return false;
    if (!vyk_chunk_write_s32(kTagStep, step(), stream) || !vyk_chunk_write_float(kTagZoom, zoom(), stream))
        return false;
    if (!settings().write(stream, progress) || !patterns()->save(stream, progress)
        || !scene()->saveGroups(stream, progress))
        return false;
    VImageList* list = imageList();
    if (!vyk_chunk_write_s32(kTagCurrent, list->currentIndex(), stream))
        return false;

    bool ok = true;
    vyk_progress_push(progress, 0, 0.8);
    const int n = list->count();
    for (int i = 0; i < n && ok; ++i) {
        if (cancelled(progress)) {
            ok = false;
            break;
        }
        vyk_progress_set(progress, double(i) / n);
        vyk_progress_push(progress, double(i) / n, double(i + 1) / n);
        ok = list->at(i)->write(stream, progress);
        vyk_progress_pop(progress);
    }
    vyk_progress_pop(progress);
    if (!ok)
        return false;

    // A model or mesh that did not reach the file fails the save: the file would lose it.
    vyk_progress_push(progress, 0.8, 0.9);
    // voxel() hands out a reference.
    if (const auto voxel = voxelManager()->voxel())
        ok = voxel->save(stream, progress);
    vyk_progress_pop(progress);
    if (!ok)
        return false;

    vyk_progress_push(progress, 0.9, 1.0);
    ok = VLocked(lockMesh())->save(stream, progress);
    vyk_progress_pop(progress);
    // A save cancelled after its images still ends without a file.
    return ok && !cancelled(progress) && vyk_chunk_end(&top, stream) && !vyk_stream_error(stream);
}

// A project file read whole, not yet applied: its records in file order, each holding what its
// reader made. The references still held are released with it.
struct VDocument::PendingProject {
    struct Record {
        uint32_t tag = 0;
        int current = 0; // kTagCurrent
        VProcessingSettings settings; // kTagSettings
        VPattern pattern; // kTagPattern
        Vcom::Ref<Vyk3dApp::IImageGroup> group; // VCHUNK_GROUP
        Vcom::Ref<Vyk3dApp::IImage> image; // VCHUNK_IMAGE
        Vcom::Ref<VVoxel> voxel; // kTagVoxel
        Vcom::Ref<VMesh> mesh; // kTagMeshes
    };

    PendingProject() = default;
    PendingProject(const PendingProject&) = delete;
    PendingProject& operator=(const PendingProject&) = delete;

    QString defaultGroupName;
    std::vector<Record> records;
};

bool VDocument::readProjectFile(const QString& fileName, PendingProject* pending, VProjectLoadResult* result)
{
    VykStream* stream = Vqt::openStream(fileName, 0);
    if (!stream) {
        result->outcome = VProjectLoadResult::Unreadable;
        return false;
    }
    const QString base = QFileInfo(fileName).fileName();
    pending->defaultGroupName = base.left(base.indexOf(QLatin1Char('.')));
    VykProgress* tracker = progress();
    vyk_progress_push(tracker, 0, 1);
    const bool ok = readProject(stream, tracker, pending, result);
    vyk_progress_pop(tracker);
    Vqt::closeStream(stream);
    return ok;
}

bool VDocument::load(const QString& fileName, VProjectLoadResult* result)
{
    return loadProjectFile(fileName, result, false);
}

bool VDocument::open(const QString& fileName, VProjectLoadResult* result)
{
    const bool ok = loadProjectFile(fileName, result, true);
    // What reading the file took is free now (the whole project read when the file did not
    // load); clear() gave the old contents' memory back already.
    vyk_mem_trim();
    return ok;
}

bool VDocument::loadProjectFile(const QString& fileName, VProjectLoadResult* result, bool replace)
{
    VProjectLoadResult local;
    VProjectLoadResult* why = result ? result : &local;
    *why = VProjectLoadResult();
    VForegroundOperation operation(this);
    // Declared before the brackets: what is left of the file goes after they end.
    PendingProject pending;
    bool ok = false;
    {
        // The progress processes events: results of the pipeline wait until the project is in.
        VReadBracket reading(this);
        ok = readProjectFile(fileName, &pending, why);
        // A file that did not read whole leaves the document as it was, modified flag included,
        // and the pipeline too: the running step goes on and the results on their way stay.
        if (ok) {
            VChangeBracket change(this, replace ? VChangeAll | VChangeProject : VChangeAll);
            if (replace)
                clear();
            applyProject(&pending);
            emit meshChanged();
            emit changed();
            setModified(false);
        }
    }
    // The change ended inside the read, whose end leaves its check to the event loop: the caller
    // would meet results of other data (of another project, or carved without the ground plane
    // the project got) until then.
    if (ok)
        checkResults();
    return ok;
}

bool VDocument::readProject(
    VykStream* stream, VykProgress* progress, PendingProject* pending, VProjectLoadResult* result)
{
    vyk_stream_set_byte_order(stream, 1); // little endian
    const int64_t start = vyk_stream_tell(stream);
    VykChunk top{};
    if (!vyk_chunk_read_header(&top, stream) || top.tag != kTagProject) {
        result->outcome = top.tag == kTagProject ? VProjectLoadResult::Damaged : VProjectLoadResult::NotProject;
        result->record = 1;
        result->offset = start + 8;
        return false;
    }
    // A file cut short still shows its records up to the cut: the one that runs past the end of
    // the file is the damaged one.
    bool cut = false;
    if (vyk_stream_seek(stream, 0, 2)) {
        const int64_t fileEnd = vyk_stream_tell(stream);
        if (fileEnd >= 0 && fileEnd < top.end) {
            top.end = fileEnd;
            cut = true;
        }
    }
    if (!vyk_stream_seek(stream, top.cursor, 0)) {
        result->outcome = VProjectLoadResult::Unreadable;
        return false;
    }
    const double length = double(std::max<int64_t>(top.end - start, 1));
    int records = 0;
    const auto fail = [&](int record, int64_t offset) {
        result->outcome = cancelled(progress) ? VProjectLoadResult::Cancelled : VProjectLoadResult::Damaged;
        result->record = record;
        result->offset = offset;
        return false;
    };

    while (vyk_chunk_next(&top, stream)) {
        ++records;
        const int64_t at = top.cursor - top.size;
        if (cancelled(progress))
            return fail(records, at);
        PendingProject::Record record;
        record.tag = top.tag;
        bool ok = true;
        switch (top.tag) {
        case kTagStep:
        case kTagZoom:
            // A loaded project starts in the user's work step and zoom.
            ok = top.size == kLeafSize;
            break;
        case kTagCurrent:
            ok = top.size == kLeafSize;
            if (ok)
                record.current = vyk_stream_read_s32(stream);
            break;
        case kTagSettings: {
            // Leaves absent from the record keep the values the project has when it is applied.
            record.settings = settings();
            for (auto it = pending->records.rbegin(); it != pending->records.rend(); ++it) {
                if (it->tag == kTagSettings) {
                    record.settings = it->settings;
                    break;
                }
            }
            ok = record.settings.read(stream, progress);
            break;
        }
        case kTagPattern:
            ok = VPatterns::read(stream, progress, &record.pattern);
            break;
        case VCHUNK_GROUP:
            record.group = Vcom::create<Vyk3dApp::IImageGroup>(
                CLSID_VImageGroup, Vyk3dApp::IID_IImageGroup, __FILE__, __LINE__);
            ok = record.group && record.group->load(stream, progress);
            break;
        case kTagCalibrateAll:
            // The calibrate-all job keeps nothing in the file; the chunk is skipped.
            break;
        case VCHUNK_IMAGE:
            record.image
                = Vcom::create<Vyk3dApp::IImage>(CLSID_VImage, Vyk3dApp::IID_IImage, __FILE__, __LINE__);
            ok = record.image && record.image->read(stream, progress);
            break;
        case kTagVoxel: {
            record.voxel = Vcom::Ref<VVoxel>::adopt(new VVoxel);
            char name[40];
            std::snprintf(
                name, sizeof name, "voxel %" PRIxPTR, reinterpret_cast<uintptr_t>(record.voxel.get()));
            record.voxel->setName(Vfc::String(name));
            record.voxel->setScene(static_cast<Vyk3dApp::IScene*>(scene()));
            ok = record.voxel->load(stream, progress);
            break;
        }
        case kTagMeshes:
            record.mesh = Vcom::Ref<VMesh>::adopt(new VMesh);
            ok = record.mesh->load(stream, progress);
            break;
        default:
            // Records of other tags are read past.
            record.tag = 0;
            break;
        }
        // Kept before the check, so that what the record's reader made is released with the rest.
        if (record.tag != 0 && record.tag != kTagStep && record.tag != kTagZoom && record.tag != kTagCalibrateAll)
            pending->records.push_back(std::move(record));
        if (!ok || vyk_stream_error(stream))
            return fail(records, at);
        vyk_progress_set(progress, double(vyk_stream_tell(stream) - start) / length);
    }
    // A child that did not fit its container leaves the cursor short of the end; a file cut at a
    // record's end is missing the records after it.
    if (top.cursor != top.end || cut)
        return fail(records + 1, top.cursor);
    if (!vyk_chunk_skip(&top, stream))
        return fail(records + 1, top.cursor);
    return true;
}

void VDocument::applyProject(PendingProject* pending)
{
    scene()->setDefaultGroupName(pending->defaultGroupName);
    const int before = imageList()->count();
    int current = 0;
    std::vector<ReadGroup> groups;

    // The active group is chosen once its records have all been read, before the images: a
    // change of the active group clears the voxel model and the meshes.
    bool activeSettled = false;
    auto settleActive = [&] {
        if (activeSettled || groups.empty())
            return;
        activeSettled = true;
        if (Vyk3dApp::IImageGroup* active = activeOf(groups)) {
            VqtString name(vdoc_group_name(active));
            scene()->setActiveGroup(name.handle());
        }
    };

    bool groupSeen = false;
    for (PendingProject::Record& record : pending->records) {
        if (record.tag != VCHUNK_GROUP)
            settleActive();
        switch (record.tag) {
        case kTagCurrent:
            current = record.current;
            break;
        case kTagSettings:
            // The document's own settings; they reach the worker at the end.
            const_cast<VProcessingSettings&>(settings()) = record.settings;
            break;
        case kTagPattern:
            patterns()->adopt(record.pattern);
            break;
        case VCHUNK_GROUP: {
            if (!groupSeen) {
                groupSeen = true;
                for (int i = 0; i < scene()->groupCount(); ++i) {
                    if (const auto existing = scene()->groupAt(i))
                        existing->setRegistered(false);
                }
            }
            const Vcom::Ref<Vyk3dApp::IImageGroup> held = std::move(record.group);
            Vyk3dApp::IImageGroup* group = held.get();
            // The scene registers its first group and resets the others' matrices: the file's
            // placement is put back.
            const ReadGroup entry{ group, matrixOf(group), dynamic_cast<VImageGroup*>(group)->isRegistered() };
            if (scene()->addGroup(group)) {
                if (auto* transform = dynamic_cast<Vcom::ITransform*>(group))
                    transform->setMatrix(&entry.matrix);
                group->setRegistered(entry.registered);
                groups.push_back(entry);
            }
            break;
        }
        case VCHUNK_IMAGE:
            addImage(record.image.get());
            record.image.reset();
            break;
        case kTagVoxel:
            addCommand(new VCmdAddVoxel(voxelManager(), record.voxel.get()));
            record.voxel.reset();
            break;
        case kTagMeshes:
            adoptMesh(std::move(record.mesh));
            break;
        default:
            break;
        }
    }

    settleActive();
    if (imageList()->count() == 0)
        current = -1;
    const int64_t index = int64_t(before) + current;
    imageList()->setCurrent(index >= 0 && index < imageList()->count() ? int(index) : -1);
    emit patternsChanged();
    workerThread()->setSettings(settings());

    scene()->removeEmptyGroups();
    // The results in the file were made from what the file holds: they are taken as made from the
    // data as read, unless the file joined a project that has images of its own. What changes
    // after this (the ground plane below) is checked against them once the project is in.
    settleResults(before == 0 ? Settle::Adopt : Settle::Foreign);
    // A project without images keeps no group: then there is no group to give the ground plane.
    vdoc_give_ground_plane(scene()->activeGroup());
}
