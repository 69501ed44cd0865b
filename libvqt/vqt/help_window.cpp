#include "libvqt/vqt/help_window.h"

#include "libvqt/vqt/app.h"
#include "libvqt/vqtcore/key_translator.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The one help window of the process; cleared by the window's deletion.
QPointer<VqtHelpWindow> theWindow;

// The canonical path of the file that url names when it is a file inside folder (a canonical
// path), else empty.
QString fileInside(const QString& folder, const QUrl& url)
{
    if (folder.isEmpty() || !url.isLocalFile())
        return QString();
    const QFileInfo info(url.toLocalFile());
    const QString path = info.canonicalFilePath();
    if (path.isEmpty() || !info.isFile() || !path.startsWith(folder + QLatin1Char('/')))
        return QString();
    return path;
}

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("mailto");
}

// A text browser that reads nothing outside the help folder: pictures and style sheets of a page
// come through loadResource as well as the pages themselves.
class HelpBrowser : public QTextBrowser
{
public:
    explicit HelpBrowser(QWidget* parent)
        : QTextBrowser(parent)
    {
    }

    QString folder;

    QVariant loadResource(int, const QUrl& name) override
    {
        const QString path = fileInside(folder, source().resolved(name));
        if (path.isEmpty())
            return QVariant();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QVariant();
        return file.readAll();
    }
};

} // namespace

struct VqtHelpWindow::Private {
    HelpBrowser* browser = nullptr;
    QAction* back = nullptr;
    QAction* forward = nullptr;
};

VqtHelpWindow::VqtHelpWindow()
    : QWidget(nullptr, Qt::Window)
    , d(new Private)
{
    setObjectName(QStringLiteral("VqtHelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing the main window ends the program even while the help is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("helpTools"));
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    d->back = tools->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QString());
    d->back->setObjectName(QStringLiteral("helpBack"));
    d->back->setShortcut(QKeySequence::Back);
    d->back->setEnabled(false);
    d->forward = tools->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QString());
    d->forward->setObjectName(QStringLiteral("helpForward"));
    d->forward->setShortcut(QKeySequence::Forward);
    d->forward->setEnabled(false);
    // Closed from the keyboard as other windows are: Escape, or the platform's Close (Ctrl+W).
    auto* closeAction = new QAction(this);
    closeAction->setObjectName(QStringLiteral("helpClose"));
    QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    closeKeys.prepend(QKeySequence(Qt::Key_Escape));
    if (!closeKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
        closeKeys.append(QKeySequence(Qt::CTRL | Qt::Key_W));
    closeAction->setShortcuts(closeKeys);
    closeAction->setShortcutContext(Qt::WindowShortcut);
    addAction(closeAction);
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    d->browser = new HelpBrowser(this);
    d->browser->setObjectName(QStringLiteral("helpBrowser"));
    d->browser->setOpenLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(d->browser);

    connect(d->back, &QAction::triggered, d->browser, &QTextBrowser::backward);
    connect(d->forward, &QAction::triggered, d->browser, &QTextBrowser::forward);
    connect(d->browser, &QTextBrowser::backwardAvailable, d->back, &QAction::setEnabled);
    connect(d->browser, &QTextBrowser::forwardAvailable, d->forward, &QAction::setEnabled);
    connect(d->browser, &QTextBrowser::anchorClicked, this, &VqtHelpWindow::openLink);
    connect(d->browser, &QTextBrowser::sourceChanged, this, &VqtHelpWindow::updateTitle);
    if (VqtApp* app = VqtApp::instance()) {
        if (QWidget* main = app->mainWidget())
            connect(main, &QObject::destroyed, this, [this] { delete this; });
        if (!app->windowIcon().isNull())
            setWindowIcon(app->windowIcon());
    }
    languageChange();
    resize(720, 760);
}

VqtHelpWindow::~VqtHelpWindow() = default;

VqtHelpWindow* VqtHelpWindow::instance()
{
    return theWindow;
}

VqtHelpWindow* VqtHelpWindow::showPage(const QString& folder, const QUrl& page)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (fileInside(canonicalFolder, page).isEmpty())
        return nullptr;
    VqtHelpWindow* window = theWindow;
    if (!window) {
        window = new VqtHelpWindow;
        theWindow = window;
    }
    // A modal dialog blocks every window outside it: the help of a dialog that asks for it goes
    // with the dialog, so that it can be read, scrolled and followed while the dialog is open.
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == window)
        owner = window->parentWidget();
    if (window->parentWidget() != owner)
        window->setParent(owner, Qt::Window);
    // Another folder (the language changed) starts a history of its own: Back must not leave it.
    const bool otherFolder = canonicalFolder != window->d->browser->folder;
    window->d->browser->folder = canonicalFolder;
    window->d->browser->setSource(page);
    if (otherFolder)
        window->d->browser->clearHistory();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QTextBrowser* VqtHelpWindow::browser() const
{
    return d->browser;
}

QString VqtHelpWindow::folder() const
{
    return d->browser->folder;
}

void VqtHelpWindow::openLink(const QUrl& link)
{
    const QUrl target = d->browser->source().resolved(link);
    if (isWebAddress(target))
        QDesktopServices::openUrl(target);
    else if (!fileInside(d->browser->folder, target).isEmpty())
        d->browser->setSource(target);
}

void VqtHelpWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(event);
}

void VqtHelpWindow::languageChange()
{
    d->back->setText(Vqt::translate("GUI_Help:Back", "Back"));
    d->forward->setText(Vqt::translate("GUI_Help:Forward", "Forward"));
    updateTitle();
}

void VqtHelpWindow::updateTitle()
{
    const QString page = d->browser->documentTitle();
    if (page.isEmpty())
        setWindowTitle(Vqt::translate("GUI_Help:Caption", "Help"));
    else
        setWindowTitle(Vqt::translate("GUI_Help:Title", "%1 - Help").arg(page));
}
