#include "libvqt/vqt/list_box_adapter.h"

#include "libvqt/vqt/list_box_adapter_item.h"
#include "libvqt/vqt/object_vector_iterator.h"

#include "component/name.h"
#include "component/signal.h"
#include "component/tree.h"

#include <QListWidget>

#include <map>
#include <set>
#include <utility>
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
        if (auto tree = Vcom::query<Vcom::ITree>(child, Vcom::IID_ITree)) {
            if (auto children = Vcom::Ref<Vcom::IIterator>::adopt(tree->createChildIterator())) {
                for (children->reset(); !children->atEnd(); children->next())
                    onChildRemoved(children->current());
            }
            unwatch(tree.get());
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
    Vcom::Ref<Vcom::IUnknown> collection;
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
    delete d;
}

void VqtListBoxAdapter::setCollection(Vcom::IUnknown* collection)
{
    if (d->listBox)
        d->listBox->setUpdatesEnabled(false);
    d->forgetAll();
    auto next = Vcom::Ref<Vcom::IUnknown>::share(collection);
    d->collection.reset();
    d->rows.clear();
    if (d->listBox)
        d->listBox->clear();
    if (next) {
        d->collection = std::move(next);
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
    auto tree = Vcom::query<Vcom::ITree>(object, Vcom::IID_ITree);
    if (!tree)
        return;
    d->watch(tree.get());
    if (auto children = Vcom::Ref<Vcom::IIterator>::adopt(tree->createChildIterator())) {
        for (children->reset(); !children->atEnd(); children->next())
            addObject(children->current());
    }
}

QListWidgetItem* VqtListBoxAdapter::createItem(Vcom::IUnknown* object)
{
    if (!Vcom::query<Vcom::IName>(object, Vcom::IID_IName) || !d->listBox)
        return nullptr;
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
