// Worker results applied to a document: what each hands over, and that a result which cannot
// hand over what it carries frees it (the sanitizer's leak check watches).
#include "pipeline_test_support.h"

#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/document/worker_results.h"

#include "calibration/calib_record.h"
#include "geometry/mesh.h"
#include "libvyk/image.h"

#include "libvqt/vqt/tests/support/vqt_test_support.h"

#include <gtest/gtest.h>

#include <QTranslator>

namespace {

TEST(WorkerResults, ResultsThatCannotApplyFreeWhatTheyCarry)
{
    VDocument doc;
    pipeline_test::EventLog log;
    doc.workerThread()->setEventReceiver(&log);
    doc.setStep(0); // the pipeline only loads

    // A calibration for an image that is gone.
    doc.postResult(new VCalibResult(12345, vyk_calib_new()));
    // An atlas result missing its atlas, a texture result without a texture.
    doc.postResult(new VAtlasResult(v3d_mesh_new(4, 0, 4), nullptr));
    doc.postResult(new VTextureResult(nullptr));
    // A load result for a file that could not be read.
    doc.postResult(new VLoadImageResult(QStringLiteral("/nowhere/missing.jpg"), nullptr));
    doc.processResults();
    EXPECT_FALSE(doc.hasTexMesh());
    EXPECT_FALSE(doc.hasTexture());
    EXPECT_FALSE(doc.hasImages());
    ASSERT_TRUE(pipeline_test::waitFor([&] { return !log.messages().empty(); }));
    EXPECT_EQ(log.messages()[0].kind, 2);
    EXPECT_EQ(log.messages()[0].number, 0);
    EXPECT_TRUE(log.messages()[0].text.contains(QStringLiteral("/nowhere/missing.jpg")));

    // Results still queued when the document goes are freed unapplied.
    doc.postResult(new VMeshResult(v3d_mesh_new(4, 0, 4), nullptr));
}

TEST(WorkerResults, AProgressiveMeshResultReplacesTheMesh)
{
    VDocument doc;
    V3dMesh* first = v3d_mesh_new(4, 0, 4);
    doc.postResult(new VMeshResult(first, nullptr));
    doc.processResults();
    VMesh* holder = doc.lockMesh();
    EXPECT_EQ(holder->progMesh(), first);
    holder->unlock();
    V3dMesh* second = v3d_mesh_new(4, 0, 4);
    doc.postResult(new VMeshResult(second, nullptr));
    doc.processResults();
    holder = doc.lockMesh();
    EXPECT_EQ(holder->progMesh(), second);
    holder->unlock();
}

TEST(WorkerResults, StepAndMessageKeysHaveEnglishAndGermanTexts)
{
    const char* keys[][2] = { { "GUI_Workerthread", "LoadImg_MSG" }, { "GUI_Workerthread", "Calib_MSG" },
        { "GUI_Workerthread", "Voxel_MSG" }, { "GUI_Workerthread", "Mesh_MSG" }, { "GUI_Workerthread", "Atlas_MSG" },
        { "GUI_Workerthread", "Map_MSG" }, { "ACN_LoadImages", "Failed_ERR" } };
    for (const char* language : { "1033", "1031" }) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(vqt_test::appDir() + "/" + language + "/app.qm")) << language;
        for (const auto& key : keys)
            EXPECT_FALSE(translator.translate(key[0], key[1]).isEmpty()) << language << " " << key[0] << ":" << key[1];
    }
}

} // namespace
