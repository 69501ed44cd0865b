#include "libvqt/vqt/list_box_adapter.h"

#include "libvqt/vqt/list_box_adapter_item.h"
#include "libvqt/vqt/object_vector_iterator.h"

#include "component/name.h"
#include "component/signal.h"
#include "component/tree.h"

#include <QListWidget>

#include <map>
#include <set>
#include <vector>

// Receives the tree signals of every shown object. Each object is watched once, so one removal
// ends exactly its subscriptions.
class VqtListBoxAdapter::Private : public Vcom::Slots<>
{
public:
    ~Private() override { disconnectAll(); }

    void watch(Vcom::ITree* tree)
    {
        if (!watched.insert(tree).second)
            return;
        tree->childAddedSignal()->connect(this, &Private::onChildAdded);
        tree->childRemovedSignal()->connect(this, &Private::onChildRemoved);
    }

    void unwatch(Vcom::ITree* tree)
    {
        if (watched.erase(tree) == 0)
            return;
        tree->childAddedSignal()->disconnect(this);
        tree->childRemovedSignal()->disconnect(this);
    }

    void forgetAll()
    {
        disconnectAll();
        watched.clear();
    }

    void onChildAdded(Vcom::IUnknown* child)
    {
        if (child)
            adapter->addObject(child);
    }

    // Bottom-up: the rows of the child's descendants go before its own.
    void onChildRemoved(Vcom::IUnknown* child)
    {
        if (!child)
            return;
        if (Vcom::ITree* tree = Vcom::detail::query<Vcom::ITree>(child, Vcom::IID_ITree)) {
            if (Vcom::IIterator* children = tree->createChildIterator()) {
                for (children->reset(); !children->atEnd(); children->next())
                    onChildRemoved(children->current());
                children->Release();
            }
            unwatch(tree);
            tree->Release();
        }
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            if (it->second == child) {
                QListWidgetItem* row = it->first;
                rows.erase(it);
                delete row;
                break;
            }
        }
    }

    std::map<QListWidgetItem*, Vcom::IUnknown*> rows; // no references held
    std::set<Vcom::ITree*> watched;
    Vcom::IUnknown* collection = nullptr; // one reference
    QListWidget* listBox = nullptr;
    VqtListBoxAdapter* adapter = nullptr;
};

VqtListBoxAdapter::VqtListBoxAdapter(QListWidget* listBox)
    : QObject(nullptr)
    , d(new Private)
{
    d->listBox = listBox;
    d->adapter = this;
    if (!listBox)
        return;
    connect(listBox, &QListWidget::itemActivated, this, &VqtListBoxAdapter::qslotItemSelected);
    connect(listBox, &QListWidget::currentItemChanged, this,
        [this](QListWidgetItem* current, QListWidgetItem*) { qslotItemHighlighted(current); });
}

VqtListBoxAdapter::~VqtListBoxAdapter()
{
    d->forgetAll();
    if (d->collection)
        d->collection->Release();
    delete d;
}

void VqtListBoxAdapter::setCollection(Vcom::IUnknown* collection)
{
    if (d->listBox)
        d->listBox->setUpdatesEnabled(false);
    d->forgetAll();
    if (collection)
        collection->AddRef();
    if (d->collection)
        d->collection->Release();
    d->collection = nullptr;
    d->rows.clear();
    if (d->listBox)
        d->listBox->clear();
    if (collection) {
        d->collection = collection;
        addObject(collection);
    }
    if (d->listBox)
        d->listBox->setUpdatesEnabled(true);
}

void VqtListBoxAdapter::addObject(Vcom::IUnknown* object)
{
    if (!object)
        return;
    if (QListWidgetItem* row = createItem(object))
        d->rows[row] = object;
    Vcom::ITree* tree = Vcom::detail::query<Vcom::ITree>(object, Vcom::IID_ITree);
    if (!tree)
        return;
    d->watch(tree);
    if (Vcom::IIterator* children = tree->createChildIterator()) {
        for (children->reset(); !children->atEnd(); children->next())
            addObject(children->current());
        children->Release();
    }
    tree->Release();
}

QListWidgetItem* VqtListBoxAdapter::createItem(Vcom::IUnknown* object)
{
    Vcom::IName* name = Vcom::detail::query<Vcom::IName>(object, Vcom::IID_IName);
    if (!name || !d->listBox)
        return nullptr;
    name->Release();
    return new VqtListBoxAdapterItem(object, d->listBox, nullptr);
}

Vcom::IIterator* VqtListBoxAdapter::selectedObjects()
{
    std::vector<Vcom::IUnknown*> selected;
    for (const auto& [row, object] : d->rows) {
        if (row->isSelected() && object)
            selected.push_back(object);
    }
    return new VqtObjectVectorIterator(selected);
}

QListWidgetItem* VqtListBoxAdapter::findItem(Vcom::IUnknown* object)
{
    for (const auto& [row, rowObject] : d->rows) {
        if (rowObject == object)
            return row;
    }
    return nullptr;
}

QListWidget* VqtListBoxAdapter::listBox() const
{
    return d->listBox;
}

void VqtListBoxAdapter::qslotItemSelected(QListWidgetItem* item)
{
    const auto it = d->rows.find(item);
    if (item && it != d->rows.end() && it->second)
        emit qsignalObjectSelected(it->second);
}

void VqtListBoxAdapter::qslotItemHighlighted(QListWidgetItem* item)
{
    const auto it = d->rows.find(item);
    if (item && it != d->rows.end() && it->second)
        emit qsignalObjectHighlighted(it->second);
}
