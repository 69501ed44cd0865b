// VqtListBoxAdapter: shows a collection of component-model objects as a flat list: one row per
// named object among the collection and everything below it in the tree, made depth first, each
// new row put at the top (so the collection's own row ends up last). Rows follow renames, and the
// list follows children added to and removed from the shown objects: a removed object's rows go
// from the bottom of its subtree upwards, and nothing that happens to it later reaches the list.
//
// createItem decides which objects get a row; subclasses refuse some (an object without a row is
// still descended into). The adapter holds one reference on the collection; the rows belong to the
// list widget. Choices are reported as objects. The creator deletes the adapter. GUI thread only.
#pragma once

#include <QObject>

class QListWidget;
class QListWidgetItem;

namespace Vcom {
class IIterator;
class IUnknown;
} // namespace Vcom

class VqtListBoxAdapter : public QObject
{
    Q_OBJECT

public:
    explicit VqtListBoxAdapter(QListWidget* listBox);
    ~VqtListBoxAdapter() override;

    // Shows the collection and everything below it; null empties the list.
    void setCollection(Vcom::IUnknown* collection);
    // Adds rows for object and everything below it and follows their changes.
    void addObject(Vcom::IUnknown* object);
    // The objects of the selected rows, each with a reference; the caller releases the iterator
    // and resets it before use.
    Vcom::IIterator* selectedObjects();
    // The first row made for object, or null.
    QListWidgetItem* findItem(Vcom::IUnknown* object);
    QListWidget* listBox() const;

    // A VqtListBoxAdapterItem at the top of the list for an object with a name; null otherwise.
    virtual QListWidgetItem* createItem(Vcom::IUnknown* object);

signals:
    void qsignalObjectSelected(Vcom::IUnknown* object);
    void qsignalObjectHighlighted(Vcom::IUnknown* object);

protected slots:
    void qslotItemSelected(QListWidgetItem* item);
    void qslotItemHighlighted(QListWidgetItem* item);

private:
    class Private;
    Private* d;
};
