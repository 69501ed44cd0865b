// The open dialog for photographs: the toolkit's own file dialog (never the platform's) for
// several existing files, with a check box "&Preview" and a sunken area that shows the file under
// the selection stretched to the area. JPEG files are decoded reduced (1/2 to 1/8) for a
// 320 x 240 preview; other types are read as they are. A file that is missing, of no known type or
// damaged leaves the area grey. Whether the preview is on is kept for the whole process; while it
// is off, selections are remembered but not read.
//
// Vqt::getOpenImageFileNames runs the dialog. GUI thread only.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QLabel;

class VqtOpenImageDialog : public QFileDialog
{
    Q_OBJECT

public:
    VqtOpenImageDialog(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
    ~VqtOpenImageDialog() override;

    // The file whose picture is shown (or, with the preview off, was last selected); empty when
    // the last selection could not be shown.
    QString currentPath() const;

private slots:
    void updatePreview(const QString& path);
    void previewToggled(bool on);

private:
    void clearPreview();

    QCheckBox* previewCheck_;
    QLabel* previewArea_;
    QString currentPath_;
};

namespace Vqt {

// The absolute paths of the chosen files, empty when cancelled. workingFolder, when given, is the
// folder to start in (the current folder when it is empty) and receives the folder of the last
// chosen file; filterIndex, when given, receives the chosen filter's index counted from 1. A
// cancelled dialog changes neither. A null caption gives the text of "DLG_File:OpenImages".
QStringList getOpenImageFileNames(const QString& filter, QString* workingFolder, QWidget* parent,
    const char* name, const QString& caption, int* filterIndex);

// The filters of a filter text for a platform dialog: per filter its display text, a 0 character
// and its patterns followed by a 0 character; one more 0 character at the end.
QString windowsFilter(const QString& filter);
// The patterns in a filter's closing parentheses ("JPEG (*.jpg *.jpeg)" gives "*.jpg;*.jpeg"), or
// the whole filter, with every blank replaced by ';'.
QString filterPatterns(const QString& filter);

} // namespace Vqt
