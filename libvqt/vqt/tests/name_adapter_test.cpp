#include "libvqt/vqt/name_adapter.h"

#include "component_test_support.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

namespace {

using vqt_test::NamedNode;

// Every name the object announces.
struct NameLog : Vcom::Slots<> {
    void onNameChanged(Vcom::IName* name) { names.push_back(name->getName().c_str()); }
    std::vector<std::string> names;
};

TEST(NameAdapter, TypingRenamesOnEveryKeystroke)
{
    auto* node = new NamedNode("group 1");
    NameLog log;
    node->nameChangedSignal()->connect(&log, &NameLog::onNameChanged);
    QLineEdit edit;
    QSignalSpy edits(&edit, &QLineEdit::textChanged);
    auto* adapter = new VqtNameAdapter(&edit, node);
    EXPECT_EQ(edit.text(), "group 1");
    EXPECT_EQ(node->refCount(), 2);
    EXPECT_TRUE(log.names.empty()); // showing the name wrote nothing back

    edit.show();
    edit.setFocus();
    edit.selectAll();
    QTest::keyClicks(&edit, "Ab");
    EXPECT_EQ(log.names, (std::vector<std::string> { "A", "Ab" }));
    edit.clear();
    EXPECT_EQ(std::string(node->getName().c_str()), "");

    // Renames from elsewhere are not followed.
    node->setName(Vfc::String("elsewhere"));
    EXPECT_EQ(edit.text(), "");
    delete adapter;
    EXPECT_EQ(node->refCount(), 1);
    QTest::keyClicks(&edit, "x");
    EXPECT_EQ(std::string(node->getName().c_str()), "elsewhere");
    node->Release();

    // A line edit that already shows the name gets no new text.
    auto* same = new NamedNode("same");
    QLineEdit shown("same");
    QSignalSpy quiet(&shown, &QLineEdit::textChanged);
    delete new VqtNameAdapter(&shown, same);
    EXPECT_EQ(quiet.count(), 0);
    same->Release();
}

TEST(NameAdapter, RowFormPutsTheNameIntoAListedRowOnly)
{
    auto* node = new NamedNode("camera");
    QListWidget list;
    auto* listed = new QListWidgetItem("old", &list);
    delete new VqtNameAdapter(listed, node);
    EXPECT_EQ(list.item(0)->text(), "camera");

    QListWidgetItem loose("loose");
    delete new VqtNameAdapter(&loose, node);
    EXPECT_EQ(loose.text(), "loose");
    EXPECT_EQ(node->refCount(), 1);
    node->Release();
}

} // namespace
