// The project file: a project saved, loaded into a cleared document and saved again is the same
// file; what loading restores and leaves alone; damaged and foreign files; saves that fail; saves
// that wait for the photographs still loading.
#include "apps/vyk3d/vyk3d/document/image_group.h"
#include "apps/vyk3d/vyk3d/document/patterns.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "apps/vyk3d/vyk3d/document/tests/held_file.h"
#include "apps/vyk3d/vyk3d/document/tests/pipeline_test_support.h"
#include "apps/vyk3d/vyk3d/document/tests/project_support.h"
#include "apps/vyk3d/vyk3d/document/worker_result.h"
#include "apps/vyk3d/vyk3d/document/worker_thread.h"
#include "libvqt/vqt/tests/support/vqt_test_support.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/array.h"
#include "libvyk/mem.h"
#include "libvyk/sysinfo.h"
#include "libvyk/vec_array.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace project_test;

QString groupName(VScene* scene, int index)
{
    return vdoc_group_name(scene->groupAt(index).get());
}

bool registered(VScene* scene, int index)
{
    return dynamic_cast<VImageGroup*>(scene->groupAt(index).get())->isRegistered();
}

class ProjectFile : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(ProjectFile, SavedLoadedAndSavedAgainIsTheSameFile)
{
    const std::vector<std::vector<QString>> setups = {
        { QStringLiteral("turntable") },
        { QStringLiteral("top"), QStringLiteral("bottom") },
    };
    for (const auto& groups : setups) {
        SCOPED_TRACE(groups.size());
        VDocument first;
        fillDocument(first, 3, groups);
        first.setStep(3);
        first.setZoom(2.5f);
        ASSERT_TRUE(first.isModified());
        ASSERT_TRUE(first.save(path("a.v3d")));
        EXPECT_FALSE(first.isModified());

        VDocument second;
        second.setStep(3);
        second.setZoom(2.5f);
        ASSERT_TRUE(second.clear());
        second.setStep(3);
        second.setZoom(2.5f);
        ASSERT_TRUE(second.load(path("a.v3d")));
        EXPECT_FALSE(second.isModified());
        ASSERT_TRUE(second.save(path("b.v3d")));
        const Bytes a = readFile(path("a.v3d"));
        ASSERT_GT(a.size(), 1000u);
        EXPECT_EQ(a, readFile(path("b.v3d")));

        // What the reader gave back, beyond the bytes.
        EXPECT_EQ(second.imageList()->count(), first.imageList()->count());
        EXPECT_EQ(second.imageList()->currentIndex(), 1);
        EXPECT_EQ(second.scene()->groupCount(), int(groups.size()));
        EXPECT_EQ(second.scene()->activeGroupName(), first.scene()->activeGroupName());
        for (int i = 0; i < second.scene()->groupCount(); ++i) {
            EXPECT_EQ(groupName(second.scene(), i), groupName(first.scene(), i));
            EXPECT_EQ(registered(second.scene(), i), registered(first.scene(), i));
        }
        EXPECT_EQ(second.settings(), first.settings());
        EXPECT_EQ(second.workerThread()->settings(), first.settings());
        EXPECT_TRUE(second.hasVoxel());
        EXPECT_TRUE(second.hasProgMesh());
        EXPECT_TRUE(second.hasTexMesh());
        EXPECT_TRUE(second.hasTexture());
        for (int i = 0; i < first.imageList()->count(); ++i) {
            Vyk3dApp::IImage* was = first.imageList()->at(i);
            Vyk3dApp::IImage* is = second.imageList()->at(i);
            EXPECT_EQ(is->groupName(), was->groupName());
            EXPECT_TRUE(is->isCalibrated());
            VykImage* mask = is->maskPlane(0);
            VykImage* wasMask = was->maskPlane(0);
            EXPECT_EQ(0, std::memcmp(mask->pixels, wasMask->pixels, size_t(mask->height) * mask->width));
            vyk_image_free(mask);
            vyk_image_free(wasMask);
        }
    }
}

TEST_F(ProjectFile, LoadingKeepsTheUsersStepAndZoomAndTheGroundPlane)
{
    VDocument first;
    fillDocument(first, 2, { QStringLiteral("turntable") });
    first.setStep(4);
    first.setZoom(3.0f);
    // Saved without its ground plane: loading gives the active group one. The worker reads the
    // groups' planes, so the plane goes inside a bracket of the groups.
    Vyk3dApp::IImageGroup* saved = first.scene()->activeGroup();
    {
        VChangeBracket change(&first, VChangeGroups);
        VPlane* plane = saved->findPlane({ 0, 0, 0 }, 0);
        ASSERT_NE(plane, nullptr);
        saved->removePlane(plane);
        delete plane;
    }
    ASSERT_EQ(dynamic_cast<VImageGroup*>(saved)->planeCount(), 0);
    ASSERT_TRUE(first.save(path("p.v3d")));

    VDocument second;
    second.setStep(1);
    second.setZoom(0.5f);
    ASSERT_TRUE(second.load(path("p.v3d")));
    EXPECT_EQ(second.step(), 1);
    EXPECT_FLOAT_EQ(second.zoom(), 0.5f);
    // The default group name comes from the file name up to its first dot.
    Vyk3dApp::IImageGroup* active = second.scene()->activeGroup();
    ASSERT_NE(active, nullptr);
    VPlane* ground = active->findPlane({ 0, 0, 0 }, 0);
    ASSERT_NE(ground, nullptr);
    VykVec3 normal;
    ground->normal(&normal);
    EXPECT_EQ(normal.z, -1.0);
    EXPECT_EQ(dynamic_cast<VImageGroup*>(active)->planeCount(), 1);
}

