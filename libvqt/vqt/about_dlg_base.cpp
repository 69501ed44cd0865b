#include "libvqt/vqt/about_dlg_base.h"

#include "libvqt/vqt/fonts.h"
#include "libvqt/vqt/key_translator.h"
#include "ui_about_dlg_base.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace {

// The built-in pictures: plain gradients in the form's colours, shown until the language folders
// give better ones.
QPixmap builtInPicture(int width, int height, const QColor& from, const QColor& to)
{
    QPixmap picture(width, height);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

} // namespace

VqtAboutDlgBase::VqtAboutDlgBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , ui(new Ui_VqtAboutDlgBase)
{
    ui->setupUi(this);
    // The faces by name, each falling back to a sans serif that writes Latin.
    ui->m_version->setFont(Vqt::namedFont({ QStringLiteral("Verdana") }, QFont::SansSerif, 12, QFont::Bold));
    ui->m_contact->setFont(Vqt::namedFont({ QStringLiteral("Verdana") }, QFont::SansSerif));
    ui->m_copyright->setFont(Vqt::namedFont({ QStringLiteral("Arial") }, QFont::SansSerif));
    setObjectName(name ? QString::fromUtf8(name) : QStringLiteral("AboutDlgBase"));
    setModal(modal);
    QPalette background = palette();
    background.setColor(QPalette::Window, baseColor());
    setPalette(background);
    setAutoFillBackground(true);
    const QColor deep(64, 96, 128);
    ui->pixmapLabelLeft->setPixmap(builtInPicture(200, 93, deep, baseColor()));
    ui->pixmapLabelMiddle->setPixmap(builtInPicture(20, 93, baseColor(), baseColor()));
    ui->pixmapLabelRight->setPixmap(builtInPicture(388, 93, baseColor(), deep));
    languageChange();
    resize(QSize(608, 466).expandedTo(minimumSizeHint()));
}

VqtAboutDlgBase::~VqtAboutDlgBase()
{
    delete ui;
}

QColor VqtAboutDlgBase::baseColor()
{
    return QColor(232, 237, 240);
}

void VqtAboutDlgBase::languageChange()
{
    setWindowTitle(Vqt::translate("DLG_About:Title", "About"));
    ui->m_contact->setText(Vqt::translate("DLG_About:Contact"));
    ui->m_copyright->clear();
    ui->pushButtonOk->setText(Vqt::translate("Default:OK", "OK"));
    ui->pushButtonOk->setShortcut(QKeySequence());
}
