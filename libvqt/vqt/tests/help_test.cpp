#include "libvqt/vqt/help.h"

#include "libvqt/vqt/resource_locator.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QUrl>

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
    EXPECT_TRUE(help.showTopic("ftp://example.org/c", 1)); // neither kind: ignored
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

TEST(Help, PagesOfBothLanguagesAreInstalledBesideTheTranslations)
{
    for (const char* language : { "1033", "1031" })
        EXPECT_TRUE(QFile::exists(vqt_test::appDir() + "/" + language + "/help/index.html")) << language;
    EXPECT_EQ(VqtLanguageFolderLocator::instance()->findDirectory("help"), vqt_test::appDir() + "/1033/help");
    EXPECT_EQ(VqtHelp::instance(), VqtHelp::instance());
}

} // namespace

#include "help_test.moc"