TEST_F(ProjectFile, LoadingBesideImagesAppendsAndShiftsTheCurrentIndex)
{
    VDocument first;
    fillDocument(first, 3, { QStringLiteral("turntable") });
    first.imageList()->setCurrent(2);
    ASSERT_TRUE(first.save(path("p.v3d")));

    VDocument second;
    fillDocument(second, 2, { QStringLiteral("other") });
    ASSERT_TRUE(second.load(path("p.v3d")));
    EXPECT_EQ(second.imageList()->count(), 5);
    EXPECT_EQ(second.imageList()->currentIndex(), 4);
    // The groups already there were unregistered once, before the first record; the loaded
    // group is the active one.
    EXPECT_EQ(second.scene()->activeGroupName(), QStringLiteral("turntable"));
    EXPECT_EQ(second.scene()->groupCount(), 2);
}

TEST_F(ProjectFile, ProjectWithoutImagesLoadsWithoutAGroup)
{
    VDocument first;
    ASSERT_TRUE(first.save(path("empty.v3d")));
    VDocument second;
    ASSERT_TRUE(second.load(path("empty.v3d")));
    EXPECT_EQ(second.imageList()->count(), 0);
    EXPECT_EQ(second.imageList()->currentIndex(), -1);
    EXPECT_EQ(second.scene()->activeGroup(), nullptr);
    EXPECT_FALSE(second.isModified());
}

// The top container's children, edited: the calibrate-all slot and an unknown tag are read past,
// another top tag is refused.
TEST_F(ProjectFile, SlotOfTheCalibrateAllJobAndUnknownTagsAreReadPast)
{
    VDocument first;
    fillDocument(first, 2, { QStringLiteral("turntable") });
    ASSERT_TRUE(first.save(path("p.v3d")));
    Bytes bytes = readFile(path("p.v3d"));

    Bytes extra = chunk(0x80001500u, chunk(0x1501u, Bytes(5, 7))) + chunk(0x1777u, Bytes(3, 1))
        + chunk(0x80007000u, chunk(0x10u, Bytes(4, 0)));
    // In front of the first child, so later children still follow.
    bytes.insert(bytes.begin() + 8, extra.begin(), extra.end());
    put32(bytes, 4, uint32_t(bytes.size()));
    writeFile(path("edited.v3d"), bytes);
    VDocument second;
    ASSERT_TRUE(second.load(path("edited.v3d")));
    EXPECT_EQ(second.imageList()->count(), 2);
    ASSERT_TRUE(second.save(path("again.v3d")));
    EXPECT_EQ(readFile(path("again.v3d")), readFile(path("p.v3d")));

    put32(bytes, 0, 0x80443357u);
    writeFile(path("foreign.v3d"), bytes);
    VDocument third;
    EXPECT_FALSE(third.load(path("foreign.v3d")));
    EXPECT_EQ(third.imageList()->count(), 0);
    EXPECT_FALSE(third.load(path("missing.v3d")));
}

TEST_F(ProjectFile, TruncatedAndBitFlippedFilesFailCleanly)
{
    VDocument first;
    fillDocument(first, 2, { QStringLiteral("turntable") }, 16, 12, 16, 8);
    ASSERT_TRUE(first.save(path("p.v3d")));
    const Bytes bytes = readFile(path("p.v3d"));
    const size_t step = std::max<size_t>(1, bytes.size() / 60);
    for (size_t cut = 0; cut < bytes.size(); cut += step) {
        writeFile(path("cut.v3d"), Bytes(bytes.begin(), bytes.begin() + long(cut)));
        VDocument doc;
        EXPECT_FALSE(doc.load(path("cut.v3d"))) << cut;
    }
    uint32_t state = 12345;
    for (int round = 0; round < 60; ++round) {
        Bytes flipped = bytes;
        state = state * 1103515245u + 12345u;
        const size_t at = (state >> 8) % flipped.size();
        flipped[at] ^= uint8_t(1u << (state & 7));
        writeFile(path("flip.v3d"), flipped);
        VDocument doc;
        doc.load(path("flip.v3d")); // either result; no crash, hang or leak
    }
}

// The children of a project file's top container, each with its header.
std::vector<Bytes> childrenOf(const Bytes& file)
{
    std::vector<Bytes> children;
    for (size_t at = 8; at + 8 <= file.size();) {
        const uint32_t size = get32(file, at + 4);
        children.emplace_back(file.begin() + long(at), file.begin() + long(at + size));
        at += size;
    }
    return children;
}

Bytes projectOf(const std::vector<Bytes>& children)
{
    Bytes payload;
    for (const Bytes& child : children)
        payload = payload + child;
    return chunk(0x80443356u, payload);
}

size_t indexOfTag(const std::vector<Bytes>& children, uint32_t tag)
{
    for (size_t i = 0; i < children.size(); ++i) {
        if (get32(children[i], 0) == tag)
            return i;
    }
    ADD_FAILURE() << std::hex << tag;
    return 0;
}

