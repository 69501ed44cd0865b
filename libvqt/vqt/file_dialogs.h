// File dialogs and file-name functions: every file dialog of the system goes through here, filter
// texts are split one way everywhere, and files are confirmed for overwriting once for all.
//
// A filter text holds filters separated by ";;" or, when it holds no ";;", by line feeds; a filter
// is a display text usually ending in patterns in parentheses ("JPEG (*.jpg *.jpeg)").
// GUI thread only.
#pragma once

#include "libvqt/vqtcore/image_format.h" // imageFormatOf, for the callers that pick and load

#include <QString>
#include <QStringList>

class QFontMetrics;
class QGroupBox;
class QWidget;

namespace Vqt {

// The toolkit's file dialogs (not the platform's native ones); an empty name when cancelled.
// selectedFilter, when given, preselects a filter and receives the chosen one.
QString getOpenFileName(const QString& startWith, const QString& filter, QWidget* parent, const char* name,
    const QString& caption, QString* selectedFilter = nullptr, bool resolveLinks = true);
QString getSaveFileName(const QString& startWith, const QString& filter, QWidget* parent, const char* name,
    const QString& caption, QString* selectedFilter = nullptr, bool resolveLinks = true);

QStringList splitFilters(const QString& filter);

// The save dialog for numbered series: the chosen name without the chosen filter's extension
// (taken from the filter's first pattern "(*.ext"); the filter's index and that extension go to
// filterIndex and extension when given. A cancelled dialog gives an empty name and stores nothing.
QString getSaveBaseName(const QString& startWith, const QString& filter, QWidget* parent, const char* name,
    const QString& caption, int* filterIndex, QString* extension = nullptr);

// True when none of the files exists or the user agrees to overwrite those that do.
bool confirmOverwrite(const QStringList& fileNames);
bool confirmOverwrite(const QString& fileName);

// The text, or when it is wider than width, the text with characters taken alternately right and
// left of its middle and "..." in their place, so that it fits.
QString elideText(const QString& text, int width, const QFontMetrics& metrics);

// Hooks that dialogs pass through: the filter unchanged; nothing for a group box.
QString dialogFilter(const QString& filter);
void polishGroupBox(QGroupBox* box);

} // namespace Vqt
