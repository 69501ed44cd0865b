// The window's hooks for the parts of its file commands that other components provide: the
// start-choice dialog, printing calibration patterns and the scene export's document and writer.
// Whoever provides one fills it in through VWindowIfce::fileHooks() (window_ifce.h); an empty hook leaves the
// command without that part: no start choice is shown, printing fails, a scene export writes
// nothing.
//
// GUI thread only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QDialog;
class QPrinter;
class QWidget;
class VDocument;
class VExport3dData;
struct VfkDocument;
struct VykStream;

struct VFileHooks {
    // Makes the start-choice dialog (parent given) offering the choices in order and the recent
    // files. The window runs it with exec(), which answers 0 at once when the user switched the
    // dialog off, then takes its chosen file through startChoiceFile and deletes it.
    std::function<QDialog*(QWidget* parent, const QList<QAction*>& choices, const QStringList& recentFiles)>
        makeStartChoice;
    std::function<QString(QDialog* dialog)> startChoiceFile;

    // Makes the pattern print dialog for the document; the window runs it modally and deletes it.
    // printer is the window's printer, which the hook may make on first use (the window keeps it).
    std::function<QDialog*(VDocument* document, QPrinter*& printer, QWidget* parent)> makePrintDialog;
    // Prints the current calibration pattern; true on success.
    std::function<bool(VDocument* document, QPrinter*& printer)> printPattern;

    // The scene export's file type as a dialog filter ("Scene (*.ext)") and its extension without
    // a dot.
    std::function<QString(VExport3dData* data)> sceneFilter;
    std::function<QString(VExport3dData* data)> sceneExtension;
    // Fills the new scene document with the model; false stops the export.
    std::function<bool(VExport3dData* data, VDocument* document, VfkDocument* scene)> buildScene;
    // The export's write of the scene document to the stream.
    std::function<bool(VExport3dData* data, VfkDocument* scene, VykStream* stream)> writeScene;
};
