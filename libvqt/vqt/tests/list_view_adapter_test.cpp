#include "libvqt/vqt/list_view_adapter.h"

#include "component_test_support.h"
#include "libvqt/vqt/list_view_adapter_item.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <vector>

namespace {

using vqt_test::addNode;
using vqt_test::NamedNode;
using vqt_test::PlainNode;

// The rows below a row, depth first, as "text(child, child)".
QString outline(QTreeWidgetItem* row)
{
    QString text = row->text(0);
    if (row->childCount() == 0)
        return text;
    QStringList children;
    for (int i = 0; i < row->childCount(); ++i)
        children << outline(row->child(i));
    return text + "(" + children.join(", ") + ")";
}

Vcom::IUnknown* unknown(Vcom::CTree* node)
{
    return static_cast<Vcom::ITree*>(node);
}

struct Scene {
    Scene()
    {
        root = new NamedNode("root");
        images = addNode<NamedNode>(root, "images");
        b = addNode<NamedNode>(images, "b");
        a = addNode<NamedNode>(images, "a");
        plain = addNode<PlainNode>(root);
        addNode<NamedNode>(plain, "inside");
    }
    ~Scene() { root->Release(); }
    NamedNode* root;
    NamedNode* images;
    NamedNode* a;
    NamedNode* b;
    PlainNode* plain;
};

class ListViewAdapter : public testing::Test
{
protected:
    void SetUp() override
    {
        adapter = new VqtListViewAdapter(&view, nullptr, "adapter");
        QObject::connect(adapter, &VqtListViewAdapter::qsignalCurrentObjectChanged,
            [this](Vcom::IUnknown* object) { current.push_back(object); });
        QObject::connect(adapter, &VqtListViewAdapter::qsignalObjectSelected,
            [this](Vcom::IUnknown* object) { selected.push_back(object); });
        QObject::connect(adapter, &VqtListViewAdapter::qsignalObjectHighlighted,
            [this](Vcom::IUnknown* object) { highlighted.push_back(object); });
    }
    QTreeWidgetItem* rowOf(const QString& text)
    {
        const auto found = view.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    QTreeWidget view;
    VqtListViewAdapter* adapter = nullptr; // a child of the view
    std::vector<Vcom::IUnknown*> current, selected, highlighted;
};

TEST_F(ListViewAdapter, ShowsTheWholeTreeSortedWithClassNamesForUnnamedObjects)
{
    Scene scene;
    EXPECT_EQ(view.headerItem()->text(0), "Name");
    adapter->setRootObject(unknown(scene.root));
    ASSERT_EQ(view.topLevelItemCount(), 1);
    EXPECT_TRUE(view.topLevelItem(0)->isExpanded());
    EXPECT_EQ(outline(view.topLevelItem(0)), "root(PlainNode(inside), images(a, b))");
    EXPECT_EQ(scene.a->refCount(), 2);

    // The text is read when the row is drawn: a rename shows without any notice.
    scene.a->setName(Vfc::String("c"));
    EXPECT_EQ(rowOf("c")->text(0), "c");

    adapter->setRootObject(nullptr);
    EXPECT_EQ(view.topLevelItemCount(), 0);
    EXPECT_EQ(scene.a->refCount(), 1);
    EXPECT_EQ(scene.root->refCount(), 1);
}

TEST_F(ListViewAdapter, FollowsChildrenAddedAndRemoved)
{
    Scene scene;
    adapter->setRootObject(unknown(scene.root));
    addNode<NamedNode>(scene.images, "added");
    EXPECT_NE(rowOf("added"), nullptr);

    // The removed subtree goes at once; while it lives on elsewhere it adds no rows.
    scene.images->AddRef();
    scene.root->removeChild(unknown(scene.images));
    EXPECT_EQ(outline(view.topLevelItem(0)), "root(PlainNode(inside))");
    EXPECT_EQ(scene.a->refCount(), 1);
    addNode<NamedNode>(scene.images, "late");
    EXPECT_EQ(rowOf("late"), nullptr);
    scene.images->Release();
}

TEST_F(ListViewAdapter, RemovingTheCurrentRowsObjectMakesItsParentCurrent)
{
    Scene scene;
    adapter->setRootObject(unknown(scene.root));
    view.setCurrentItem(rowOf("b"));
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(current.back(), unknown(scene.b));
    scene.images->removeChild(unknown(scene.b));
    EXPECT_EQ(view.currentItem(), rowOf("images"));
    EXPECT_EQ(current.back(), unknown(scene.images));
}

TEST_F(ListViewAdapter, ClicksAndReturnReportTheRowsObject)
{
    Scene scene;
    adapter->setRootObject(unknown(scene.root));
    view.expandAll(); // only the root row opens by itself
    view.show();
    QCoreApplication::processEvents();
    QTreeWidgetItem* row = rowOf("a");
    const QPoint at = view.visualItemRect(row).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(highlighted.size(), 1u);
    EXPECT_EQ(highlighted[0], unknown(scene.a));
    EXPECT_EQ(current.back(), unknown(scene.a));
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], unknown(scene.a));
    QTest::mouseClick(
        view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, view.viewport()->height() - 3));
    EXPECT_EQ(highlighted.size(), 1u);
}

