// Prints the calibration pattern to a PDF file through the printing code, as the main window's
// printer does (high resolution, full page, landscape A4 unless told otherwise), with the printer's
// setup dialog taken as confirmed. For the fixture script beside the tests:
//
//     patterns_print_pdf <out.pdf> <width cm> <height cm> [portrait]
//
// Exit code 0 when the page was printed.
#include "apps/vyk3d/vyk3d/patterns/pattern_drawing.h"

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s out.pdf width height [portrait]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setPrintSetupDialog([](QPrinter*, QWidget*) { return true; });
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromLocal8Bit(argv[1]));
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    const bool portrait = argc > 4 && QByteArray(argv[4]) == "portrait";
    printer.setPageOrientation(portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    const bool ok = printCalibrationPattern(&printer, std::atof(argv[2]), std::atof(argv[3]));
    setPrintSetupDialog(nullptr);
    return ok ? 0 : 1;
}
