/*
 * Keeps a wrapping icon-mode list of VListViewItem tiles in step with a VImageList and a VScene,
 * and turns the user's selection, clicks, drags and menu requests into calls on the list, the
 * document or the main window. The list's signals add, remove, reselect and re-flag tiles, and the
 * scene's signals recolour them. Selection changes go back to the list through currentChanged.
 * Private's busy counter is raised while the view itself inserts or deletes tiles, so that
 * setCurrent and currentChanged ignore the selection churn this causes. ItemDelegate hands all
 * painting to the tiles, and a drag inside the view carries the image id as decimal text that
 * itemDropped turns into a move.
 */
#include "apps/vyk3d/vyk3d/imagelist/list_view.h"

#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/hooks/window_ifce.h"
#include "apps/vyk3d/vyk3d/imagelist/image_icon.h"
#include "apps/vyk3d/vyk3d/imagelist/list_view_item.h"
#include "apps/vyk3d/vyk3d/workview/work_canvas.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqt/whats_this.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/pixmap_registry.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

#include <limits>

namespace {

// Indexed by VListView::Flag, so the order of these names must follow the enum's; the constructor
// loads one picture per entry.
const char* const flagNames[VListView::FlagCount] = {
    "use_voxel_on",
    "use_voxel_off",
    "use_texture_on",
    "use_texture_off",
    "sticky_on",
    "sticky_off",
};

// Paints every item itself; the toolkit's selection and focus decorations are not drawn.
class ItemDelegate : public QStyledItemDelegate
{
public:
    explicit ItemDelegate(VListView* view)
        : QStyledItemDelegate(view)
        , view_(view)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // An index without an item yields null, and then nothing is drawn for it, not even a
        // background.
        VListViewItem* item = view_->viewItem(index);
        if (!item)
            return;
        // Only the selected state is taken from the option; the hover and focus states are
        // dropped, so the tile looks the same with or without keyboard focus.
        item->paint(painter, option.rect, option.state & QStyle::State_Selected, option.palette,
            view_->font(), view_->wordWrap());
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The same size for every index, equal to the grid size set in the constructor, so every
        // cell fits one tile exactly.
        return QSize(VListViewItem::Width, VListViewItem::Height);
    }

private:
    VListView* view_;
};

