#include "libvqt/vqt/help.h"

#include "libvqt/vqt/help_window.h"
#include "libvqt/vqt/resource_locator.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <memory>

// Records every address the help hands to the desktop instead of opening it.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    UrlRecorder()
    {
        for (const char* scheme : { "http", "https", "file" })
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlRecorder() override
    {
        for (const char* scheme : { "http", "https", "file" })
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

namespace {

// An empty PATH while it lives: no launcher (xdg-open) and no browser to be found.
class ScopedEmptyPath
{
public:
    ScopedEmptyPath()
        : saved_(qgetenv("PATH"))
    {
        qputenv("PATH", vqt_test::scratchDir("empty_path").toLocal8Bit());
    }
    ~ScopedEmptyPath() { qputenv("PATH", saved_); }

private:
    QByteArray saved_;
};

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html></html>");
}

TEST(Help, TopicsOpenWebAddressesAndPagesOfTheHelpFolder)
{
    const QString base = vqt_test::scratchDir("help");
    const QString folder = base + "/help";
    touch(folder + "/index.html");
    touch(folder + "/steps/mask.html");
    touch(base + "/secret.html");
    VqtHtmlHelp help;
    help.setHelpFile(folder);
    UrlRecorder recorder;
    int boxes = 0;
    QString text;
    vqt_test::ModalWatcher watcher([&](QWidget* modal) {
        ++boxes;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });

    // Nothing to show yet for refused topics: no message was given.
    EXPECT_TRUE(help.showTopic("hhp://help//missing.html", 1));
    EXPECT_TRUE(help.showTopic("hhp://help//index.html", 4));
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes, 0);
    EXPECT_TRUE(recorder.urls.isEmpty());

    EXPECT_TRUE(help.showTopic("HTTP://example.org/a", 1));
    EXPECT_TRUE(help.showTopic("https://example.org/b", 1));
    EXPECT_TRUE(help.showTopic("ftp://example.org/c", 1)); // neither kind: refused
    EXPECT_TRUE(help.showTopic("hhp://help.chm//index.html", 1));
    EXPECT_TRUE(help.showTopic("hhp://x//y//steps/mask.html#pen", 2));
    EXPECT_TRUE(help.showTopic("hhp://index.html", 3));
    const QList<QUrl> expected { QUrl("HTTP://example.org/a"), QUrl("https://example.org/b"),
        QUrl::fromLocalFile(folder + "/index.html"), QUrl::fromLocalFile(folder + "/steps/mask.html#pen"),
        QUrl::fromLocalFile(folder + "/index.html") };
    ASSERT_EQ(recorder.urls.size(), expected.size());
    EXPECT_EQ(recorder.urls[0].toString(), "http://example.org/a");
    EXPECT_EQ(recorder.urls[1], expected[1]);
    EXPECT_EQ(recorder.urls[2], expected[2]);
    EXPECT_EQ(recorder.urls[3].toLocalFile(), folder + "/steps/mask.html");
    EXPECT_EQ(recorder.urls[3].fragment(), "pen");
    EXPECT_EQ(recorder.urls[4], expected[4]);

    // Once a message is given, every refused topic shows it.
    help.setNoHelpMessage("Vyk3D", "No help for this.");
    const char* const refused[] = {
        "hhp://help//missing.html", // no such page
        "hhp://help//../secret.html", // leaves the folder
        "hhp://help//steps/../../secret.html",
        "hhp:///etc/passwd", // absolute
        "hhp://help//", // no page
        "ftp://example.org/c", // neither kind
        "Move the camera closer to the object.", // no topic at all
        "",
    };
    recorder.urls.clear();
    for (const char* topic : refused) {
        SCOPED_TRACE(topic);
        const int before = boxes;
        EXPECT_TRUE(help.showTopic(topic, 1));
        EXPECT_EQ(boxes, before + 1);
    }
    EXPECT_EQ(text, "No help for this.  ");
    const int before = boxes;
    EXPECT_TRUE(help.showTopic("hhp://help//index.html", 4));
    EXPECT_EQ(boxes, before + 1);
    EXPECT_TRUE(recorder.urls.isEmpty());
}

// The toolbar button of one of the help window's actions.
QToolButton* helpButton(VqtHelpWindow* window, const char* action)
{
    auto* tools = window->findChild<QToolBar*>("helpTools");
    auto* a = window->findChild<QAction*>(action);
    return tools && a ? qobject_cast<QToolButton*>(tools->widgetForAction(a)) : nullptr;
}

TEST(Help, WithoutALauncherPagesOfBothLanguagesOpenInTheProgramsOwnWindow)
{
    struct Case {
        const char* language;
        const char* title;
        const char* heading;
        const char* back;
    };
    for (const Case& c : { Case { "1033", "Help - Help", "Help", "Back" },
             Case { "1031", "Hilfe - Hilfe", "Hilfe", "Zurück" } }) {
        SCOPED_TRACE(c.language);
        std::unique_ptr<vqt_test::ScopedGerman> german;
        if (QString(c.language) == "1031")
            german = std::make_unique<vqt_test::ScopedGerman>();
        VqtHtmlHelp help;
        help.setHelpFile(vqt_test::appDir() + "/" + c.language + "/help");
        help.setNoHelpMessage("Vyk3D", "No help for this.");
        ScopedEmptyPath noLauncher;
        int boxes = 0;
        vqt_test::ModalWatcher watcher([&](QWidget* modal) {
            ++boxes;
            modal->close();
        });
        EXPECT_TRUE(help.showTopic("hhp://help.chm//index.html", 1));
        VqtHelpWindow* window = VqtHelpWindow::instance();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), c.title);
        EXPECT_EQ(helpButton(window, "helpBack")->text(), c.back);
        EXPECT_FALSE(helpButton(window, "helpBack")->isEnabled());
        EXPECT_TRUE(window->browser()->toPlainText().startsWith(c.heading));
        // A page that is not there still gets the message, and the window stays on its page.
        EXPECT_TRUE(help.showTopic("hhp://help.chm//missing.html", 1));
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(window->windowTitle(), c.title);
        delete window;
        EXPECT_EQ(VqtHelpWindow::instance(), nullptr);
    }
}