Bytes leaf32(uint32_t tag, uint32_t value, uint32_t size = 12)
{
    Bytes out = chunk(tag, Bytes(size - 8, 0));
    put32(out, 8, value);
    return out;
}

Bytes floatLeaf(uint32_t tag, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return leaf32(tag, bits);
}

// What a test can see of a document: enough to tell that a failed load changed nothing.
struct Snapshot {
    std::vector<Vyk3dApp::IImage*> images;
    int current = 0;
    int groups = 0;
    QString active;
    VProcessingSettings settings;
    VProcessingSettings workerSettings;
    int patterns = 0;
    int pattern = 0;
    int commands = 0;
    bool modified = false;
    bool voxel = false;
    bool progMesh = false;
    bool texture = false;
    int step = 0;

    explicit Snapshot(VDocument& doc)
    {
        for (int i = 0; i < doc.imageList()->count(); ++i)
            images.push_back(doc.imageList()->at(i));
        current = doc.imageList()->currentIndex();
        groups = doc.scene()->groupCount();
        active = doc.scene()->activeGroupName();
        settings = doc.settings();
        workerSettings = doc.workerThread()->settings();
        patterns = doc.patterns()->count();
        pattern = doc.patterns()->current();
        commands = int(doc.undoStack()->undoCommands().size());
        modified = doc.isModified();
        voxel = doc.hasVoxel();
        progMesh = doc.hasProgMesh();
        texture = doc.hasTexture();
        step = doc.step();
    }
    bool operator==(const Snapshot&) const = default;
};

