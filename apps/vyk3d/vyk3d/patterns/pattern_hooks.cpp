/*
 * Fills the window's file hooks with the two pattern commands. Both commands reach the printer
 * through windowPrinter, which creates it on the first call into the caller's printer reference.
 * It then ties the printer's deletion to the destruction of the document.
 */
#include "apps/vyk3d/vyk3d/patterns/pattern_hooks.h"

#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/patterns.h"
#include "apps/vyk3d/vyk3d/hooks/file_hooks.h"
#include "apps/vyk3d/vyk3d/patterns/dlg_print.h"

#include <QPageLayout>
#include <QPrinter>

namespace {

QPrinter* windowPrinter(QPrinter*& printer, VDocument* document)
{
    if (!printer) {
        // A high-resolution printer reports the device's own dpi, from which the drawing derives
        // its pixels per centimetre.
        printer = new QPrinter(QPrinter::HighResolution);
        printer->setFullPage(true);
        printer->setPageOrientation(QPageLayout::Landscape);
        // The window deletes its document last; its printer goes with it.
        QObject::connect(document, &QObject::destroyed, [made = printer] { delete made; });
    }
    return printer;
}

} // namespace

void installPatternHooks(VFileHooks& hooks)
{
    hooks.makePrintDialog = [](VDocument* document, QPrinter*& printer, QWidget* parent) -> QDialog* {
        // The dialog is parented to the given widget and gets the object name that tests look up.
        return new VPrintDlg(document, windowPrinter(printer, document), parent, "printDlg");
    };
    hooks.printPattern = [](VDocument* document, QPrinter*& printer) {
        // Prints the document's current pattern on the shared printer, so choices made in an
        // earlier setup dialog stay.
        return document->patterns()->print(windowPrinter(printer, document));
    };
}
