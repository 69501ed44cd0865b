#include "libvqt/vqt/whats_this.h"

#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QWhatsThis>
#include <QWhatsThisClickedEvent>

// Records the addresses the help opens.
class LinkRecorder : public QObject
{
    Q_OBJECT

public:
    LinkRecorder() { QDesktopServices::setUrlHandler("https", this, "open"); }
    ~LinkRecorder() override { QDesktopServices::unsetUrlHandler("https"); }
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

namespace {

QWidget* whatsThisPopup()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && QByteArray(widget->metaObject()->className()) == "QWhatsThat")
            return widget;
    }
    return nullptr;
}

TEST(WhatsThis, AddingAgainReplacesTheText)
{
    QPushButton button;
    Vqt::WhatsThis::add(&button, "first");
    QPointer<Vqt::WhatsThis> first = Vqt::WhatsThis::find(&button);
    ASSERT_TRUE(first);
    Vqt::WhatsThis::add(&button, "second");
    EXPECT_TRUE(first.isNull());
    Vqt::WhatsThis* second = Vqt::WhatsThis::find(&button);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text(QPoint(1, 1)), "second");
    EXPECT_EQ(button.whatsThis(), "second");
    EXPECT_EQ(button.findChildren<Vqt::WhatsThis*>().size(), 1);
    Vqt::WhatsThis::add(nullptr, "nothing");
}

TEST(WhatsThis, ShowsItsTextAndOpensClickedLinksOnce)
{
    QPushButton button("Button");
    button.resize(80, 30);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    Vqt::WhatsThis::add(&button, "<a href=\"https://help.example/button\">Button</a> does things.");

    QHelpEvent ask(QEvent::WhatsThis, QPoint(5, 5), button.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&button, &ask);
    QWidget* popup = whatsThisPopup();
    ASSERT_NE(popup, nullptr);
    QWhatsThis::hideText();

    LinkRecorder recorder;
    QWhatsThisClickedEvent clicked("https://help.example/button");
    EXPECT_TRUE(QCoreApplication::sendEvent(&button, &clicked));
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls[0], QUrl("https://help.example/button"));
}

TEST(WhatsThis, ReplaceAllCoversEveryDescendantWithAText)
{
    QDialog dialog;
    dialog.setWhatsThis("the dialog itself");
    auto* plain = new QLabel("plain", &dialog);
    auto* empty = new QLineEdit(&dialog);
    empty->setWhatsThis("");
    auto* group = new QWidget(&dialog);
    auto* nested = new QPushButton("nested", group);
    nested->setWhatsThis("<b>nested</b> text");
    Vqt::WhatsThis::replaceAll(&dialog);
    EXPECT_EQ(Vqt::WhatsThis::find(&dialog), nullptr);
    EXPECT_EQ(Vqt::WhatsThis::find(plain), nullptr);
    EXPECT_EQ(Vqt::WhatsThis::find(group), nullptr);
    ASSERT_NE(Vqt::WhatsThis::find(empty), nullptr);
    EXPECT_EQ(Vqt::WhatsThis::find(empty)->text(QPoint()), "");
    ASSERT_NE(Vqt::WhatsThis::find(nested), nullptr);
    EXPECT_EQ(Vqt::WhatsThis::find(nested)->text(QPoint()), "<b>nested</b> text");
    Vqt::WhatsThis::replaceAll(nullptr);
}

} // namespace

#include "whats_this_test.moc"