// Records that cannot be read fail the load, the settings and the pattern as much as the images;
// the file is read whole before anything of it is applied, so a document holding a project keeps
// it as it was, whether the damaged file was to replace or to join it.
TEST_F(ProjectFile, DamagedRecordsFailTheLoadAndChangeNothing)
{
    VDocument first;
    fillDocument(first, 2, { QStringLiteral("turntable") }, 16, 12, 16, 8);
    ASSERT_TRUE(first.save(path("p.v3d")));
    const std::vector<Bytes> good = childrenOf(readFile(path("p.v3d")));
    ASSERT_EQ(projectOf(good), readFile(path("p.v3d")));

    VProcessingSettings other = first.settings();
    other.textureWidth = 1024;
    other.smoothingIterations = 7;
    const struct {
        const char* what;
        uint32_t tag; // the record replaced
        Bytes record;
    } cases[] = {
        { "settings leaf of the wrong size", 0x80001100u,
            chunk(0x80001100u, leaf32(0x1102, 7) + leaf32(0x1109, 64, 16)) },
        { "settings leaf running past its record", 0x80001100u,
            chunk(
                0x80001100u,
                leaf32(0x1109, 1024) +
                    [] {
                        Bytes leaf = leaf32(0x1102, 7);
                        put32(leaf, 4, 40);
                        return leaf;
                    }()) },
        { "settings of texture width 0 and then a damaged leaf", 0x80001100u,
            chunk(0x80001100u, leaf32(0x1109, 0) + leaf32(0x1110, 1u << 31) + leaf32(0x1104, 0)) },
        { "pattern of a negative width", 0x80001200u,
            chunk(0x80001200u, floatLeaf(0x1202, -3.0f) + floatLeaf(0x1203, 19.0f)) },
        { "pattern width of the wrong size", 0x80001200u, chunk(0x80001200u, leaf32(0x1202, 0, 16)) },
        { "work step of the wrong size", 0x1002u, leaf32(0x1002, 1, 16) },
        { "image of garbage", VCHUNK_IMAGE, chunk(VCHUNK_IMAGE, Bytes(40, 0xab)) },
        { "voxel model of garbage", 0x80003000u, chunk(0x80003000u, Bytes(24, 0x5c)) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Bytes> children = good;
        // The image case damages the second image, after the first one read well.
        size_t at = indexOfTag(children, c.tag);
        if (c.tag == VCHUNK_IMAGE)
            ++at;
        int64_t offset = 8;
        for (size_t i = 0; i < at; ++i)
            offset += int64_t(children[i].size());
        children[at] = c.record;
        writeFile(path("damaged.v3d"), projectOf(children));

        VDocument doc;
        ASSERT_TRUE(doc.open(path("p.v3d")));
        doc.setStep(2);
        doc.setSettings(other);
        ASSERT_TRUE(doc.isModified());
        const Snapshot before(doc);
        QSignalSpy changes(&doc, &VDocument::changed);

        VProjectLoadResult result;
        EXPECT_FALSE(doc.open(path("damaged.v3d"), &result));
        EXPECT_EQ(result.outcome, VProjectLoadResult::Damaged);
        EXPECT_EQ(result.record, int(at) + 1);
        EXPECT_EQ(result.offset, offset);
        EXPECT_TRUE(Snapshot(doc) == before);
        EXPECT_EQ(doc.imageList()->at(0)->width(), 16);

        EXPECT_FALSE(doc.load(path("damaged.v3d"), &result));
        EXPECT_EQ(result.outcome, VProjectLoadResult::Damaged);
        EXPECT_TRUE(Snapshot(doc) == before);
        EXPECT_EQ(changes.count(), 0);
    }

    // Out-of-range values in a record that reads are taken inside their ranges.
    std::vector<Bytes> children = good;
    children[indexOfTag(children, 0x80001100u)]
        = chunk(0x80001100u, leaf32(0x1109, 0) + leaf32(0x1110, 1u << 31) + leaf32(0x1113, 0));
    writeFile(path("wide.v3d"), projectOf(children));
    VDocument doc;
    ASSERT_TRUE(doc.open(path("wide.v3d")));
    EXPECT_EQ(doc.workerThread()->settings().textureWidth, 1);
    EXPECT_EQ(doc.workerThread()->settings().textureHeight, 1);
    EXPECT_EQ(doc.workerThread()->settings().voxelResolution, VProcessingSettings::kMinVoxelResolution);
    EXPECT_EQ(doc.imageList()->count(), 2);
}

// Files that are no project, or only part of one, or no file at all, fail with their reason.
TEST_F(ProjectFile, TheResultTellsWhyAFileDidNotLoad)
{
    VDocument first;
    fillDocument(first, 2, { QStringLiteral("turntable") }, 16, 12, 16, 8);
    ASSERT_TRUE(first.save(path("p.v3d")));
    const Bytes bytes = readFile(path("p.v3d"));
    const std::vector<Bytes> children = childrenOf(bytes);
    // The record that the middle of the file falls into.
    const size_t half = bytes.size() / 2;
    int cutRecord = 0;
    int64_t cutOffset = 8;
    for (const Bytes& child : children) {
        ++cutRecord;
        if (cutOffset + int64_t(child.size()) > int64_t(half))
            break;
        cutOffset += int64_t(child.size());
    }
    Bytes noise(3000);
    uint32_t state = 99;
    for (uint8_t& b : noise) {
        state = state * 1103515245u + 12345u;
        b = uint8_t(state >> 16);
    }
    const struct {
        const char* name;
        Bytes content;
        bool write;
        VProjectLoadResult::Outcome outcome;
        int record;
        int64_t offset;
    } cases[] = {
        { "empty.v3d", {}, true, VProjectLoadResult::NotProject, 0, 0 },
        { "noise.v3d", noise, true, VProjectLoadResult::NotProject, 0, 0 },
        { "half.v3d", Bytes(bytes.begin(), bytes.begin() + long(half)), true, VProjectLoadResult::Damaged,
            cutRecord, cutOffset },
        // Cut just behind a whole record: the records after it are missing.
        { "whole records.v3d", Bytes(bytes.begin(), bytes.begin() + long(8 + children[0].size())), true,
            VProjectLoadResult::Damaged, 2, int64_t(8 + children[0].size()) },
        { "missing.v3d", {}, false, VProjectLoadResult::Unreadable, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.write)
            writeFile(path(c.name), c.content);
        VDocument doc;
        VProjectLoadResult result;
        EXPECT_FALSE(doc.open(path(c.name), &result));
        EXPECT_EQ(result.outcome, c.outcome);
        if (c.outcome == VProjectLoadResult::Damaged) {
            EXPECT_EQ(result.record, c.record);
            EXPECT_EQ(result.offset, c.offset);
        }
        EXPECT_EQ(doc.imageList()->count(), 0);
    }
    VDocument doc;
    VProjectLoadResult result;
    EXPECT_TRUE(doc.open(path("p.v3d"), &result));
    EXPECT_EQ(result.outcome, VProjectLoadResult::Loaded);
}

// Cancelling through the document's progress stops a load before it changes anything and a save
// before it replaces the file.
TEST_F(ProjectFile, CancelledLoadAndSaveLeaveDocumentAndFile)
{
    VDocument first;
    fillDocument(first, 3, { QStringLiteral("turntable") }, 64, 48, 64, 8);
    ASSERT_TRUE(first.save(path("p.v3d")));
    const Bytes saved = readFile(path("p.v3d"));

    VDocument doc;
    fillDocument(doc, 1, { QStringLiteral("mine") });
    const Snapshot before(doc);
    bool cancel = true;
    QObject::connect(&doc, &VDocument::progressPercent, [&](double) {
        if (cancel)
            doc.cancelProgress();
    });
    VProjectLoadResult result;
    EXPECT_FALSE(doc.open(path("p.v3d"), &result));
    EXPECT_EQ(result.outcome, VProjectLoadResult::Cancelled);
    EXPECT_TRUE(doc.progressCancelled());
    EXPECT_TRUE(Snapshot(doc) == before);

    EXPECT_FALSE(doc.save(path("p.v3d")));
    EXPECT_TRUE(doc.progressCancelled());
    EXPECT_EQ(readFile(path("p.v3d")), saved);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("p.v3d") });
    EXPECT_TRUE(doc.isModified());

    // The next operation starts uncancelled.
    cancel = false;
    EXPECT_TRUE(doc.open(path("p.v3d"), &result));
    EXPECT_FALSE(doc.progressCancelled());
    EXPECT_EQ(doc.imageList()->count(), 3);
}

struct Counted : VWorkerResult {
    explicit Counted(int* count)
        : count(count)
    {
    }
    void apply(VDocument*) override { ++*count; }
    int* count;
};