// Only digits, at least one: the text of a drag from this view.
bool isDecimal(const QString& text)
{
    // An empty drag text is rejected here, before toInt could be asked to read it.
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        // Only ASCII digits pass, so a sign, space or other digit set is refused and the text can
        // only be a non-negative number; toInt's ok flag still catches values too large for an
        // int.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

// The view's shared state. Its Slots base is what disconnectAll in the destructor and the
// per-image disconnect(d) in itemRemoved act on.
struct VListView::Private : public Vcom::Slots<> {
    VListView* view = nullptr;
    VWindowPointer window;
    QPointer<VImageList> list;
    Vcom::Ref<VScene> scene;
    // Nesting counter, non-zero while the view changes its own items; setCurrent and
    // currentChanged return early then, so neither direction of the selection sync runs.
    int busy = 0;
    // Kept so that items added later start with the same icon and mask index as the existing ones.
    int iconIndex = 0;
    int maskIndex = 0;
    // Filled once in the constructor, 16 x 16 each, and handed to items through flagPixmap.
    QPixmap flags[FlagCount];

    // The group colour of a group name, invalid when the scene has no such group.
    QColor colorOf(const QString& groupName) const
    {
        // Without a scene, every group has the invalid colour, which callers take as "leave the
        // item's colour alone".
        if (!scene)
            return QColor();
        const auto group = scene->findGroup(groupName);
        return group ? group->color() : QColor();
    }

    void onGroupChanged(Vyk3dApp::ImageGroupChange change)
    {
        if (!list)
            return;
        // indexOf may give a row the view lacks (for example -1); listItem then returns null and
        // the change is dropped.
        VListViewItem* item = view->listItem(list->indexOf(change.id));
        if (!item)
            return;
        item->setGroupColor(colorOf(change.groupName));
        // The active-group mark is recomputed on every group change, so moving an image into or
        // out of the active group updates it too.
        item->setInActiveGroup(scene && change.groupName == scene->activeGroupName());
        item->repaint();
    }

    void onStickyRequest(Vyk3dApp::IImage* image)
    {
        // Only the list is told here; the tiles' sticky marks change when the list's
        // stickinessChanged signal reaches the view.
        if (list)
            list->setSticky(image->id());
    }
};

VListView::VListView(VWindowIfce* window, VImageList* list, VScene* scene, QWidget* parent, const char* name)
    : QListWidget(parent)
    , d(new Private)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    d->view = this;
    d->window = window;
    d->list = list;
    d->scene = Vcom::Ref<VScene>::share(scene);
    // Each source picture is scaled to 16 x 16 ignoring its aspect ratio, so a non-square source
    // is stretched to fit the toggle zones.
    for (int i = 0; i < FlagCount; ++i) {
        const QImage picture = Vqt::pixmap("libvyk3d", flagNames[i]).toImage();
        d->flags[i]
            = QPixmap::fromImage(picture.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }

    // The viewport is not treated as opaque, so its background is filled before the tiles are
    // painted.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    // Static movement keeps the toolkit from rearranging items itself; reordering only happens
    // through itemDropped and the image list.
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSpacing(0);
    // An item is higher than its grid row of 174 pixels; here a grid cell never cuts an item, so
    // the grid is the item's size.
    setGridSize(QSize(VListViewItem::Width, VListViewItem::Height));
    // One selected item matches the list's single current image.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // No indicator is drawn, because the drop place is not the toolkit's but comes from
    // insertionIndex.
    setDropIndicatorShown(false);
    setItemDelegate(new ItemDelegate(this));

    connect(this, &QListWidget::itemDoubleClicked, this, &VListView::itemDoubleClicked);
    // The previous item is not needed; only the new current item is reported to the list.
    connect(this, &QListWidget::currentItemChanged, this,
        [this](QListWidgetItem* current, QListWidgetItem*) { currentChanged(current); });
    // A null list leaves the view with no source of items, so it stays empty.
    if (list) {
        connect(list, &VImageList::groupChanged, this, &VListView::groupColorChanged);
        connect(list, &VImageList::stickinessChanged, this, &VListView::stickinessChanged);
        connect(list, &VImageList::itemAdded, this, &VListView::itemAdded);
        connect(list, &VImageList::itemRemoved, this, &VListView::itemRemoved);
        connect(list, &VImageList::currentChanged, this, &VListView::setCurrent);
    }
    if (scene) {
        connect(scene, &VScene::colorChanged, this, &VListView::colorChanged);
        connect(scene, &VScene::activeGroupChanged, this, &VListView::activeGroupChanged);
    }

    Vqt::WhatsThis::add(this, Vqt::translate("GUI_ImageList:WTT"));
}

VListView::~VListView()
{
    // Items go while their connections can still be taken back, and without passing on the
    // selection changes their removal causes.
    ++d->busy;
    d->disconnectAll();
    if (d->list)
        disconnect(d->list, nullptr, this, nullptr);
    disconnect(this, nullptr, this, nullptr);
    clear();
    delete d;
}

VWindowIfce* VListView::mainWindow() const
{
    return d->window;
}

VImageList* VListView::imageList() const
{
    return d->list;
}

const QPixmap& VListView::flagPixmap(Flag flag) const
{
    return d->flags[flag];
}

int VListView::iconIndex() const
{
    return d->iconIndex;
}

int VListView::maskIndex() const
{
    return d->maskIndex;
}

VListViewItem* VListView::listItem(int row) const
{
    // Out-of-range rows, including -1, give null instead of reaching item().
    return row >= 0 && row < count() ? static_cast<VListViewItem*>(item(row)) : nullptr;
}

VListViewItem* VListView::viewItem(const QModelIndex& index) const
{
    // Null for an index that has no item.
    return static_cast<VListViewItem*>(itemFromIndex(index));
}

int VListView::insertionIndex(const QPoint& viewportPos) const
{
    const int n = count();
    for (int k = 0; k < n; ++k) {
        // First pass: a point inside an item's rectangle takes that item's row, so the dropped
        // image goes before it.
        if (visualItemRect(item(k)).contains(viewportPos))
            return k;
    }
    // Second pass, for a point in a gap: the nearest bottom-right corner by squared distance
    // (64-bit, so no overflow). Example with tiles at x 0..191 and 192..383 in one row and a drop
    // at (400, 50): the corners are (191, 183) and (383, 183); the second is nearer (17² + 133² =
    // 17978), and 400 is not left of its left edge 192, so the result is row 2.
    int best = -1;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (int k = 0; k < n; ++k) {
        const QPoint corner = visualItemRect(item(k)).bottomRight();
        const qint64 dx = viewportPos.x() - corner.x();
        const qint64 dy = viewportPos.y() - corner.y();
        const qint64 distance = dx * dx + dy * dy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = k;
        }
    }
    if (best < 0)
        return 0;
    return viewportPos.x() < visualItemRect(item(best)).left() ? best : best + 1;
}

