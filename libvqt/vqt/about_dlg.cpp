#include "libvqt/vqt/about_dlg.h"

#include "libvqt/vqt/resource_locator.h"
#include "libvqt/vqtcore/key_translator.h"
#include "ui_about_dlg_base.h"

#include <QImage>
#include <QPixmap>
#include <QtGlobal>

#include <cstdio>

#include <jpeglib.h>

#include <jerror.h>
#include <lapacke.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

struct VqtAboutDlg::Private {
    QString appName;
    QString versionMajor = QStringLiteral("0");
    QString versionMinor = QStringLiteral("0");
    QString build = QStringLiteral("0000");
};

namespace {

// Sets the background a widget paints.
void setBackground(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QPixmap loadPicture(const char* name)
{
    const QImage image = VqtLanguageFolderLocator::instance()->loadImage(QString::fromLatin1(name));
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace

VqtAboutDlg::VqtAboutDlg(QWidget* parent, const char* name)
    : VqtAboutDlgBase(parent, name, false)
    , d(new Private)
{
    fillTexts();
    if (parent && isWindow() && !parent->window()->windowIcon().isNull())
        setWindowIcon(parent->window()->windowIcon());

    const QPixmap left = loadPicture("about_left.png");
    if (!left.isNull()) {
        ui->pixmapLabelLeft->setPixmap(left);
        const QColor corner = left.toImage().pixelColor(0, 0);
        setBackground(this, QPalette::Window, corner);
        setBackground(ui->m_version, QPalette::Window, corner);
        setBackground(ui->m_contact, QPalette::Window, corner);
        setBackground(ui->m_copyright->viewport(), QPalette::Base, QColor(244, 246, 248));
    }
    const QPixmap middle = loadPicture("about_middle.png");
    if (!middle.isNull())
        ui->pixmapLabelMiddle->setPixmap(middle);
    const QPixmap right = loadPicture("about_right.png");
    if (!right.isNull())
        ui->pixmapLabelRight->setPixmap(right);
}

VqtAboutDlg::~VqtAboutDlg()
{
    delete d;
}

void VqtAboutDlg::setAppName(const QString& name)
{
    d->appName = name;
    fillTexts();
}

void VqtAboutDlg::setVersion(const QString& major, const QString& minor, const QString& build)
{
    d->versionMajor = major;
    d->versionMinor = minor;
    d->build = build;
    fillTexts();
}

QString VqtAboutDlg::versionText() const
{
    return d->versionMajor + QLatin1Char('.') + d->versionMinor + QLatin1Char('-') + d->build;
}

void VqtAboutDlg::fillTexts()
{
    ui->m_version->setText(Vqt::translate("DLG_About:Version", "Version %1").arg(versionText())
        + QLatin1Char('\n') + Vqt::translate("GUI_Common:Copyright"));
    ui->m_copyright->setPlainText(QString::fromUtf8(Vqt::creditsText()));
}

QDialog* VqtAboutDlg::create(QWidget* parent, const QString& objectName, const QString& appName,
    const QString& major, const QString& minor, const QString& build)
{
    auto* dialog = new VqtAboutDlg(parent, objectName.toUtf8().constData());
    dialog->setAppName(appName);
    dialog->setVersion(major, minor, build);
    return dialog;
}

namespace Vqt {

QByteArray creditsText()
{
    const QByteArray lead = "Portions of this software are based in part on ";
    QByteArray text;

    text += lead + "Qt " + qVersion() + ", used under the GNU Lesser General Public License version 3.\n\n";

    text += lead + "Libpng, " + QByteArray(png_get_copyright(nullptr)).trimmed() + "\nlibpng "
        + png_get_libpng_ver(nullptr) + " is used under the PNG Reference Library License version 2.\n\n";

    jpeg_error_mgr jpegErrors;
    jpeg_std_error(&jpegErrors);
    const char* jpegVersion = jpegErrors.jpeg_message_table[JMSG_VERSION];
    const char* jpegCopyright = jpegErrors.jpeg_message_table[JMSG_COPYRIGHT];
    text += lead + "the work of the Independent JPEG Group (libjpeg-turbo, version "
        + QByteArray(jpegVersion ? jpegVersion : "unknown").simplified() + ").\n"
        + (jpegCopyright ? jpegCopyright : "")
        + "\nlibjpeg-turbo is used under the IJG License and the Modified (3-clause) BSD License.\n\n";

    text += lead + "LibTIFF. " + QByteArray(TIFFGetVersion()).trimmed()
        + "\nUsed under the LibTIFF license: permission to use, copy, modify, distribute and sell the "
          "software "
          "is granted provided that the copyright notices and the permission notice appear in all "
          "copies.\n\n";

    lapack_int major = 0, minor = 0, patch = 0;
    LAPACKE_ilaver(&major, &minor, &patch);
    text += lead + "BLAS and LAPACK " + QByteArray::number(major) + '.' + QByteArray::number(minor) + '.'
        + QByteArray::number(patch)
        + ". Copyright (c) The University of Tennessee and The University of Tennessee Research Foundation, "
          "The University of California Berkeley and The University of Colorado Denver; used under the "
          "Modified (3-clause) BSD License.\n\n";

    text += lead
        + "MINPACK (C/C++ MINPACK). This product includes software developed by the University of Chicago, "
          "as Operator of Argonne National Laboratory.\n\n";

    text += lead + "zlib " + zlibVersion()
        + ", (C) Jean-loup Gailly and Mark Adler, used under the zlib License.\n";
    return text;
}

} // namespace Vqt
