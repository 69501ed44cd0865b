// Printing the calibration pattern through the printer (its PDF output here, the setup dialog
// answered by the test): one page when it fits, nothing on a cancelled setup, the page-fit
// message, refused sizes, VPatterns::print, and the disc centres that an independent reference
// found on the printed pages.
#include "apps/vyk3d/vyk3d/document/patterns.h"
#include "apps/vyk3d/vyk3d/patterns/pattern_drawing.h"
#include "apps/vyk3d/vyk3d/tests/frame_test_support.h"
#include "libvqt/vqt/app.h"
#include "libvqt/vqtcore/key_translator.h"
#include "pattern_test_support.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <cmath>
#include <limits>

namespace {

using pattern_test::Blob;

class PrintPattern : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame_test::loadApplication();
        setPrintSetupDialog([this](QPrinter*, QWidget*) {
            ++setups;
            return accept;
        });
    }
    void TearDown() override { setPrintSetupDialog(nullptr); }

    // The main window's kind of printer, printing to a PDF file of its own.
    std::unique_ptr<QPrinter> pdfPrinter(const QString& name, QPageLayout::Orientation orientation)
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setFullPage(true);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageOrientation(orientation);
        file = vqt_test::scratchDir(name) + "/pattern.pdf";
        printer->setOutputFileName(file);
        return printer;
    }

    bool printed() const
    {
        QFile pdf(file);
        return pdf.open(QIODevice::ReadOnly) && pdf.read(5) == "%PDF-";
    }

    int setups = 0;
    bool accept = true;
    QString file;
};