// A result of the pipeline that arrives while a load or save processes events is applied after
// the operation, not in the middle of it.
TEST_F(ProjectFile, ResultsArrivingDuringLoadOrSaveWaitForItsEnd)
{
    VDocument first;
    fillDocument(first, 2, { QStringLiteral("turntable") }, 16, 12, 16, 8);
    ASSERT_TRUE(first.save(path("p.v3d")));

    VDocument doc;
    int applied = 0;
    int during = -1;
    QObject::connect(&doc, &VDocument::progressPercent, [&](double) {
        if (during >= 0)
            return;
        doc.postResult(new Counted(&applied));
        QEvent waiting(VResultsWaitingEventType);
        QCoreApplication::sendEvent(&doc, &waiting);
        during = applied;
    });
    for (const auto& operation : std::vector<std::function<bool()>> {
             [&] { return doc.open(path("p.v3d")); }, [&] { return doc.save(path("q.v3d")); } }) {
        during = -1;
        const int before = applied;
        ASSERT_TRUE(operation());
        EXPECT_EQ(during, before);
        EXPECT_EQ(applied, before);
        // The document asks for its results again once the operation has ended.
        QCoreApplication::sendPostedEvents(&doc);
        EXPECT_EQ(applied, before + 1);
    }
}

// A batch of n photographs of 40 x 30, p00.png on, in the folder photos; the first is a named
// pipe whose read the test holds until it writes the picture of source.png into it, so that none
// of the batch has arrived before then.
struct HeldBatch {
    HeldBatch(const QString& root, int n)
    {
        QDir(root).mkdir(QStringLiteral("photos"));
        for (int i = 0; i < n; ++i) {
            files << root + QStringLiteral("/photos/p%1.png").arg(i, 2, 10, QLatin1Char('0'));
            picture(40, 30, i).save(files.back());
        }
        const QString source = root + QStringLiteral("/source.png");
        picture(40, 30, 0).save(source);
        held = std::make_unique<pipeline_test::HeldFile>(files[0], source);
    }
    // Queues the batch and waits, without applying anything, until the first read holds.
    bool load(VDocument& doc)
    {
        return held->made() && doc.loadImages(files, QStringLiteral("turntable"))
            && pipeline_test::waitWithoutEvents([&] { return held->opened(); });
    }

    QStringList files;
    std::unique_ptr<pipeline_test::HeldFile> held;
};

QString waitingText()
{
    return QCoreApplication::translate(
        "VDocument", "Waiting for the photographs still loading", "ACN_Save:Waiting_MSG");
}

std::vector<std::string> namesOf(VDocument& doc)
{
    std::vector<std::string> names;
    for (int i = 0; i < doc.imageList()->count(); ++i)
        names.push_back(VqtString(dynamic_cast<Vcom::IName*>(doc.imageList()->at(i))->getName())
                            .toQString()
                            .toStdString());
    return names;
}

// Photographs still loading are part of the project: a save waits for them, also for one that
// cannot be read, and writes them all. Its progress says that it waits; a save with nothing
// loading does not wait.
TEST_F(ProjectFile, SaveWaitsForThePhotographsStillLoading)
{
    VDocument doc;
    HeldBatch batch(dir.path(), 12);
    const QString broken = path(QStringLiteral("photos/broken.png"));
    writeFile(broken, Bytes(200, 0x5a));
    std::vector<std::string> expected;
    for (const QString& file : batch.files)
        expected.push_back(QFileInfo(file).fileName().toStdString());
    batch.files.insert(5, broken);
    ASSERT_TRUE(batch.load(doc));
    ASSERT_TRUE(doc.isLoadingImages());
    ASSERT_EQ(doc.imageList()->count(), 0);

    QStringList texts;
    QObject::connect(&doc, &VDocument::progressMsg, [&](const QString& text) {
        texts << text;
        if (text == waitingText()) {
            EXPECT_TRUE(batch.held->release());
        }
    });
    ASSERT_TRUE(doc.save(path("p.v3d")));
    EXPECT_EQ(namesOf(doc), expected);
    EXPECT_FALSE(doc.isLoadingImages());
    EXPECT_FALSE(doc.isModified());
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts.front(), waitingText());
    EXPECT_TRUE(texts.back().startsWith(
        QCoreApplication::translate("VDocument", "Saving project %1", "ACN_Save:Progress_MSG")
            .arg(QString())));

    VDocument reopened;
    ASSERT_TRUE(reopened.open(path("p.v3d")));
    EXPECT_EQ(namesOf(reopened), expected);

    texts.clear();
    ASSERT_TRUE(doc.save(path("q.v3d")));
    EXPECT_EQ(texts.size(), 1);
    EXPECT_FALSE(texts.contains(waitingText()));
    EXPECT_EQ(readFile(path("q.v3d")), readFile(path("p.v3d")));
}