// Rows of objects named "menu" fill a context menu; the others keep the plain answer.
class MenuItem : public VqtListViewAdapterItem
{
public:
    using VqtListViewAdapterItem::VqtListViewAdapterItem;
    bool fillContextMenu(QMenu* menu) override
    {
        if (text(0) != "menu")
            return VqtListViewAdapterItem::fillContextMenu(menu);
        menu->addAction("Remove");
        return true;
    }
};

class MenuFactory : public VqtListViewAdapterItemFactory
{
public:
    VqtListViewAdapterItem* createChildItem(
        QTreeWidgetItem* parent, Vcom::IUnknown* object, QTreeWidgetItem* after) override
    {
        return new MenuItem(this, parent, object, after);
    }
    VqtListViewAdapterItem* createTopItem(QTreeWidget* listView, Vcom::IUnknown* object) override
    {
        return new MenuItem(this, listView, object);
    }
};

TEST(ListViewAdapterMenu, ContextMenuOnlyWhereTheRowFillsOne)
{
    Scene scene;
    addNode<NamedNode>(scene.root, "menu");
    QTreeWidget view;
    MenuFactory factory;
    auto* adapter = new VqtListViewAdapter(&view, &factory);
    adapter->setRootObject(unknown(scene.root));
    view.expandAll(); // only the root row opens by itself
    view.show();
    QCoreApplication::processEvents();

    QStringList shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                shown << action->text();
            menu->close();
        }
    });
    closer.start(10);
    for (const char* name : { "a", "menu", "root" }) {
        const QTreeWidgetItem* row = view.findItems(name, Qt::MatchExactly | Qt::MatchRecursive).value(0);
        ASSERT_NE(row, nullptr) << name;
        emit view.customContextMenuRequested(view.visualItemRect(row).center());
    }
    emit view.customContextMenuRequested(QPoint(5, view.viewport()->height() - 3)); // no row
    EXPECT_EQ(shown, QStringList { "Remove" });
}

class RecordingDropHandler : public VqtListViewDropHandler
{
public:
    bool acceptDrop(const QMimeData* mime, Vcom::IUnknown*) override { return mime->hasText(); }
    void drop(QDropEvent* event, Vcom::IUnknown* target) override
    {
        targets.push_back(target);
        event->acceptProposedAction();
    }
    std::vector<Vcom::IUnknown*> targets;
};

// Sends a drag over and a drop at a point of the view's viewport; true when the drag was accepted.
bool dragAndDrop(QTreeWidget& view, const QPoint& at, const QMimeData& mime)
{
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);

    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &drop);
    return move.isAccepted();
}

TEST_F(ListViewAdapter, DropsReachTheHandlerWithTheRowsObject)
{
    Scene scene;
    RecordingDropHandler handler;
    QMimeData text;
    text.setText("photo.jpg");
    QMimeData other;
    other.setData("application/x-other", "1");
    adapter->setRootObject(unknown(scene.root));
    view.expandAll(); // only the root row opens by itself
    view.show();
    QCoreApplication::processEvents();
    const QPoint onA = view.visualItemRect(rowOf("a")).center();
    const QPoint empty(5, view.viewport()->height() - 3);

    // No handler: nothing is taken.
    EXPECT_FALSE(dragAndDrop(view, onA, text));
    EXPECT_FALSE(rowOf("a")->flags() & Qt::ItemIsDropEnabled);

    adapter->setDropHandler(&handler);
    EXPECT_TRUE(rowOf("inside")->flags() & Qt::ItemIsDropEnabled);
    EXPECT_TRUE(dragAndDrop(view, onA, text));
    EXPECT_FALSE(dragAndDrop(view, onA, other));
    EXPECT_TRUE(dragAndDrop(view, empty, text));
    addNode<NamedNode>(scene.images, "added");
    EXPECT_TRUE(rowOf("added")->flags() & Qt::ItemIsDropEnabled);
    QCoreApplication::processEvents();
    dragAndDrop(view, view.visualItemRect(rowOf("added")).center(), text);
    ASSERT_EQ(handler.targets.size(), 3u); // the refused drag dropped nothing
    EXPECT_EQ(handler.targets[0], unknown(scene.a));
    EXPECT_EQ(handler.targets[1], nullptr);
    EXPECT_EQ(handler.targets[2], static_cast<VqtListViewAdapterItem*>(rowOf("added"))->object());

    adapter->setDropHandler(nullptr);
    EXPECT_FALSE(rowOf("added")->flags() & Qt::ItemIsDropEnabled);
}

} // namespace