TEST(Help, WhenTheSystemOpensNothingThePageOpensInTheProgramsOwnWindow)
{
    // Whatever the PATH holds, the offscreen platform opens no address.
    VqtHtmlHelp help;
    help.setHelpFile(vqt_test::appDir() + "/1033/help");
    EXPECT_TRUE(help.showTopic("hhp://index.html", 2));
    ASSERT_NE(VqtHelpWindow::instance(), nullptr);
    EXPECT_EQ(VqtHelpWindow::instance()->browser()->source(),
        QUrl::fromLocalFile(QFileInfo(vqt_test::appDir() + "/1033/help/index.html").canonicalFilePath()));
    delete VqtHelpWindow::instance();
}

// A launcher that answers with the given exit status, alone on the PATH while it lives.
class ScopedLauncher
{
public:
    explicit ScopedLauncher(int status)
        : saved_(qgetenv("PATH"))
    {
        const QString dir = vqt_test::scratchDir(QStringLiteral("launcher_%1").arg(status));
        QFile script(dir + "/xdg-open");
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nexit %1\n").arg(status).toLatin1());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir.toLocal8Bit());
    }
    ~ScopedLauncher() { qputenv("PATH", saved_); }

private:
    QByteArray saved_;
};

// Sees the launcher's process object go, which the program lets go once it has handled the
// launcher's exit.
class LauncherEndWatch : public QObject
{
public:
    LauncherEndWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~LauncherEndWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool ended() const { return ended_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DeferredDelete && qobject_cast<QProcess*>(watched))
            ended_ = true;
        return false;
    }

