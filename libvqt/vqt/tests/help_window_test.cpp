#include "libvqt/vqt/help_window.h"

#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

// Records the addresses that the window hands to the system.
class SystemRecorder : public QObject
{
    Q_OBJECT

public:
    SystemRecorder()
    {
        for (const char* scheme : { "http", "https", "mailto", "file" })
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~SystemRecorder() override
    {
        for (const char* scheme : { "http", "https", "mailto", "file" })
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// Follows which windows the application reports as blocked by a modal window.
class BlockedWindows : public QObject
{
public:
    BlockedWindows() { qApp->installEventFilter(this); }
    ~BlockedWindows() override { qApp->removeEventFilter(this); }
    QSet<QObject*> blocked;

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::WindowBlocked)
            blocked.insert(object);
        else if (event->type() == QEvent::WindowUnblocked)
            blocked.remove(object);
        return false;
    }
};

namespace {

void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class HelpWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString base = vqt_test::scratchDir("help_window");
        folder = QFileInfo(base).canonicalFilePath() + "/help";
        write(folder + "/a.html",
            "<html><head><title>Page A</title></head><body><p>"
            "<a href=\"b.html\">to b</a> <a href=\"sub/c.html#end\">to c</a> "
            "<a href=\"../outside.html\">to outside</a> <a href=\"http://example.org/x\">to web</a> "
            "<a href=\"missing.html\">to missing</a></p></body></html>");
        write(folder + "/b.html", "<html><head><title>Page B</title></head><body><p>B</p></body></html>");
        write(folder + "/sub/c.html",
            "<html><head><title>Page C</title></head><body><p>C</p><img src=\"pic.png\">"
            "<img src=\"../../outside.png\"><p><a name=\"end\">end</a></p></body></html>");
        write(folder + "/sub/pic.png", "not really a picture");
        write(base + "/outside.html", "<html><head><title>Outside</title></head></html>");
        write(base + "/outside.png", "secret");
    }

    void TearDown() override { delete VqtHelpWindow::instance(); }

    static QUrl page(const QString& path) { return QUrl::fromLocalFile(path); }

    // Clicks the link whose text is text, as a user would.
    static void clickLink(VqtHelpWindow* window, const QString& text)
    {
        QTextBrowser* browser = window->browser();
        const QTextCursor found = browser->document()->find(text);
        ASSERT_FALSE(found.isNull()) << text.toStdString();
        QTextCursor inside(browser->document());
        inside.setPosition(found.selectionStart() + 1);
        const QPoint at = browser->cursorRect(inside).center();
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }

    static QToolButton* button(VqtHelpWindow* window, const char* action)
    {
        auto* tools = window->findChild<QToolBar*>("helpTools");
        return qobject_cast<QToolButton*>(tools->widgetForAction(window->findChild<QAction*>(action)));
    }

    QString folder;
};

