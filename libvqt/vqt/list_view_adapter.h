// VqtListViewAdapter: shows a tree of component-model objects in a tree widget, one row per
// object below its parent's row, and reports the user's choices as objects, never as rows.
//
// The adapter is a child of its view and goes with it; the rows belong to the view. Rows follow
// children added to and removed from the shown objects (see VqtListViewAdapterItem); removing the
// object of the current row makes its parent row current first. Drops on a row go to the drop
// handler with the row's object, drops on the empty view with none. A row's context menu is shown
// when the row's fillContextMenu says so. GUI thread only.
#pragma once

#include <QObject>
#include <QPoint>

class QDropEvent;
class QTreeWidget;
class QTreeWidgetItem;
class VqtListViewAdapterItemFactory;
class VqtListViewDropHandler;

namespace Vcom {
class IUnknown;
}

class VqtListViewAdapter : public QObject
{
    Q_OBJECT

public:
    // factory null: VqtListViewAdapterItemFactory::defaultFactory. Neither is owned.
    VqtListViewAdapter(
        QTreeWidget* listView, VqtListViewAdapterItemFactory* factory, const char* name = nullptr);
    ~VqtListViewAdapter() override;

    // Replaces the shown tree by the one below object; null empties the view.
    void setRootObject(Vcom::IUnknown* object);
    // Hands the handler to every row; null switches dropping off.
    void setDropHandler(VqtListViewDropHandler* handler);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void qsignalCurrentObjectChanged(Vcom::IUnknown* object);
    void qsignalObjectSelected(Vcom::IUnknown* object);
    void qsignalObjectHighlighted(Vcom::IUnknown* object);

protected slots:
    void qslotCurrentChanged(QTreeWidgetItem* item);
    void qslotSelected(QTreeWidgetItem* item);
    void qslotHighlighted(QTreeWidgetItem* item);
    void qslotDropped(QDropEvent* event);
    void qslotContextMenuRequested(QTreeWidgetItem* item, const QPoint& pos, int column);

private:
    struct Private;
    Private* d;
};