// Cancel while a save waits for photographs still loading writes nothing and keeps everything:
// the document stays modified and the photographs arrive all the same. A save inside a read
// bracket cannot apply them: it does not wait, and the document stays modified.
TEST_F(ProjectFile, CancelWhileASaveWaitsWritesNothingAndThePhotographsStillArrive)
{
    VDocument doc;
    HeldBatch batch(dir.path(), 8);
    // A change besides the photographs, which mark the project only as they arrive.
    doc.setZoom(2.0f);
    ASSERT_TRUE(batch.load(doc));
    ASSERT_TRUE(doc.isModified());

    const QMetaObject::Connection cancelling
        = QObject::connect(&doc, &VDocument::progressMsg, [&](const QString& text) {
              if (text == waitingText())
                  doc.cancelProgress();
          });
    EXPECT_FALSE(doc.save(path("p.v3d")));
    QObject::disconnect(cancelling);
    EXPECT_TRUE(doc.progressCancelled());
    EXPECT_TRUE(doc.isModified());
    EXPECT_TRUE(doc.isLoadingImages());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("source.png") });

    {
        VReadBracket reading(&doc);
        EXPECT_TRUE(doc.save(path("r.v3d")));
    }
    EXPECT_TRUE(doc.isModified());

    ASSERT_TRUE(batch.held->release());
    ASSERT_TRUE(pipeline_test::waitFor([&] { return doc.imageList()->count() == batch.files.size(); }));
    // The load step settles the last file's entry after it has posted the photograph, which may
    // join first: once its pass has ended, nothing is loading.
    ASSERT_TRUE(pipeline_test::awaitPasses(doc));
    EXPECT_FALSE(doc.isLoadingImages());
    EXPECT_TRUE(doc.isModified());
}

// The pipeline's cancel while a save waits for photographs still loading ends their load, also
// when a read does not return: every photograph read by then joins, those queued behind the read
// that hangs too, and the save goes on with them and writes the project whole, which leaves the
// document unmodified. The read is left behind, the document names its file as not loaded, and
// what it reads once it returns joins nothing.
TEST_F(ProjectFile, CancelOfTheLoadWhileASaveWaitsSavesWhatArrived)
{
    // The held read takes one of the worker's reads at once; the files behind it need another.
    if (vyk_cpu_count() < 2)
        GTEST_SKIP() << "one processor only";
    pipeline_test::EventLog log;
    VDocument doc;
    doc.workerThread()->setEventReceiver(&log);
    doc.addImage(picture(40, 30, 7), QStringLiteral("arrived"));
    HeldBatch batch(dir.path(), 6);
    ASSERT_TRUE(batch.load(doc));
    ASSERT_EQ(doc.loadingImages(), batch.files);
    // The five behind the held read have been read; they wait for it.
    ASSERT_TRUE(pipeline_test::waitFor([&] {
        return pipeline_test::readBegun(log, QFileInfo(batch.files.back()).fileName())
            && VWorkerThread::loadThreads() == 1;
    }));
    ASSERT_EQ(doc.loadingImages(), batch.files);
    std::vector<std::string> expected { "arrived" };
    for (const QString& file : batch.files.mid(1))
        expected.push_back(QFileInfo(file).fileName().toStdString());

    int waits = 0;
    QObject::connect(&doc, &VDocument::progressMsg, [&](const QString& text) {
        if (text == waitingText() && waits++ == 0)
            doc.cancel();
    });
    QSignalSpy notLoaded(&doc, &VDocument::imagesNotLoaded);
    bool saved = false;
    ASSERT_TRUE(pipeline_test::returnsWhileHeld(*batch.held, [&] { saved = doc.save(path("p.v3d")); }))
        << "the save waited for the read";
    EXPECT_TRUE(saved);
    EXPECT_EQ(waits, 1);
    EXPECT_FALSE(doc.progressCancelled());
    EXPECT_EQ(namesOf(doc), expected);
    EXPECT_FALSE(doc.isLoadingImages());
    EXPECT_TRUE(doc.loadingImages().isEmpty());
    EXPECT_FALSE(doc.isModified());
    ASSERT_EQ(notLoaded.count(), 1);
    EXPECT_EQ(notLoaded.at(0).at(0).toStringList(), QStringList { batch.files[0] });
    EXPECT_EQ(VWorkerThread::loadThreads(), 1);
    {
        VDocument reopened;
        ASSERT_TRUE(reopened.open(path("p.v3d")));
        EXPECT_EQ(namesOf(reopened), expected);
    }

    ASSERT_TRUE(batch.held->release());
    ASSERT_TRUE(pipeline_test::waitFor([] { return VWorkerThread::loadThreads() == 0; }));
    ASSERT_TRUE(pipeline_test::awaitPasses(doc));
    EXPECT_EQ(namesOf(doc), expected);
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(notLoaded.count(), 1);
}

TEST_F(ProjectFile, FailedSaveKeepsTheOldFileAndTheModifiedFlag)
{
    VDocument doc;
    fillDocument(doc, 2, { QStringLiteral("turntable") });
    ASSERT_TRUE(doc.save(path("p.v3d")));
    const Bytes old = readFile(path("p.v3d"));
    doc.setStep(2);
    ASSERT_TRUE(doc.isModified());

    // A folder that cannot take the temporary file.
    EXPECT_FALSE(doc.save(path("no such folder/p.v3d")));
    EXPECT_TRUE(doc.isModified());

    // A write that fails part of the way: the file size limit stops it after a few kilobytes.
    for (rlim_t limit : { rlim_t(0), rlim_t(100), rlim_t(4096) }) {
        SCOPED_TRACE(limit);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved;
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &small);
        const bool ok = doc.save(path("p.v3d"));
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(doc.isModified());
        EXPECT_EQ(readFile(path("p.v3d")), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("p.v3d") });
    }
}

