#include "libvqt/vqt/list_box_adapter.h"

#include "component_test_support.h"
#include "libvqt/vqt/list_box_adapter_item.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>

#include <vector>

namespace {

using vqt_test::addNode;
using vqt_test::NamedNode;
using vqt_test::PlainNode;

QStringList rows(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

// A collection with two named children, the second with a named child.
struct Family {
    Family()
    {
        collection = new NamedNode("collection");
        first = addNode<NamedNode>(collection, "first");
        second = addNode<NamedNode>(collection, "second");
        grandchild = addNode<NamedNode>(second, "grandchild");
    }
    ~Family() { collection->Release(); }
    NamedNode* collection;
    NamedNode* first;
    NamedNode* second;
    NamedNode* grandchild;
};

TEST(ListBoxAdapter, RowsStandInReverseOrderOfCreation)
{
    Family family;
    QListWidget list;
    {
        VqtListBoxAdapter adapter(&list);
        adapter.setCollection(family.collection);
        EXPECT_EQ(rows(list), (QStringList { "grandchild", "second", "first", "collection" }));
        EXPECT_EQ(adapter.findItem(family.second), list.item(1));
        EXPECT_EQ(adapter.findItem(nullptr), nullptr);
        EXPECT_EQ(family.collection->refCount(), 3); // ours, the adapter's and its row's
        EXPECT_EQ(family.grandchild->refCount(), 2); // its parent's and its row's
    }
    // The adapter gave its reference back; the rows stay with the list until it clears them.
    EXPECT_EQ(family.collection->refCount(), 2);
    list.clear();
    EXPECT_EQ(family.collection->refCount(), 1);
    EXPECT_EQ(family.grandchild->refCount(), 1);
}

// Without a list box no row is made, and no reference is kept for one.
TEST(ListBoxAdapter, WithoutListBoxOnlyTheCollectionIsHeld)
{
    Family family;
    {
        VqtListBoxAdapter adapter(nullptr);
        adapter.setCollection(family.collection);
        EXPECT_EQ(family.collection->refCount(), 2); // ours and the adapter's
        EXPECT_EQ(family.grandchild->refCount(), 1); // its parent's
    }
    EXPECT_EQ(family.collection->refCount(), 1);
}

TEST(ListBoxAdapter, RemovalTakesTheDescendantsRowsFirstAndEndsTheirSubscriptions)
{
    Family family;
    QListWidget list;
    VqtListBoxAdapter adapter(&list);
    adapter.setCollection(family.collection);
    // Rows removed from the list are seen in the order they go.
    QStringList gone;
    QObject::connect(list.model(), &QAbstractItemModel::rowsAboutToBeRemoved,
        [&](const QModelIndex&, int first, int) { gone << list.item(first)->text(); });

    family.second->AddRef(); // the removed child stays alive
    family.collection->removeChild(static_cast<Vcom::ITree*>(family.second));
    EXPECT_EQ(gone, (QStringList { "grandchild", "second" }));
    EXPECT_EQ(rows(list), (QStringList { "first", "collection" }));
    EXPECT_EQ(family.second->refCount(), 1);
    EXPECT_EQ(family.grandchild->refCount(), 1);

    // Nothing that happens below the removed child reaches the list.
    addNode<NamedNode>(family.second, "late");
    addNode<NamedNode>(family.grandchild, "later");
    family.second->setName(Vfc::String("renamed"));
    EXPECT_EQ(rows(list), (QStringList { "first", "collection" }));
    family.second->Release();

    // A removal notice for an object without a row changes nothing.
    PlainNode* stranger = addNode<PlainNode>(family.first);
    family.first->removeChild(static_cast<Vcom::ITree*>(stranger));
    EXPECT_EQ(rows(list), (QStringList { "first", "collection" }));
}

TEST(ListBoxAdapter, RenamesAreShownAtOnce)
{
    Family family;
    QListWidget list;
    VqtListBoxAdapter adapter(&list);
    adapter.setCollection(family.collection);
    family.first->setName(Vfc::String("premier"));
    EXPECT_EQ(list.item(2)->text(), "premier");
}

TEST(ListBoxAdapter, CollectionShownTwiceAddsOneRowPerChildAndAReplacedOneNone)
{
    Family family;
    Family other;
    QListWidget list;
    VqtListBoxAdapter adapter(&list);
    adapter.setCollection(family.collection);
    adapter.setCollection(family.collection);
    EXPECT_EQ(list.count(), 4);
    addNode<NamedNode>(family.collection, "new");
    EXPECT_EQ(rows(list), (QStringList { "new", "grandchild", "second", "first", "collection" }));

    adapter.setCollection(other.collection);
    EXPECT_EQ(family.collection->refCount(), 1);
    addNode<NamedNode>(family.collection, "unseen");
    addNode<NamedNode>(family.grandchild, "unseen");
    EXPECT_EQ(list.count(), 4);
    EXPECT_FALSE(rows(list).contains("unseen"));

    adapter.setCollection(nullptr);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(other.collection->refCount(), 1);
}

TEST(ListBoxAdapter, UnnamedObjectsGetNoRowButTheirDescendantsDo)
{
    auto* collection = new PlainNode;
    auto* group = addNode<PlainNode>(collection);
    addNode<NamedNode>(group, "inside");
    QListWidget list;
    VqtListBoxAdapter adapter(&list);
    adapter.setCollection(collection);
    EXPECT_EQ(rows(list), (QStringList { "inside" }));
    addNode<NamedNode>(group, "added");
    EXPECT_EQ(rows(list), (QStringList { "added", "inside" }));
    collection->Release();
}

// A subclass that shows only some objects, as the dialogs do.
class OnlyNamesStartingWithS : public VqtListBoxAdapter
{
public:
    using VqtListBoxAdapter::VqtListBoxAdapter;
    QListWidgetItem* createItem(Vcom::IUnknown* object) override
    {
        auto* node = dynamic_cast<NamedNode*>(object);
        if (!node || !node->getName().c_str() || node->getName().c_str()[0] != 's')
            return nullptr;
        return VqtListBoxAdapter::createItem(object);
    }
};

TEST(ListBoxAdapter, SubclassChoosesTheRows)
{
    Family family;
    QListWidget list;
    OnlyNamesStartingWithS adapter(&list);
    adapter.setCollection(family.collection);
    EXPECT_EQ(rows(list), (QStringList { "second" }));
}

TEST(ListBoxAdapter, ChoicesAreReportedAsObjects)
{
    Family family;
    QListWidget list;
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    VqtListBoxAdapter adapter(&list);
    adapter.setCollection(family.collection);
    list.show();
    std::vector<Vcom::IUnknown*> selected, highlighted;
    QObject::connect(&adapter, &VqtListBoxAdapter::qsignalObjectSelected,
        [&](Vcom::IUnknown* object) { selected.push_back(object); });
    QObject::connect(&adapter, &VqtListBoxAdapter::qsignalObjectHighlighted,
        [&](Vcom::IUnknown* object) { highlighted.push_back(object); });

    list.setCurrentRow(2);
    ASSERT_EQ(highlighted.size(), 1u);
    EXPECT_EQ(highlighted[0], static_cast<Vcom::IUnknown*>(family.first));
    QTest::keyClick(&list, Qt::Key_Return);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], static_cast<Vcom::IUnknown*>(family.first));
    const QRect second = list.visualItemRect(list.item(1));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[1], static_cast<Vcom::IUnknown*>(family.second));

    // A row the adapter did not make reports nothing.
    auto* foreign = new QListWidgetItem("foreign", &list);
    list.setCurrentItem(foreign);
    EXPECT_EQ(highlighted.size(), 2u);

    Vcom::IIterator* none = adapter.selectedObjects();
    list.clearSelection();
    none->Release();
    none = adapter.selectedObjects();
    none->reset();
    EXPECT_TRUE(none->atEnd());
    EXPECT_EQ(none->current(), nullptr);
    none->Release();

    list.item(0)->setSelected(true);
    list.item(3)->setSelected(true);
    const int before = family.grandchild->refCount();
    Vcom::IIterator* chosen = adapter.selectedObjects();
    EXPECT_EQ(family.grandchild->refCount(), before + 1);
    int count = 0;
    for (chosen->reset(); !chosen->atEnd(); chosen->next()) {
        ++count;
        EXPECT_TRUE(chosen->current() == static_cast<Vcom::IUnknown*>(family.grandchild)
            || chosen->current() == static_cast<Vcom::IUnknown*>(family.collection));
    }
    EXPECT_EQ(count, 2);
    chosen->Release();
    EXPECT_EQ(family.grandchild->refCount(), before);
}

TEST(ListBoxAdapter, ItemPixmapIsShownInFrontOfTheName)
{
    auto* node = new NamedNode("pictured");
    QListWidget list;
    auto* row = new VqtListBoxAdapterItem(node, &list, nullptr);
    EXPECT_EQ(row->text(), "pictured");
    EXPECT_TRUE(row->pixmap().isNull());
    QPixmap picture(8, 8);
    picture.fill(Qt::red);
    row->setPixmap(&picture);
    EXPECT_EQ(row->pixmap().size(), QSize(8, 8));
    EXPECT_EQ(row->data(Qt::DecorationRole).value<QPixmap>().size(), QSize(8, 8));
    row->setPixmap(nullptr);
    EXPECT_TRUE(row->pixmap().isNull());
    delete row;
    EXPECT_EQ(node->refCount(), 1);
    node->Release();
}

} // namespace