TEST_F(PrintPattern, PatternsThatFitPrintOnePage)
{
    const struct {
        double width, height;
    } cases[] = { { 27, 19 }, { 13.5, 19 }, { 18.9, 13.3 }, { 29.6, 20.9 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        auto printer = pdfPrinter("fits", QPageLayout::Landscape);
        EXPECT_TRUE(printCalibrationPattern(printer.get(), c.width, c.height));
        EXPECT_TRUE(printed());
    }
    EXPECT_EQ(setups, 4);
}

TEST_F(PrintPattern, CancelledSetupPrintsNothing)
{
    accept = false;
    auto printer = pdfPrinter("cancelled", QPageLayout::Landscape);
    vqt_test::ModalWatcher watcher([](QWidget* w) { w->close(); });
    EXPECT_FALSE(printCalibrationPattern(printer.get(), 27, 19));
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(watcher.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(PrintPattern, PortraitA4TellsThePatternDoesNotFit)
{
    auto printer = pdfPrinter("portrait", QPageLayout::Portrait);
    QString caption, text;
    vqt_test::ModalWatcher watcher([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            caption = box->windowTitle();
            text = box->text();
            box->accept();
        }
    });
    EXPECT_FALSE(printCalibrationPattern(printer.get(), 27, 19));
    EXPECT_EQ(watcher.count(), 1);
    EXPECT_EQ(caption, VqtApp::instance()->appName());
    EXPECT_TRUE(text.startsWith(Vqt::translate("DLG_Print:PageFit_ERR"))) << text.toStdString();
    EXPECT_FALSE(Vqt::translate("DLG_Print:PageFit_ERR").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
    // The half-size pattern fits the portrait page.
    EXPECT_TRUE(printCalibrationPattern(printer.get(), 13.5, 9.5));
    EXPECT_TRUE(printed());
}

// A size that is no positive number prints nothing and asks nothing (no empty page as success).
TEST_F(PrintPattern, SizesThatAreNoPositiveNumbersAreRefusedAtOnce)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double sizes[][2] = { { nan, 19 }, { 27, nan }, { inf, 19 }, { 27, -inf }, { 0, 19 }, { 27, -3 } };
    vqt_test::ModalWatcher watcher([](QWidget* w) { w->close(); });
    for (const auto& s : sizes) {
        auto printer = pdfPrinter("refused", QPageLayout::Landscape);
        EXPECT_FALSE(printCalibrationPattern(printer.get(), s[0], s[1])) << s[0] << " x " << s[1];
        EXPECT_FALSE(QFileInfo::exists(file));
    }
    EXPECT_EQ(setups, 0);
    EXPECT_EQ(watcher.count(), 0);
    EXPECT_FALSE(printCalibrationPattern(nullptr, 27, 19));
}

TEST_F(PrintPattern, PatternListPrintsItsCurrentPattern)
{
    VPatterns patterns;
    auto printer = pdfPrinter("list", QPageLayout::Landscape);
    EXPECT_FALSE(patterns.print(printer.get()));
    EXPECT_EQ(setups, 0);
    EXPECT_FALSE(QFileInfo::exists(file));

    patterns.add(VPattern { false, "Wide", 40, 30 });
    patterns.add(VPattern { false, "Half", 13.5, 19 });
    patterns.setCurrent(1);
    EXPECT_TRUE(patterns.print(printer.get()));
    EXPECT_TRUE(printed());
    // The current pattern decides: 40 cm does not fit an A4 page.
    patterns.setCurrent(0);
    vqt_test::ModalWatcher watcher([](QWidget* w) { w->close(); });
    EXPECT_FALSE(patterns.print(printer.get()));
    EXPECT_EQ(watcher.count(), 1);
    EXPECT_EQ(setups, 2);
}

struct PrintedPattern {
    double width = 0, height = 0, pageW = 0, pageH = 0; // cm, cm, mm, mm
    std::vector<QPointF> centres; // mm from the page's top-left corner
};

// The centres that the fixture script found with OpenCV on the pages it printed through the test
// tool and rendered with pdftoppm.
std::vector<PrintedPattern> referenceCentres()
{
    std::vector<PrintedPattern> patterns;
    QFile file(QStringLiteral(VYK_TEST_DATA "/pattern_centres.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return patterns;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() == 5 && f[0] == "pattern")
            patterns.push_back({ f[1].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble(), {} });
        else if (f.size() == 2 && !patterns.empty())
            patterns.back().centres.push_back({ f[0].toDouble(), f[1].toDouble() });
    }
    return patterns;
}

TEST(PrintedCentres, IndependentReferenceFindsTheTableAtThePrintedScale)
{
    const std::vector<PrintedPattern> patterns = referenceCentres();
    ASSERT_EQ(patterns.size(), 2u);
    for (const PrintedPattern& p : patterns) {
        SCOPED_TRACE(testing::Message() << p.width << " x " << p.height);
        ASSERT_EQ(p.centres.size(), 16u);
        EXPECT_NEAR(p.pageW, 297, 0.2); // A4 landscape
        EXPECT_NEAR(p.pageH, 210, 0.2);
        // Millimetres per unit at the printed scale, the drawing centred on the page.
        const double mm = 10 * std::min(p.width / 27, p.height / 19);
        std::vector<Blob> found;
        for (const QPointF& c : p.centres)
            found.push_back({ c.x(), c.y(), 1, QRect() });
        for (const QPointF& u : pattern_test::discTable()) {
            const QPointF want(p.pageW / 2 + (u.x() - 13.5) * mm, p.pageH / 2 + (u.y() - 9.5) * mm);
            const Blob* b = pattern_test::nearest(found, want);
            EXPECT_LT(std::hypot(b->x - want.x(), b->y - want.y()), 0.2) << u.x() << "," << u.y();
        }

        // The drawing on a 300-dpi image of the same page has its discs at the same places.
        const int w = static_cast<int>(std::lround(p.pageW / 25.4 * 300));
        const int h = static_cast<int>(std::lround(p.pageH / 25.4 * 300));
        QImage page(w, h, QImage::Format_RGB32);
        page.fill(Qt::white);
        page.setDotsPerMeterX(11811);
        page.setDotsPerMeterY(11811);
        QPainter painter(&page);
        ASSERT_TRUE(drawCalibrationPattern(&painter, 300, 300, w, h, p.width, p.height));
        painter.end();
        const double r = mm / 25.4 * 300; // disc radius: one unit
        const std::vector<Blob> discs
            = pattern_test::blobsOfArea(pattern_test::darkBlobs(page), 0.8 * M_PI * r * r, 1.2 * M_PI * r * r);
        ASSERT_EQ(discs.size(), 16u);
        for (const QPointF& c : p.centres) {
            const QPointF px(c.x() / 25.4 * 300, c.y() / 25.4 * 300);
            const Blob* b = pattern_test::nearest(discs, px);
            EXPECT_LT(std::hypot(b->x - px.x(), b->y - px.y()) * 25.4 / 300, 0.2) << c.x() << "," << c.y();
        }
    }
}

} // namespace