void VListView::slotModeChanged(VPaint*) { }

// Every existing item's icon gets the new mask index, and the stored value is used for items added
// later.
void VListView::slotMaskIndexChanged(VPaint* paint)
{
    d->maskIndex = paint->maskIndex();
    for (int i = 0; i < count(); ++i)
        listItem(i)->icon()->setMaskIndex(d->maskIndex);
}

void VListView::slotDisplayColorChanged(VPaint*) { }

void VListView::slotDisplayInverseChanged(VPaint*) { }

// Refreshes every thumbnail and repaints every tile; items queue a call to this when their image
// changes on another thread.
void VListView::updateView()
{
    for (int i = 0; i < count(); ++i) {
        listItem(i)->refreshThumbnail();
        listItem(i)->repaint();
    }
}

void VListView::setCurrent(int index)
{
    // Changes of the list's current image are ignored while the view is adding or removing items;
    // itemRemoved resyncs afterwards.
    if (d->busy != 0)
        return;
    VListViewItem* target = listItem(index);
    if (!target)
        return;
    setCurrentItem(target);
    // The new current item is scrolled into view, which is how a selection made elsewhere becomes
    // visible.
    scrollToItem(target);
}

void VListView::slotIconIndexChanged(int index)
{
    d->iconIndex = index;
    for (int i = 0; i < count(); ++i)
        listItem(i)->icon()->setIconIndex(index);
}

void VListView::itemAdded(int index)
{
    if (!d->list)
        return;
    // The item is built from the list's image at that index, so the list must already contain it
    // when it emits itemAdded.
    Vyk3dApp::IImage* image = d->list->at(index);
    if (!image || index < 0)
        return;
    // Inserting the item can change the view's current item; the raised counter keeps that from
    // being sent back to the list.
    ++d->busy;
    // This connection is dropped again in itemRemoved, so each image on show has one group
    // connection to the view.
    image->groupChangedSignal()->connect(d, &Private::onGroupChanged);
    // The item inserts itself at the row, clamped to the view's rows, and the view owns it from
    // then on.
    auto* added = new VListViewItem(this, index, image, d->list);
    added->icon()->setIconIndex(d->iconIndex);
    added->icon()->setMaskIndex(d->maskIndex);
    const QString groupName = image->groupName();
    const QColor color = d->colorOf(groupName);
    // A valid colour means the scene exists, since colorOf returns an invalid colour without one.
    // That is what makes d->scene safe to use on the next line; without a group, the item keeps
    // its default colour and is not in the active group.
    if (color.isValid()) {
        added->setGroupColor(color);
        added->setInActiveGroup(groupName == d->scene->activeGroupName());
    }
    added->stickyRequestSignal()->connect(d, &Private::onStickyRequest);
    --d->busy;
    // The list makes the image current only after announcing it, and the work view gets its size
    // once the window shows the work area: the first image is fitted when the events have run.
    // The fit is the view's own doing, no change of the project: a project just opened stays
    // unmodified (a zoom the user chooses still marks it).
    if (count() == 1 && d->window) {
        // The call is tied to the window's widget, so it is dropped if that widget is gone before
        // the event loop runs it.
        QTimer::singleShot(0, d->window->windowWidget(), [window = d->window] {
            VDocument* document = window ? window->document() : nullptr;
            if (!document)
                return;
            const bool modified = document->isModified();
            window->zoomFit();
            document->setModified(modified);
        });
    }
}