// tests/data/project_small.v3d was written straight from the file layout by
// make_project_fixture.py: one group "bench" with a floor plane, two images of 4 x 3 pixels from
// PNG leaves with masks, current image 1, voxel resolution 80, a legacy leaf of an unknown tag.
TEST_F(ProjectFile, ProjectWrittenFromTheLayoutLoads)
{
    VDocument doc;
    ASSERT_TRUE(doc.load(QString::fromStdString(doc_test::dataPath("project_small.v3d"))));
    ASSERT_EQ(doc.imageList()->count(), 2);
    EXPECT_EQ(doc.imageList()->currentIndex(), 1);
    EXPECT_EQ(doc.settings().voxelResolution, 80);
    EXPECT_EQ(doc.settings().smoothingIterations, 12);
    EXPECT_EQ(doc.scene()->activeGroupName(), QStringLiteral("bench"));
    Vyk3dApp::IImage* second = doc.imageList()->at(1);
    EXPECT_EQ(second->width(), 4);
    EXPECT_EQ(second->height(), 3);
    EXPECT_EQ(second->groupName(), QStringLiteral("bench"));
    VykImage* mask = second->maskPlane(0);
    // The script sets bit 0 in the left column only.
    EXPECT_EQ(mask->pixels[0], 255);
    EXPECT_EQ(mask->pixels[1], 0);
    vyk_image_free(mask);
    // The floor plane came with the group, so no second ground plane was added.
    auto* group = dynamic_cast<VImageGroup*>(doc.scene()->activeGroup());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->planeCount(), 1);
}

// Adds a photograph made from pixels (BGRA, the fourth byte the mask byte as it is) and returns it.
Vyk3dApp::IImage* addPhotograph(VDocument& doc, VykImage* pixels, VykCalib* record = nullptr)
{
    Vyk3dApp::IImage* image = nullptr;
    Vcom::createInstance(
        CLSID_VImage, Vyk3dApp::IID_IImage, reinterpret_cast<void**>(&image), __FILE__, __LINE__);
    image->setPixels(pixels, false);
    if (record)
        image->setCalibration(record);
    image->setGroupName(QStringLiteral("objects"));
    doc.addImage(image);
    image->Release();
    doc.imageList()->setCurrent(doc.imageList()->count() - 1);
    return doc.imageList()->current();
}

// The manual points and their ellipses as numbers in array order: x, y per point; axes, centre and
// angle per ellipse.
std::pair<std::vector<double>, std::vector<double>> manualPoints(Vyk3dApp::IImage* image)
{
    VLocked calib(image->calib());
    std::vector<double> points, ellipses;
    for (int i = 0; i < vyk_vec2array_count(calib->points()); ++i) {
        const VykVec2* p = vyk_vec2array_at(calib->points(), i);
        points.insert(points.end(), { p->x, p->y });
    }
    for (int i = 0; i < vyk_array_count(calib->correspondences()); ++i) {
        const auto* e = static_cast<const VykEllipse*>(vyk_array_at(calib->correspondences(), i));
        ellipses.insert(ellipses.end(), { e->axes.x, e->axes.y, e->centre.x, e->centre.y, e->angle });
    }
    return { points, ellipses };
}

// The file as a writer that did not know the leaf would have made it: the leaf taken out of every
// image record.
Bytes withoutImageLeaf(const Bytes& file, uint32_t tag)
{
    Bytes top;
    for (const Bytes& child : childrenOf(file)) {
        if (get32(child, 0) != VCHUNK_IMAGE) {
            top = top + child;
            continue;
        }
        Bytes record;
        for (const Bytes& leaf : childrenOf(child)) {
            if (get32(leaf, 0) != tag)
                record = record + leaf;
        }
        top = top + chunk(VCHUNK_IMAGE, record);
    }
    return chunk(0x80443356u, top);
}

