#include "libvqt/vqt/file_dialogs.h"

#include "libvqt/vqt/app.h"
#include "libvqt/vqtcore/key_translator.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QRegularExpression>

namespace {

QString runDialog(QFileDialog::AcceptMode mode, const QString& startWith, const QString& filter,
    QWidget* parent, const char* name, const QString& caption, QString* selectedFilter, bool resolveLinks)
{
    QFileDialog dialog(parent, caption);
    if (name)
        dialog.setObjectName(QString::fromLatin1(name));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontResolveSymlinks, !resolveLinks);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (mode == QFileDialog::AcceptSave)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = Vqt::splitFilters(filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    if (!startWith.isEmpty()) {
        const QFileInfo info(startWith);
        if (info.isDir()) {
            dialog.setDirectory(startWith);
        } else {
            dialog.setDirectory(info.absolutePath());
            dialog.selectFile(info.fileName());
        }
    }
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return QString();
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return files.first();
}

} // namespace

namespace Vqt {

QString getOpenFileName(const QString& startWith, const QString& filter, QWidget* parent, const char* name,
    const QString& caption, QString* selectedFilter, bool resolveLinks)
{
    return runDialog(
        QFileDialog::AcceptOpen, startWith, filter, parent, name, caption, selectedFilter, resolveLinks);
}

QString getSaveFileName(const QString& startWith, const QString& filter, QWidget* parent, const char* name,
    const QString& caption, QString* selectedFilter, bool resolveLinks)
{
    return runDialog(
        QFileDialog::AcceptSave, startWith, filter, parent, name, caption, selectedFilter, resolveLinks);
}

QStringList splitFilters(const QString& filter)
{
    if (filter.isEmpty())
        return QStringList();
    QString separator = QStringLiteral(";;");
    if (!filter.contains(separator) && filter.contains(QLatin1Char('\n')))
        separator = QStringLiteral("\n");
    return filter.split(separator, Qt::SkipEmptyParts);
}

QString getSaveBaseName(const QString& startWith, const QString& filter, QWidget* parent, const char* name,
    const QString& caption, int* filterIndex, QString* extension)
{
    QString selected;
    const QString chosen = getSaveFileName(startWith, filter, parent, name, caption, &selected);
    if (chosen.isEmpty())
        return chosen;
    // The dot is a literal: "(*)" names no extension, and a filter without a pattern gives an
    // empty extension rather than its display text.
    static const QRegularExpression pattern(QStringLiteral("\\(\\*(\\.[a-zA-Z0-9_]*)"));
    QString ext;
    const QStringList filters = splitFilters(filter);
    for (int i = 0; i < filters.size(); ++i) {
        if (filters[i] != selected)
            continue;
        if (filterIndex)
            *filterIndex = i;
        const QRegularExpressionMatch match = pattern.match(filters[i]);
        if (match.hasMatch())
            ext = match.captured(1);
        break;
    }
    if (extension)
        *extension = ext;
    if (!ext.isEmpty() && chosen.endsWith(ext))
        return chosen.left(chosen.size() - ext.size());
    return chosen;
}

bool confirmOverwrite(const QStringList& fileNames)
{
    int count = 0;
    QString list;
    for (const QString& name : fileNames) {
        if (!QFileInfo::exists(name))
            continue;
        ++count;
        list += QDir::toNativeSeparators(QDir::cleanPath(name)) + QLatin1Char('\n');
        if (count > 10) {
            list += QLatin1String("...\n");
            break;
        }
    }
    if (count == 0)
        return true;
    list.prepend(QLatin1Char('\n'));
    const QString text = count == 1
        ? Vqt::translate("GUI_Common:OverWriteOneFile_MSG", "The file:%1exists, continue and overwrite?")
              .arg(list)
        : Vqt::translate("GUI_Common:OverWriteSeveralFiles_MSG", "The files:%1exist, continue and overwrite?")
              .arg(list);
    VqtApp* app = VqtApp::instance();
    const QMessageBox::StandardButton answer = QMessageBox::warning(app ? app->mainWidget() : nullptr,
        Vqt::translate("GUI_Common:AppName", "Application Name"), text, QMessageBox::Yes | QMessageBox::No);
    return answer == QMessageBox::Yes;
}

bool confirmOverwrite(const QString& fileName)
{
    return confirmOverwrite(QStringList { fileName });
}

QString elideText(const QString& text, int width, const QFontMetrics& metrics)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString dots = QStringLiteral("...");
    const int dotsWidth = metrics.horizontalAdvance(dots);
    QString work = text;
    double middle = text.size() / 2.0;
    do {
        const int at = static_cast<int>(middle);
        if (at < 0 || at >= work.size())
            break;
        work.remove(at, 1);
        middle -= 0.5;
    } while (!work.isEmpty() && metrics.horizontalAdvance(work) + dotsWidth > width);
    int at = static_cast<int>(middle + 0.5);
    if (at > work.size())
        at = work.size();
    if (at < 0)
        at = 0;
    work.insert(at, dots);
    return work;
}

QString dialogFilter(const QString& filter)
{
    return filter;
}

void polishGroupBox(QGroupBox*) { }

} // namespace Vqt
