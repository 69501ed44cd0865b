#include "libvqt/vqt/list_view_adapter.h"

#include "libvqt/vqt/list_view_adapter_item.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

struct VqtListViewAdapter::Private {
    VqtListViewAdapterItem* root = nullptr; // owned by the view
    VqtListViewAdapterItemFactory* factory = nullptr;
    QTreeWidget* listView = nullptr;
    VqtListViewDropHandler* dropHandler = nullptr;
    QWidget* viewport = nullptr; // the view's, whose drag events the adapter filters
};

namespace {

void handDown(QTreeWidgetItem* row, VqtListViewDropHandler* handler)
{
    static_cast<VqtListViewAdapterItem*>(row)->setDropHandler(handler);
    for (int i = 0; i < row->childCount(); ++i)
        handDown(row->child(i), handler);
}

} // namespace

VqtListViewAdapter::VqtListViewAdapter(
    QTreeWidget* listView, VqtListViewAdapterItemFactory* factory, const char* name)
    : QObject(listView)
    , d(new Private)
{
    if (name)
        setObjectName(QString::fromUtf8(name));
    d->factory = factory ? factory : VqtListViewAdapterItemFactory::defaultFactory();
    d->listView = listView;
    if (!listView)
        return;

    connect(listView, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current, QTreeWidgetItem*) { qslotCurrentChanged(current); });
    connect(listView, &QTreeWidget::itemClicked, this, &VqtListViewAdapter::qslotHighlighted);
    // Activation is the double click and Return.
    connect(listView, &QTreeWidget::itemActivated, this, &VqtListViewAdapter::qslotSelected);
    listView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(listView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QTreeWidgetItem* item = d->listView->itemAt(pos);
        const int column = d->listView->columnAt(pos.x());
        qslotContextMenuRequested(item, d->listView->viewport()->mapToGlobal(pos), column);
    });

    listView->setSortingEnabled(true);
    listView->sortByColumn(0, Qt::AscendingOrder);
    listView->setAcceptDrops(true);
    listView->setColumnCount(1);
    listView->setHeaderLabels({ QStringLiteral("Name") });
    listView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    d->viewport = listView->viewport();
    d->viewport->setAcceptDrops(true);
    d->viewport->installEventFilter(this);
}

VqtListViewAdapter::~VqtListViewAdapter()
{
    delete d;
}

void VqtListViewAdapter::setRootObject(Vcom::IUnknown* object)
{
    if (!d->listView)
        return;
    d->listView->setUpdatesEnabled(false);
    delete d->root;
    d->root = nullptr;
    if (object) {
        d->root = d->factory->createTopItem(d->listView, object);
        if (d->root) {
            d->root->setExpanded(true);
            setDropHandler(d->dropHandler);
        }
    }
    d->listView->setUpdatesEnabled(true);
}

void VqtListViewAdapter::setDropHandler(VqtListViewDropHandler* handler)
{
    d->dropHandler = handler;
    if (!d->listView)
        return;
    for (int i = 0; i < d->listView->topLevelItemCount(); ++i)
        handDown(d->listView->topLevelItem(i), handler);
}

// The view's drag and drop reaches the rows here: a row that takes drops decides on them through
// its handler, the empty view through the adapter's.
bool VqtListViewAdapter::eventFilter(QObject* watched, QEvent* event)
{
    // Compared with the stored viewport: the view may be half destroyed when its last events come.
    if (!d->viewport || watched != d->viewport)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        auto* row = static_cast<VqtListViewAdapterItem*>(d->listView->itemAt(drag->position().toPoint()));
        const bool accept = row ? row->acceptDrop(drag->mimeData())
                                : d->dropHandler && d->dropHandler->acceptDrop(drag->mimeData(), nullptr);
        if (accept)
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        auto* row = static_cast<VqtListViewAdapterItem*>(d->listView->itemAt(drop->position().toPoint()));
        if (row) {
            if ((row->flags() & Qt::ItemIsDropEnabled) && row->acceptDrop(drop->mimeData()))
                row->dropped(drop);
            else
                drop->ignore();
        } else {
            qslotDropped(drop);
        }
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

void VqtListViewAdapter::qslotCurrentChanged(QTreeWidgetItem* item)
{
    if (item)
        emit qsignalCurrentObjectChanged(static_cast<VqtListViewAdapterItem*>(item)->object());
}

void VqtListViewAdapter::qslotSelected(QTreeWidgetItem* item)
{
    if (item)
        emit qsignalObjectSelected(static_cast<VqtListViewAdapterItem*>(item)->object());
}

void VqtListViewAdapter::qslotHighlighted(QTreeWidgetItem* item)
{
    if (item)
        emit qsignalObjectHighlighted(static_cast<VqtListViewAdapterItem*>(item)->object());
}

void VqtListViewAdapter::qslotDropped(QDropEvent* event)
{
    if (d->dropHandler)
        d->dropHandler->drop(event, nullptr);
}

void VqtListViewAdapter::qslotContextMenuRequested(QTreeWidgetItem* item, const QPoint& pos, int)
{
    if (!item)
        return;
    auto* menu = new QMenu(d->listView);
    if (static_cast<VqtListViewAdapterItem*>(item)->fillContextMenu(menu))
        menu->exec(pos);
    delete menu;
}