// Points placed, removed and dragged by hand since the last calibration come back as the user left
// them, each with the ellipse found under it or none; a file without them still has them rebuilt
// from the calibration's pairs.
TEST_F(ProjectFile, PointsPlacedByHandComeBackWhereTheyWereWithTheirEllipses)
{
    // A light photograph with two dark discs, where a click finds an ellipse, and a calibration
    // whose pairs and ellipse the manual points start from.
    const int w = 640, h = 480;
    const struct {
        double x, y;
    } discs[] = { { 120, 100 }, { 300, 220 } };
    VykImage* pixels = vyk_image_new(VYK_PIXEL_BGRA32, w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bool ink = false;
            for (const auto& d : discs)
                ink = ink || (x - d.x) * (x - d.x) + (y - d.y) * (y - d.y) <= 14 * 14;
            uint8_t* p = pixels->pixels + (size_t(y) * w + x) * 4;
            p[0] = p[1] = p[2] = ink ? 30 : 220;
            p[3] = 1;
        }
    }
    const VykVec2 pairs[2] = { { 40, 300 }, { 400, 50 } };
    const VykEllipse pairEllipse = { { 6, 4 }, pairs[0], 0.25 };
    VykCalib* record = vyk_calib_new();
    record->calibrated = 1;
    record->intrinsic.m[0] = 800;
    record->intrinsic.m[5] = -800;
    record->pair_count = 2;
    record->pair_image = static_cast<VykVec2*>(vyk_mem_calloc(sizeof pairs));
    record->pair_model = static_cast<VykVec3*>(vyk_mem_calloc(2 * sizeof(VykVec3)));
    std::memcpy(record->pair_image, pairs, sizeof pairs);
    record->ellipse_count = 1;
    record->ellipse_image = static_cast<VykEllipse*>(vyk_mem_calloc(sizeof(VykEllipse)));
    record->ellipse_model = static_cast<VykEllipse*>(vyk_mem_calloc(sizeof(VykEllipse)));
    *record->ellipse_image = pairEllipse;

    VDocument first;
    Vyk3dApp::IImage* image = addPhotograph(first, pixels, record);
    first.setManualCalibration(image, true);
    const auto rebuilt = manualPoints(image);
    ASSERT_EQ(rebuilt.first, (std::vector<double> { 40, 300, 400, 50 }));
    first.clickManualPoint(image, 120, 100, 6); // on a disc: a point with its ellipse
    first.clickManualPoint(image, 300, 220, 6);
    first.clickManualPoint(image, 200, 320, 6); // on the table: a point without one
    first.clickManualPoint(image, 401, 51, 6); // on a pair's point: removed
    VykVec2 start;
    ASSERT_TRUE(first.takeManualPoint(image, 200, 320, 6, &start));
    {
        VLocked calib(image->calib());
        VCalib* held = calib.get();
        calib.unlock();
        first.dropManualPoint(held, 230.5, 310.25, start);
    }
    const auto placed = manualPoints(image);
    ASSERT_EQ(placed.first.size(), 8u);
    ASSERT_EQ(placed.second.size(), 15u) << "an ellipse found under each disc";
    EXPECT_EQ(std::vector<double>(placed.first.begin() + 6, placed.first.end()),
        (std::vector<double> { 230.5, 310.25 }));
    ASSERT_TRUE(first.save(path("points.v3d")));

    VDocument second;
    ASSERT_TRUE(second.load(path("points.v3d")));
    Vyk3dApp::IImage* read = second.imageList()->at(0);
    EXPECT_TRUE(VLocked(read->calib())->isManual());
    EXPECT_EQ(manualPoints(read), placed);
    EXPECT_FALSE(read->isCalibrated()) << "the points changed since the calibration";

    // Written without the points: the flag rebuilds them from the calibration's pairs, as before.
    const Bytes saved = readFile(path("points.v3d"));
    const Bytes older = withoutImageLeaf(saved, VCHUNK_CALIB_MANUAL_POINTS);
    ASSERT_LT(older.size(), saved.size());
    writeFile(path("older.v3d"), older);
    VDocument third;
    ASSERT_TRUE(third.load(path("older.v3d")));
    EXPECT_EQ(manualPoints(third.imageList()->at(0)), rebuilt);
}

// The object mask the user emptied is saved empty and read back empty, not replaced by the
// automatic mask.
TEST_F(ProjectFile, AnEmptiedObjectMaskComesBackEmpty)
{
    // A dark square on a light background, where the automatic mask would find an object.
    const int w = 40, h = 30;
    VykImage* pixels = vyk_image_new(VYK_PIXEL_BGRA32, w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool inside = x > w / 4 && x < 3 * w / 4 && y > h / 4 && y < 3 * h / 4;
            uint8_t* p = pixels->pixels + (size_t(y) * w + x) * 4;
            p[0] = p[1] = p[2] = inside ? 0x20 : 0xe0;
            p[3] = inside ? 1 : 0;
        }
    }
    VDocument first;
    Vyk3dApp::IImage* image = addPhotograph(first, pixels);
    const auto objectPixels = [](Vyk3dApp::IImage* of) {
        VykImage* plane = of->maskPlane(0);
        const long n = std::count_if(
            plane->pixels, plane->pixels + plane->width * plane->height, [](uint8_t v) { return v != 0; });
        vyk_image_free(plane);
        return n;
    };
    ASSERT_GT(objectPixels(image), 0);
    first.clearMask();
    ASSERT_EQ(objectPixels(image), 0);
    ASSERT_TRUE(first.save(path("empty.v3d")));

    VDocument second;
    ASSERT_TRUE(second.load(path("empty.v3d")));
    ASSERT_EQ(second.imageList()->count(), 1);
    EXPECT_EQ(objectPixels(second.imageList()->at(0)), 0);
}

TEST(ProjectTexts, SaveAndPasteKeysHaveEnglishAndGermanTexts)
{
    const char* keys[][2] = {
        { "ACN_Save", "Progress_MSG" },
        { "ACN_Save", "Waiting_MSG" },
        { "ACN_Paste", "Pasted" },
        { "ACN_PasteAsNew", "Pasted" },
    };
    for (const char* language : { "1033", "1031" }) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(vqt_test::appDir() + "/" + language + "/app.qm")) << language;
        for (const auto& key : keys) {
            const QString text = translator.translate(key[0], key[1]);
            EXPECT_FALSE(text.isEmpty()) << language << " " << key[0] << ":" << key[1];
            EXPECT_EQ(text.contains(QStringLiteral("%1")), std::string(key[1]) == "Progress_MSG")
                << text.toStdString();
        }
    }
}

} // namespace