private:
    bool ended_ = false;
};

TEST(Help, TheProgramsWindowShowsThePageWhereTheLauncherFindsNoBrowser)
{
    VqtHtmlHelp help;
    help.setHelpFile(vqt_test::appDir() + "/1033/help");
    help.installLauncher();
    const QUrl page = QUrl::fromLocalFile(QFileInfo(vqt_test::appDir() + "/1033/help/index.html").canonicalFilePath());
    {
        // A launcher that opened a browser: the program shows nothing of its own.
        ScopedLauncher launcher(0);
        LauncherEndWatch watch;
        EXPECT_TRUE(help.showTopic("hhp://index.html", 2));
        // The launcher's exit, which is what the program waits for.
        EXPECT_TRUE(vqt_test::waitFor([&] { return watch.ended(); }));
        vqt_test::settle();
        EXPECT_EQ(VqtHelpWindow::instance(), nullptr);
    }
    for (int status : { 3, 4 }) {
        // "No method available" and "action failed": the page shows in the program.
        ScopedLauncher launcher(status);
        EXPECT_TRUE(help.showTopic("hhp://index.html", 2));
        EXPECT_TRUE(vqt_test::waitFor([] { return VqtHelpWindow::instance() != nullptr; })) << status;
        if (VqtHelpWindow::instance()) {
            EXPECT_EQ(VqtHelpWindow::instance()->browser()->source(), page) << status;
        }
        delete VqtHelpWindow::instance();
    }
    {
        // No launcher at all.
        ScopedEmptyPath empty;
        EXPECT_TRUE(help.showTopic("hhp://index.html", 2));
        EXPECT_TRUE(vqt_test::waitFor([] { return VqtHelpWindow::instance() != nullptr; }));
        delete VqtHelpWindow::instance();
    }
    QDesktopServices::unsetUrlHandler("file");
}


// The objects the application object holds as children, which it deletes as it goes.
QSet<QObject*> applicationChildren()
{
    const QObjectList children = QCoreApplication::instance()->children();
    return QSet<QObject*>(children.begin(), children.end());
}

// The launcher goes with its help, with the application object or when it is installed again, and
// each time it has unset itself first: the desktop services warn at every exit of the program when
// a handler they hold is destroyed. Where it went with the application object, its help does not
// delete it again.
TEST(Help, TheLauncherUnsetsItselfBeforeItGoes)
{
    vqt_test::WarningCatcher catcher;
    const QSet<QObject*> before = applicationChildren();
    {
        VqtHtmlHelp help;
        help.installLauncher();
        EXPECT_EQ(applicationChildren().size(), before.size() + 1);
        help.installLauncher(); // the first one goes
        EXPECT_EQ(applicationChildren().size(), before.size() + 1);
    }
    EXPECT_EQ(applicationChildren(), before);
    EXPECT_TRUE(catcher.warnings.isEmpty()) << catcher.warnings.join('\n').toStdString();

    VqtHtmlHelp help;
    help.installLauncher();
    const QSet<QObject*> launchers = applicationChildren() - before;
    ASSERT_EQ(launchers.size(), 1);
    // As the application object deletes its children.
    delete *launchers.begin();
    EXPECT_TRUE(catcher.warnings.isEmpty()) << catcher.warnings.join('\n').toStdString();
}

TEST(Help, PagesOfBothLanguagesAreInstalledBesideTheTranslations)
{
    for (const char* language : { "1033", "1031" })
        EXPECT_TRUE(QFile::exists(vqt_test::appDir() + "/" + language + "/help/index.html")) << language;
    EXPECT_EQ(VqtLanguageFolderLocator::instance()->findDirectory("help"), vqt_test::appDir() + "/1033/help");
    EXPECT_EQ(VqtHelp::instance(), VqtHelp::instance());
}

} // namespace

#include "help_test.moc"