TEST_F(HelpWindow, LinksInsideTheFolderOpenInTheWindowWithBackAndForward)
{
    SystemRecorder system;
    VqtHelpWindow* window = VqtHelpWindow::showPage(folder, page(folder + "/a.html"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->windowTitle(), "Page A - Help");
    EXPECT_EQ(button(window, "helpBack")->text(), "Back");
    EXPECT_EQ(button(window, "helpForward")->text(), "Forward");

    clickLink(window, "to b");
    EXPECT_EQ(window->windowTitle(), "Page B - Help");
    EXPECT_TRUE(button(window, "helpBack")->isEnabled());
    EXPECT_FALSE(button(window, "helpForward")->isEnabled());
    QTest::mouseClick(button(window, "helpBack"), Qt::LeftButton);
    EXPECT_EQ(window->windowTitle(), "Page A - Help");
    EXPECT_TRUE(button(window, "helpForward")->isEnabled());
    QTest::mouseClick(button(window, "helpForward"), Qt::LeftButton);
    EXPECT_EQ(window->windowTitle(), "Page B - Help");
    QTest::mouseClick(button(window, "helpBack"), Qt::LeftButton);

    // Leaving the folder, and a page that is not there, go nowhere; a web address goes to the
    // system and the window stays where it was.
    for (const char* refused : { "to outside", "to missing" }) {
        clickLink(window, refused);
        EXPECT_EQ(window->windowTitle(), "Page A - Help") << refused;
    }
    EXPECT_TRUE(system.urls.isEmpty());
    clickLink(window, "to web");
    ASSERT_EQ(system.urls.size(), 1);
    EXPECT_EQ(system.urls.first(), QUrl("http://example.org/x"));
    EXPECT_EQ(window->windowTitle(), "Page A - Help");

    // A page in a sub-folder, at an anchor; its pictures come only from inside the folder.
    clickLink(window, "to c");
    EXPECT_EQ(window->windowTitle(), "Page C - Help");
    EXPECT_EQ(window->browser()->source(), QUrl(page(folder + "/sub/c.html").toString() + "#end"));
    EXPECT_EQ(window->browser()->loadResource(QTextDocument::ImageResource, QUrl("pic.png")).toByteArray(),
        "not really a picture");
    EXPECT_FALSE(
        window->browser()->loadResource(QTextDocument::ImageResource, QUrl("../../outside.png")).isValid());
    EXPECT_EQ(system.urls.size(), 1);
}

// Escape and Ctrl+W close the window wherever its focus is, also while a modal dialog that asked
// for it is open (the dialog stays).
TEST_F(HelpWindow, EscapeAndCtrlWCloseIt)
{
    struct Case {
        const char* what;
        QKeyCombination key;
        bool inDialog;
    };
    const Case cases[] = {
        { "Escape", Qt::Key_Escape, false },
        { "Ctrl+W", Qt::CTRL | Qt::Key_W, false },
        { "Escape over a dialog", Qt::Key_Escape, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<QDialog> dialog;
        if (c.inDialog) {
            dialog = new QDialog;
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        }
        QPointer<VqtHelpWindow> window = VqtHelpWindow::showPage(folder, page(folder + "/a.html"));
        ASSERT_TRUE(window);
        // The user brings the help window to the front (a dialog that showed just before may
        // still take the activation).
        window->activateWindow();
        ASSERT_TRUE(vqt_test::waitFor([&] { return QApplication::activeWindow() == window; }));
        window->browser()->setFocus();
        QTest::keyClick(window->browser(), c.key.key(), c.key.keyboardModifiers());
        EXPECT_TRUE(vqt_test::waitFor([&] { return window.isNull(); }));
        EXPECT_EQ(VqtHelpWindow::instance(), nullptr);
        if (c.inDialog) {
            EXPECT_TRUE(dialog && dialog->isVisible());
            delete dialog;
        }
    }
}

TEST_F(HelpWindow, HelpAskedForInAModalDialogCanBeUsedWhileTheDialogIsOpen)
{
    BlockedWindows blocked;
    auto* dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    VqtHelpWindow* window = VqtHelpWindow::showPage(folder, page(folder + "/a.html"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), dialog);
    EXPECT_TRUE(window->isWindow());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_FALSE(blocked.blocked.contains(window));
    clickLink(window, "to b");
    EXPECT_EQ(window->windowTitle(), "Page B - Help");

    // Once the dialog is gone, help from elsewhere gets a window of its own again.
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(VqtHelpWindow::instance(), nullptr);
    window = VqtHelpWindow::showPage(folder, page(folder + "/b.html"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), nullptr);
}

TEST_F(HelpWindow, OnlyFilesInsideTheFolderAreShownAndOneWindowServesThemAll)
{
    EXPECT_EQ(VqtHelpWindow::showPage(folder, page(folder + "/../outside.html")), nullptr);
    EXPECT_EQ(VqtHelpWindow::showPage(folder, page(folder + "/missing.html")), nullptr);
    EXPECT_EQ(VqtHelpWindow::showPage(folder, page(folder + "/sub")), nullptr);
    EXPECT_EQ(VqtHelpWindow::showPage(folder, QUrl("http://example.org/a.html")), nullptr);
    EXPECT_EQ(VqtHelpWindow::instance(), nullptr);

    VqtHelpWindow* first = VqtHelpWindow::showPage(folder, page(folder + "/a.html"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(VqtHelpWindow::showPage(folder, page(folder + "/b.html")), first);
    EXPECT_EQ(first->windowTitle(), "Page B - Help");
    // A page of another folder (the other language) starts a history of its own.
    const QString other = QFileInfo(vqt_test::scratchDir("help_window_other")).canonicalFilePath();
    write(other + "/b.html", "<html><head><title>Seite B</title></head></html>");
    EXPECT_EQ(VqtHelpWindow::showPage(other, page(other + "/b.html")), first);
    EXPECT_EQ(first->folder(), other);
    EXPECT_FALSE(first->browser()->isBackwardAvailable());

    // Closing the window deletes it; the next page makes a new one.
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(VqtHelpWindow::instance(), nullptr);
}

} // namespace

#include "help_window_test.moc"
