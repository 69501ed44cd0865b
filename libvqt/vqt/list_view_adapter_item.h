// The rows of VqtListViewAdapter, the factory that makes them and the interface that takes drops.
//
// A VqtListViewAdapterItem shows one component-model object and holds one reference on it for as
// long as the row exists. When the object is a tree node, the row makes rows for its children at
// once (through the factory, so the whole tree below is built depth first) and follows children
// being added and removed; the text is the object's name, read each time the row is drawn, or
// its translated class name when it has none. Deleting a row, whoever does it, ends its
// subscriptions and its reference together with those of the rows below it.
//
// Subclasses made by a factory add icons and operations: fillContextMenu fills a row's context
// menu and says whether it is to be shown. GUI thread only.
#pragma once

#include <QTreeWidgetItem>

class QDropEvent;
class QMenu;
class QMimeData;
class VqtListViewAdapterItem;
class VqtListViewAdapterItemObserver;

namespace Vcom {
class IUnknown;
}

class VqtListViewAdapterItemFactory
{
public:
    // A row for object under parent, placed after the row `after` (null: first).
    virtual VqtListViewAdapterItem* createChildItem(
        QTreeWidgetItem* parent, Vcom::IUnknown* object, QTreeWidgetItem* after)
        = 0;
    virtual VqtListViewAdapterItem* createTopItem(QTreeWidget* listView, Vcom::IUnknown* object) = 0;
    virtual ~VqtListViewAdapterItemFactory();

    // Makes plain VqtListViewAdapterItems.
    static VqtListViewAdapterItemFactory* defaultFactory();
};

// Decides on and takes drops; target is the object of the row under the drop, or null for a drop
// on the view itself.
class VqtListViewDropHandler
{
public:
    virtual bool acceptDrop(const QMimeData* mime, Vcom::IUnknown* target) = 0;
    virtual void drop(QDropEvent* event, Vcom::IUnknown* target) = 0;
    virtual ~VqtListViewDropHandler();
};

class VqtListViewAdapterItem : public QTreeWidgetItem
{
public:
    VqtListViewAdapterItem(
        VqtListViewAdapterItemFactory* factory, QTreeWidget* listView, Vcom::IUnknown* object);
    VqtListViewAdapterItem(VqtListViewAdapterItemFactory* factory, QTreeWidgetItem* parent,
        Vcom::IUnknown* object, QTreeWidgetItem* after);
    ~VqtListViewAdapterItem() override;

    // No reference added.
    Vcom::IUnknown* object() const;
    // This row only; dropping on it is enabled exactly when the handler is not null.
    void setDropHandler(VqtListViewDropHandler* handler);
    VqtListViewDropHandler* dropHandler() const;

    QVariant data(int column, int role) const override;
    virtual bool acceptDrop(const QMimeData* mime) const;
    // Without a handler the event is ignored.
    virtual void dropped(QDropEvent* event);
    // False: plain rows have no context menu.
    virtual bool fillContextMenu(QMenu* menu);

private:
    VqtListViewAdapterItemObserver* observer_;
};