void VListView::itemRemoved(int index)
{
    // A row the view does not have is skipped, but the current item is still resynced below.
    VListViewItem* removed = listItem(index);
    if (removed) {
        ++d->busy;
        // The image may come back (undo); its group signal is connected again then.
        removed->image()->groupChangedSignal()->disconnect(d);
        delete removed;
        // The layout is redone at once, so the remaining tiles close the gap before the next
        // paint.
        doItemsLayout();
        --d->busy;
    }
    // While items were being deleted the selection was not sent back to the list, so the view now
    // takes the current index from the list instead.
    if (d->list)
        setCurrent(d->list->currentIndex());
}

void VListView::stickinessChanged(int index)
{
    // Every other sticky item is cleared first, so at most one tile shows the mark. An index the
    // view lacks, such as -1, just clears them all.
    for (int q = 0; q < count(); ++q) {
        VListViewItem* entry = listItem(q);
        if (entry->isSticky() && q != index) {
            entry->setSticky(false);
            entry->repaint();
        }
    }
    if (VListViewItem* entry = listItem(index)) {
        entry->setSticky(true);
        entry->repaint();
    }
}

void VListView::groupColorChanged(int index)
{
    VListViewItem* entry = listItem(index);
    if (!entry)
        return;
    // The colour is looked up from the image's present group name, not from the signal, so it
    // always matches the scene.
    const QColor color = d->colorOf(entry->image()->groupName());
    // An image whose group has no colour in the scene keeps its old colour.
    if (!color.isValid())
        return;
    entry->setGroupColor(color);
    entry->repaint();
}

void VListView::colorChanged(const QString& groupName)
{
    // A group the scene does not know changes nothing.
    const QColor color = d->colorOf(groupName);
    if (!color.isValid())
        return;
    for (int i = 0; i < count(); ++i) {
        VListViewItem* entry = listItem(i);
        if (entry->image()->groupName() == groupName) {
            entry->setGroupColor(color);
            entry->repaint();
        }
    }
}

void VListView::activeGroupChanged(const QString& groupName)
{
    for (int i = 0; i < count(); ++i) {
        VListViewItem* entry = listItem(i);
        // Every tile is reset, so the tile that left the active group loses its mark in the same
        // pass.
        entry->setInActiveGroup(entry->image()->groupName() == groupName);
        entry->repaint();
    }
}

void VListView::currentChanged(QListWidgetItem* item)
{
    // Besides the busy check, a cleared selection (null item) is not sent to the list.
    if (d->busy != 0 || !item || !d->list)
        return;
    // The widget row is the list index, since items are inserted at the list's index in itemAdded.
    d->list->setCurrent(row(item));
}

void VListView::itemClicked(QListWidgetItem*, const QPoint&) { }

void VListView::itemDoubleClicked(QListWidgetItem* item)
{
    // Only a double click on the current item opens the image dialog, so the dialog is for the
    // image just selected.
    if (item && item == currentItem() && d->window)
        d->window->slotImageDlg();
}

void VListView::itemDropped(QDropEvent* event)
{
    const QString text = event->mimeData()->text();
    // Only a move of this view's own drag with a decimal id is handled as a reorder; anything else
    // falls through to the window.
    if (event->source() == this && event->dropAction() == Qt::MoveAction && isDecimal(text) && d->list) {
        bool ok = false;
        const int id = text.toInt(&ok);
        if (ok) {
            // The new order is a change of the project, which the document marks.
            const int index = insertionIndex(event->position().toPoint());
            // With a document, the move goes through it; without a window or document, the list is
            // moved directly.
            if (VDocument* document = d->window ? d->window->document() : nullptr)
                document->moveImage(id, index);
            else
                d->list->move(id, index);
            // Accepting with MoveAction lets the drag's exec in startDrag return a move.
            event->setDropAction(Qt::MoveAction);
            event->accept();
            return;
        }
    }
    // External images, URI lists and own drags that fail the checks above all go to the main
    // window.
    if (d->window)
        d->window->dropEvent(event);
}

