#include "libvqt/vqt/list_view_adapter_item.h"

#include "libvqt/vqtcore/vqt_string.h"

#include "component/name.h"
#include "component/signal.h"
#include "component/tree.h"

#include <QCoreApplication>
#include <QDropEvent>

// Holds the row's reference on its object and receives the object's tree signals for the row.
class VqtListViewAdapterItemObserver : public Vcom::Slots<>
{
public:
    VqtListViewAdapterItemObserver(
        VqtListViewAdapterItem* item, VqtListViewAdapterItemFactory* factory, Vcom::IUnknown* object)
        : item(item)
        , object(Vcom::Ref<Vcom::IUnknown>::share(object))
        , factory(factory)
    {
    }

    ~VqtListViewAdapterItemObserver() override
    {
        // Connections first: the last reference may take the object's signals with it (members
        // end after the body).
        disconnectAll();
    }

    // Subscribes to the object's tree and makes the rows of its children in child order.
    void buildChildren()
    {
        auto tree = object.query<Vcom::ITree>(Vcom::IID_ITree);
        if (!tree)
            return;
        tree->childAddedSignal()->connect(this, &VqtListViewAdapterItemObserver::onChildAdded);
        tree->childRemovedSignal()->connect(this, &VqtListViewAdapterItemObserver::onChildRemoved);
        if (auto children = Vcom::Ref<Vcom::IIterator>::adopt(tree->createChildIterator())) {
            for (children->reset(); !children->atEnd(); children->next())
                factory->createChildItem(item, children->current(), lastChild());
        }
    }

    QTreeWidgetItem* lastChild() const
    {
        const int n = item->childCount();
        return n > 0 ? item->child(n - 1) : nullptr;
    }

    void onChildAdded(Vcom::IUnknown* child)
    {
        VqtListViewAdapterItem* row = factory->createChildItem(item, child, lastChild());
        if (row)
            handDown(row, dropHandler);
    }

    void onChildRemoved(Vcom::IUnknown* child)
    {
        for (int i = 0; i < item->childCount(); ++i) {
            auto* row = static_cast<VqtListViewAdapterItem*>(item->child(i));
            if (row->object() != child)
                continue;
            QTreeWidget* view = row->treeWidget();
            if (view && view->currentItem() == row && row->parent())
                view->setCurrentItem(row->parent());
            delete row;
            return;
        }
    }

    // The handler for a row and every row below it.
    static void handDown(QTreeWidgetItem* row, VqtListViewDropHandler* handler)
    {
        static_cast<VqtListViewAdapterItem*>(row)->setDropHandler(handler);
        for (int i = 0; i < row->childCount(); ++i)
            handDown(row->child(i), handler);
    }

    VqtListViewAdapterItem* item;
    Vcom::Ref<Vcom::IUnknown> object;
    VqtListViewAdapterItemFactory* factory;
    VqtListViewDropHandler* dropHandler = nullptr;
};

namespace {

class DefaultFactory : public VqtListViewAdapterItemFactory
{
public:
    VqtListViewAdapterItem* createChildItem(
        QTreeWidgetItem* parent, Vcom::IUnknown* object, QTreeWidgetItem* after) override
    {
        return new VqtListViewAdapterItem(this, parent, object, after);
    }
    VqtListViewAdapterItem* createTopItem(QTreeWidget* listView, Vcom::IUnknown* object) override
    {
        return new VqtListViewAdapterItem(this, listView, object);
    }
};

} // namespace

VqtListViewAdapterItemFactory::~VqtListViewAdapterItemFactory() = default;

VqtListViewAdapterItemFactory* VqtListViewAdapterItemFactory::defaultFactory()
{
    static DefaultFactory factory;
    return &factory;
}

VqtListViewDropHandler::~VqtListViewDropHandler() = default;

VqtListViewAdapterItem::VqtListViewAdapterItem(
    VqtListViewAdapterItemFactory* factory, QTreeWidget* listView, Vcom::IUnknown* object)
    : QTreeWidgetItem(listView)
    , observer_(new VqtListViewAdapterItemObserver(this, factory, object))
{
    setFlags(flags() & ~Qt::ItemIsDropEnabled);
    observer_->buildChildren();
}

VqtListViewAdapterItem::VqtListViewAdapterItem(VqtListViewAdapterItemFactory* factory,
    QTreeWidgetItem* parent, Vcom::IUnknown* object, QTreeWidgetItem* after)
    : QTreeWidgetItem(parent, after)
    , observer_(new VqtListViewAdapterItemObserver(this, factory, object))
{
    setFlags(flags() & ~Qt::ItemIsDropEnabled);
    observer_->buildChildren();
}

// The observer goes before the toolkit's part deletes the child rows.
VqtListViewAdapterItem::~VqtListViewAdapterItem()
{
    delete observer_;
}

Vcom::IUnknown* VqtListViewAdapterItem::object() const
{
    return observer_->object.get();
}

void VqtListViewAdapterItem::setDropHandler(VqtListViewDropHandler* handler)
{
    observer_->dropHandler = handler;
    setFlags(handler ? flags() | Qt::ItemIsDropEnabled : flags() & ~Qt::ItemIsDropEnabled);
}

VqtListViewDropHandler* VqtListViewAdapterItem::dropHandler() const
{
    return observer_->dropHandler;
}

QVariant VqtListViewAdapterItem::data(int column, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QTreeWidgetItem::data(column, role);
    Vcom::IUnknown* object = observer_->object.get();
    if (!object)
        return QString();
    if (column == 0) {
        if (auto name = Vcom::query<Vcom::IName>(object, Vcom::IID_IName))
            return VqtString(name->getName()).toQString();
    }
    return QCoreApplication::translate("", object->className());
}

bool VqtListViewAdapterItem::acceptDrop(const QMimeData* mime) const
{
    return observer_->dropHandler && observer_->dropHandler->acceptDrop(mime, observer_->object.get());
}

void VqtListViewAdapterItem::dropped(QDropEvent* event)
{
    if (observer_->dropHandler)
        observer_->dropHandler->drop(event, observer_->object.get());
    else
        event->ignore();
}

bool VqtListViewAdapterItem::fillContextMenu(QMenu*)
{
    return false;
}
