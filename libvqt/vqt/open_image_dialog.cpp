#include "libvqt/vqt/open_image_dialog.h"

#include "libvqt/vqt/file_dialogs.h"
#include "libvqt/vqtcore/file_stream.h"
#include "libvqt/vqtcore/image_bridge.h"
#include "libvqt/vqtcore/key_translator.h"

#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/image_file.h"
#include "libvyk/image_ops.h"
#include "libvyk/jpeg_codec.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>

#include <memory>

namespace {

// Whether the preview is on: the user's last choice, for the whole process.
bool gPreviewOn = true;

using ImagePtr = VykImagePtr;

// The file's picture as the preview reads it, or null.
ImagePtr readPreviewSource(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return nullptr;
    VykStream* stream = Vqt::openStream(path, 0);
    if (!stream)
        return nullptr;
    const int type = Vqt::imageFormatOf(path);
    ImagePtr image(type == VYK_IMAGE_FILE_JPEG ? vyk_image_read_jpeg_scaled(stream, 320, 240)
                                               : vyk_image_read(stream, type, 0));
    Vqt::closeStream(stream);
    return image;
}

// The whole picture stretched into w x h (its aspect ratio is not kept), opaque.
QImage stretchToArea(const VykImage* source, int w, int h)
{
    ImagePtr area(vyk_image_new(source->format, w, h));
    if (!area || !vyk_image_blit_scaled(area.get(), 0, 0, w, h, source, 0, 0, source->width, source->height))
        return QImage();
    ImagePtr bgra(vyk_image_convert(area.get(), VYK_PIXEL_BGRA32));
    if (!bgra)
        return QImage();
    // The scaled JPEG reader leaves alpha at 0; a preview is never transparent.
    vyk_image_set_alpha(bgra.get(), 255);
    return VqtImageBridge(bgra.get()).toQImage();
}

} // namespace

VqtOpenImageDialog::VqtOpenImageDialog(
    QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
    : QFileDialog(parent, caption, folder)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filters = Vqt::splitFilters(filter);
    if (!filters.isEmpty())
        setNameFilters(filters);

    previewCheck_ = new QCheckBox(Vqt::translate("DLG_File:Preview", "&Preview"), this);
    previewCheck_->setObjectName(QStringLiteral("previewCheck"));
    previewCheck_->setChecked(gPreviewOn);
    previewArea_ = new QLabel(this);
    previewArea_->setObjectName(QStringLiteral("previewArea"));
    previewArea_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    previewArea_->setFixedSize(240, 180);
    previewArea_->setAlignment(Qt::AlignCenter);
    QPalette grey = previewArea_->palette();
    grey.setColor(QPalette::Window, Qt::lightGray);
    previewArea_->setPalette(grey);
    previewArea_->setAutoFillBackground(true);
    // The toolkit's dialog lays itself out on a grid; the preview takes a column of its own.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        const int column = grid->columnCount();
        grid->addWidget(previewArea_, 0, column, grid->rowCount() - 1, 1, Qt::AlignTop);
        grid->addWidget(previewCheck_, grid->rowCount() - 1, column, Qt::AlignHCenter);
        // On top of the width the toolkit gave its list and fields, which would otherwise shrink
        // to make room for it and cut off the folder names and the path.
        resize(width() + previewArea_->width() + qMax(grid->horizontalSpacing(), 0), height());
    }

    connect(this, &QFileDialog::currentChanged, this, &VqtOpenImageDialog::updatePreview);
    connect(previewCheck_, &QCheckBox::toggled, this, &VqtOpenImageDialog::previewToggled);
}

VqtOpenImageDialog::~VqtOpenImageDialog() = default;

QString VqtOpenImageDialog::currentPath() const
{
    return currentPath_;
}

void VqtOpenImageDialog::clearPreview()
{
    previewArea_->setPixmap(QPixmap());
}

void VqtOpenImageDialog::updatePreview(const QString& selected)
{
    const QString path = selected; // may be currentPath_ itself, which changes below
    clearPreview();
    if (!gPreviewOn) {
        currentPath_ = path;
        return;
    }
    currentPath_.clear();
    ImagePtr source = readPreviewSource(path);
    if (!source)
        return;
    const QSize size = previewArea_->contentsRect().size();
    const QImage picture = stretchToArea(source.get(), size.width(), size.height());
    if (picture.isNull())
        return;
    currentPath_ = path;
    previewArea_->setPixmap(QPixmap::fromImage(picture));
}

void VqtOpenImageDialog::previewToggled(bool on)
{
    gPreviewOn = on;
    if (on)
        updatePreview(currentPath_);
    else
        clearPreview();
}

namespace Vqt {

QStringList getOpenImageFileNames(const QString& filter, QString* workingFolder, QWidget* parent,
    const char* name, const QString& caption, int* filterIndex)
{
    QString folder = workingFolder && !workingFolder->isEmpty() ? *workingFolder : QDir::currentPath();
    if (!QDir(folder).exists())
        folder = QDir::homePath();
    const QString title = caption.isNull() ? Vqt::translate("DLG_File:OpenImages", "Open Images") : caption;

    VqtOpenImageDialog dialog(parent, title, folder, filter);
    if (name)
        dialog.setObjectName(QString::fromLatin1(name));
    if (dialog.exec() != QDialog::Accepted)
        return QStringList();

    QStringList files;
    for (const QString& file : dialog.selectedFiles()) {
        if (!file.isEmpty())
            files.append(QFileInfo(file).absoluteFilePath());
    }
    if (!files.isEmpty() && workingFolder)
        *workingFolder = QFileInfo(files.last()).absolutePath();
    if (!files.isEmpty() && filterIndex)
        *filterIndex = int(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
    return files;
}

QString windowsFilter(const QString& filter)
{
    QString result;
    for (const QString& one : splitFilters(filter)) {
        result += one + QChar(0);
        result += filterPatterns(one) + QChar(0);
    }
    result += QChar(0);
    return result;
}

QString filterPatterns(const QString& filter)
{
    static const QRegularExpression patterns(QStringLiteral("\\(([a-zA-Z0-9_.*? +;#\\[\\]]*)\\)$"));
    const QRegularExpressionMatch match = patterns.match(filter);
    QString result = match.hasMatch() ? match.captured(1) : filter;
    return result.replace(QLatin1Char(' '), QLatin1Char(';'));
}

} // namespace Vqt