void VListView::showContextMenu(QListWidgetItem*, const QPoint& globalPos)
{
    // The menu is a child of the view, so it goes with the view if it is not deleted here.
    auto* menu = new QMenu(this);
    if (VWindowIfce* window = d->window) {
        // A separator follows each group only when that group added at least one action.
        if (window->addToolActionsTo(menu) > 0)
            menu->addSeparator();
        VWorkView* workView = window->getWorkView();
        VWorkCanvas* canvas = workView ? workView->canvas() : nullptr;
        if (canvas && canvas->addActionsTo(menu) > 0)
            menu->addSeparator();
        // Actions the window does not provide are skipped, and the order of this list is the
        // menu's order.
        for (Actions which : { Cut, Copy, Paste, PasteAsNew, Delete }) {
            if (QAction* action = window->action(which))
                menu->addAction(action);
        }
        menu->addSeparator();
        if (QAction* action = window->action(ImgDlg))
            menu->addAction(action);
    }
    // The guard becomes null if the menu is destroyed during exec, so the delete then does
    // nothing.
    QPointer<QMenu> guard(menu);
    menu->exec(globalPos);
    delete guard;
}

bool VListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QListWidgetItem* under = itemAt(help->pos());
        if (under) {
            const QRect itemRect = visualItemRect(under);
            // The zone is looked up in the item's own coordinates, relative to the tile's top-left
            // corner.
            const int zone = VListViewItem::zoneAt(help->pos() - itemRect.topLeft());
            if (zone >= 0) {
                // The tip is tied to the zone's rectangle in viewport coordinates, so it hides
                // when the pointer leaves that zone.
                const QRect zoneRect = VListViewItem::zoneRect(zone).translated(itemRect.topLeft());
                QToolTip::showText(help->globalPos(), Vqt::translate(VListViewItem::zoneToolTipKey(zone)),
                    viewport(), zoneRect);
                return true;
            }
        }
        // Outside any zone, no tip is shown. The event is still reported as handled, so the list's
        // own item tool tips never appear.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QListWidget::viewportEvent(event);
}

void VListView::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class runs first, so a click's selection change is done before the zone acts.
    QListWidget::mouseReleaseEvent(event);
    // Only the left button works the zones; the right one belongs to the context menu.
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    if (QListWidgetItem* under = itemAt(pos)) {
        auto* entry = static_cast<VListViewItem*>(under);
        // Without a window, the item gets no document, so only the sticky zone can still act.
        entry->released(pos - visualItemRect(under).topLeft(), d->window ? d->window->document() : nullptr);
    }
}

void VListView::contextMenuEvent(QContextMenuEvent* event)
{
    showContextMenu(itemAt(event->pos()), event->globalPos());
}

void VListView::startDrag(Qt::DropActions)
{
    // The drag carries the list's current image, which single selection and the press that began
    // the drag make the item under the pointer.
    Vyk3dApp::IImage* image = d->list ? d->list->current() : nullptr;
    if (!image)
        return;
    auto* data = new QMimeData;
    // The image id, not the row, is sent; itemDropped reads it back through isDecimal.
    data->setText(QString::number(image->id()));
    auto* drag = new QDrag(this);
    drag->setObjectName(QStringLiteral("ListViewDrag"));
    drag->setMimeData(data);
    // Only a move is offered, whatever actions the caller allowed.
    drag->exec(Qt::MoveAction);
}

void VListView::acceptDrag(QDragMoveEvent* event)
{
    const QMimeData* data = event->mimeData();
    // A drag from this view is accepted only with text; a foreign drag is accepted only with an
    // image or a URI list. Any other drag is never accepted here.
    if (event->source() == this) {
        if (data->hasText())
            event->accept();
    } else if (data->hasImage() || data->hasFormat(QStringLiteral("text/uri-list"))) {
        event->accept();
    }
}

void VListView::dragEnterEvent(QDragEnterEvent* event)
{
    acceptDrag(event);
}

void VListView::dragMoveEvent(QDragMoveEvent* event)
{
    acceptDrag(event);
}

// Overrides the list's own drop handling completely, so the toolkit never moves items itself.
void VListView::dropEvent(QDropEvent* event)
{
    itemDropped(event);
}
