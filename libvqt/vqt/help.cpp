#include "libvqt/vqt/help.h"

#include "libvqt/vqt/app.h"
#include "libvqt/vqt/help_window.h"
#include "libvqt/vqt/message_box.h"
#include "libvqt/vqtcore/key_translator.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

namespace {

// How long at most the user is told that help is opening: a launcher that started a browser may
// wait for it to end, and the browser's window is sign enough by then.
constexpr int kOpeningNoticeMs = 15000;

// While the launcher looks for a browser, which takes seconds where it finds none, the user sees
// that help is on its way: a busy cursor over the program's windows and a status-bar text in the
// main window. It ends when its launcher ends (it is the launcher's child), when the program shows
// the page itself, or after kOpeningNoticeMs.
class OpeningNotice : public QObject
{
public:
    explicit OpeningNotice(QObject* launcher)
        : QObject(launcher)
        , text_(Vqt::translate("GUI_Help:Opening", "Opening help..."))
    {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        VqtApp* app = VqtApp::instance();
        if (auto* window = qobject_cast<QMainWindow*>(app ? app->mainWidget() : nullptr)) {
            statusBar_ = window->statusBar();
            statusBar_->showMessage(text_);
        }
        QTimer::singleShot(kOpeningNoticeMs, this, &OpeningNotice::end);
    }
    ~OpeningNotice() override { end(); }

    void end()
    {
        if (ended_)
            return;
        ended_ = true;
        QApplication::restoreOverrideCursor();
        // Only the notice's own text: a later message stays.
        if (statusBar_ && statusBar_->currentMessage() == text_)
            statusBar_->clearMessage();
    }

private:
    QString text_;
    QPointer<QStatusBar> statusBar_;
    bool ended_ = false;
};

// The desktop services' handler of file addresses that VqtHtmlHelp::installLauncher installs. A
// child of the application object, which deletes it as it goes unless its help did first; either
// way it unsets itself before it is destroyed, which the desktop services require of a handler.
class HelpLauncher : public QObject
{
    Q_OBJECT

public:
    explicit HelpLauncher(const VqtHtmlHelp* help)
        : QObject(QCoreApplication::instance())
        , help_(help)
    {
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
    }
    ~HelpLauncher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

public slots:
    void open(const QUrl& url);

private:
    void showInProgram(const QUrl& url) const;

    const VqtHtmlHelp* help_;
};

void HelpLauncher::showInProgram(const QUrl& url) const
{
    const QString folder = QFileInfo(help_->helpFile()).canonicalFilePath();
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (!folder.isEmpty() && file.startsWith(folder + QLatin1Char('/')))
        VqtHelpWindow::showPage(folder, url);
}

void HelpLauncher::open(const QUrl& url)
{
    // No parent: a browser that the launcher becomes may outlive the program, and a process
    // object destroyed with its parent would end it.
    auto* process = new QProcess;
    auto* notice = new OpeningNotice(process);
    connect(process, &QProcess::finished, this,
        [this, process, notice, url](int code, QProcess::ExitStatus status) {
            notice->end();
            if (status != QProcess::NormalExit || code != 0)
                showInProgram(url);
            process->deleteLater();
        });
    connect(
        process, &QProcess::errorOccurred, this, [this, process, notice, url](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            notice->end();
            showInProgram(url);
            process->deleteLater();
        });
    process->start(QStringLiteral("xdg-open"), { url.toString() });
}

bool isWebAddress(const QString& topic)
{
    return topic.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || topic.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

VqtHelp::~VqtHelp() = default;

VqtHelp* VqtHelp::instance()
{
    // Never destroyed: a process may end through exit() while the application object still
    // lives (the toolkit ends so when the display goes), and the launcher, the application's
    // child, may only be unset while the desktop services still exist.
    static VqtHtmlHelp* const help = new VqtHtmlHelp;
    return help;
}

bool VqtHelp::isTopic(const QString& text)
{
    return isWebAddress(text) || text.startsWith(QLatin1String("hhp://"), Qt::CaseInsensitive);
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

VqtHtmlHelp::~VqtHtmlHelp()
{
    delete launcher_;
}

void VqtHtmlHelp::installLauncher()
{
    delete launcher_;
    launcher_ = new HelpLauncher(this);
}

bool VqtHtmlHelp::showTopic(const QString& topic, int kind)
{
    if (isWebAddress(topic)) {
        QDesktopServices::openUrl(QUrl(topic));
        return true;
    }
    // Anything else that is no page of the help folder is refused as a page that is not there
    // is: the user who asked for help hears that there is none rather than nothing at all.
    const bool opened = topic.startsWith(QLatin1String("hhp://"), Qt::CaseInsensitive)
        && openPage(topic.mid(topic.lastIndexOf(QLatin1String("//")) + 2), kind);
    if (!opened && messageSet_) {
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

#include "help.moc"
