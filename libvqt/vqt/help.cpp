#include "libvqt/vqt/help.h"

#include "libvqt/vqt/app.h"
#include "libvqt/vqt/help_window.h"
#include "libvqt/vqt/message_box.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

VqtHelp::~VqtHelp() = default;

VqtHelp* VqtHelp::instance()
{
    static VqtHtmlHelp help;
    return &help;
}

void VqtHtmlHelp::setHelpFile(const QString& path)
{
    helpFile_ = path;
}

void VqtHtmlHelp::setNoHelpMessage(const QString& caption, const QString& text)
{
    caption_ = caption;
    text_ = text;
    messageSet_ = true;
}

QString VqtHtmlHelp::helpFile() const
{
    return helpFile_;
}

bool VqtHtmlHelp::showTopic(const QString& topic, int kind)
{
    if (topic.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || topic.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        QDesktopServices::openUrl(QUrl(topic));
        return true;
    }
    if (!topic.startsWith(QLatin1String("hhp://"), Qt::CaseInsensitive))
        return true;
    const QString page = topic.mid(topic.lastIndexOf(QLatin1String("//")) + 2);
    if (!openPage(page, kind) && messageSet_) {
        VqtApp* app = VqtApp::instance();
        Vqt::critical(app ? app->mainWidget() : nullptr, caption_, text_, Vqt::Ok);
    }
    return true;
}

bool VqtHtmlHelp::openPage(const QString& page, int kind) const
{
    if (kind < 1 || kind > 3 || helpFile_.isEmpty() || page.isEmpty())
        return false;
    // A page may name an anchor after '#'; the file itself must lie inside the help folder.
    const int hash = page.indexOf(QLatin1Char('#'));
    const QString file = hash < 0 ? page : page.left(hash);
    if (file.isEmpty() || QDir::isAbsolutePath(file) || file.contains(QLatin1Char('\\')))
        return false;
    const QStringList parts = file.split(QLatin1Char('/'));
    if (parts.contains(QLatin1String("..")))
        return false;
    const QString folder = QFileInfo(helpFile_).canonicalFilePath();
    const QFileInfo target(QDir(helpFile_).filePath(file));
    const QString canonical = target.canonicalFilePath();
    if (folder.isEmpty() || canonical.isEmpty() || !target.isFile()
        || !canonical.startsWith(folder + QLatin1Char('/')))
        return false;
    QUrl url = QUrl::fromLocalFile(canonical);
    if (hash >= 0)
        url.setFragment(page.mid(hash + 1));
    // The system fails where it has no way to a browser: no launcher (xdg-open) on the PATH and
    // no browser found in its place. The program's own window shows the page then.
    if (QDesktopServices::openUrl(url))
        return true;
    return VqtHelpWindow::showPage(folder, url) != nullptr;
}
