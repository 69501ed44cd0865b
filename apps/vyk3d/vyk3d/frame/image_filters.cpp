/*
 * Runs the file dialogs for a single image. The open dialog takes the file's type from the chosen
 * name's extension. The save dialog maps the filter line the user chose back to a type through the
 * saveLines table, whose order must match the lines of the translated save filter.
 */
#include "apps/vyk3d/vyk3d/frame/image_filters.h"

#include "libvqt/vqt/file_dialogs.h"
#include "libvqt/vqtcore/key_translator.h"

#include <QFileInfo>
#include <QStringList>

namespace {

// The save filter's lines in order; the translated filter text holds one line per entry.
constexpr ImageSaveLine saveLines[] = {
    { 1, "bmp" },
    { 2, "jpg" },
    { 4, "png" },
    { 5, "psd" },
    { 7, "tga" },
    { 6, "tif" },
};
// Six entries, so the valid lines run from 0 to 5.
constexpr int saveLineCount = int(sizeof(saveLines) / sizeof(saveLines[0]));

} // namespace

ImageSaveLine imageSaveLine(int line)
{
    // A negative line covers indexOf's -1 when the selected filter text matches no line.
    if (line < 0 || line >= saveLineCount)
        return { 0, "" };
    return saveLines[line];
}

int imageOpenFilter(QString& fileName, const QString& caption, QWidget* parent)
{
    const QString filter = Vqt::dialogFilter(Vqt::translate("ACN_OpenImages:Filter"));
    const QString chosen = Vqt::getOpenFileName(QString(), filter, parent, nullptr, caption);
    if (chosen.isEmpty())
        return 0;
    fileName = chosen;
    return Vqt::imageFormatOf(chosen);
}

int imageSaveFilter(int initialType, QString& fileName, const QString& caption, QWidget* parent)
{
    // Empty lines are dropped, so line i of the filter pairs with saveLines[i].
    const QStringList lines
        = Vqt::translate("ACN_SaveImages:Filter").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString selected;
    for (int i = 0; i < lines.size() && i < saveLineCount; ++i) {
        if (saveLines[i].type == initialType)
            selected = lines[i];
    }
    const QString chosen
        = Vqt::getSaveFileName(QString(), lines.join(QLatin1Char('\n')), parent, nullptr, caption, &selected);
    if (chosen.isEmpty())
        return 0;
    // The dialog writes the chosen filter text back into selected, and its position gives the
    // table entry.
    const int line = int(lines.indexOf(selected));
    const ImageSaveLine entry = imageSaveLine(line);
    if (entry.type == 0)
        return 0;
    fileName = chosen;
    if (!QFileInfo(chosen).fileName().contains(QLatin1Char('.')))
        fileName += QLatin1Char('.') + QLatin1String(entry.extension);
    return entry.type;
}
