// VListView: the strip of thumbnails in the main window's "imagelist" dock, one VListViewItem per
// image of the document in list order.
//
// Selecting an item makes its image the current image, and a change of the current image elsewhere
// selects its item; while the view itself inserts or removes items its selection changes are not
// passed on. Clicks on an item's zones toggle the image's use-for-voxel and use-for-texture flags
// or make it the sticky image; the zones have tool tips. Dragging an item inside the view moves its
// image to the drop place in the list (inside the document's change bracket); every other drop
// goes to the main window. The context menu offers the current tool's and canvas's actions and
// the window's edit actions and image dialog. The view follows the image list and the scene
// through their signals, the document's icon index through slotIconIndexChanged and the paint
// state's mask index as a VPaintObserver.
//
// Ownership: the main window makes the view (a child of its dock) and registers it with the paint
// state; the view holds one reference on the scene and owns its items and the six flag pictures.
// The window, image list and scene are not owned. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/document/paint_observer.h"

#include <QListWidget>
#include <QPixmap>

class QDropEvent;
class QMenu;
class VImageList;
class VListViewItem;
class VScene;
class VWindowIfce;

class VListView : public QListWidget, public VPaintObserver
{
    Q_OBJECT

public:
    // The flag pictures, 16 x 16, shared by the items.
    enum Flag { UseVoxelOn, UseVoxelOff, UseTextureOn, UseTextureOff, StickyOn, StickyOff, FlagCount };

    // Any of window, list and scene may be null (a view without them shows nothing or does nothing
    // with the window's commands).
    VListView(VWindowIfce* window, VImageList* list, VScene* scene, QWidget* parent = nullptr,
        const char* name = nullptr);
    ~VListView() override;

    VWindowIfce* mainWindow() const;
    VImageList* imageList() const;
    const QPixmap& flagPixmap(Flag flag) const;
    int iconIndex() const;
    int maskIndex() const;
    // The item at a row, null outside.
    VListViewItem* listItem(int row) const;
    VListViewItem* viewItem(const QModelIndex& index) const;
    // Where an image dropped at the viewport point goes: the row of the item under the point, else
    // next to the item whose bottom-right corner is nearest (before it when the point lies left of
    // it); 0 without items.
    int insertionIndex(const QPoint& viewportPos) const;

    void slotModeChanged(VPaint* paint) override;
    void slotMaskIndexChanged(VPaint* paint) override;
    void slotDisplayColorChanged(VPaint* paint) override;
    void slotDisplayInverseChanged(VPaint* paint) override;

public slots:
    void updateView();
    void setCurrent(int index);
    void slotIconIndexChanged(int index);
    void itemAdded(int index);
    void itemRemoved(int index);
    void stickinessChanged(int index);
    void groupColorChanged(int index);
    void colorChanged(const QString& groupName);
    void activeGroupChanged(const QString& groupName);
    void currentChanged(QListWidgetItem* item);
    void itemClicked(QListWidgetItem* item, const QPoint& pos);
    void itemDoubleClicked(QListWidgetItem* item);
    void itemDropped(QDropEvent* event);
    void showContextMenu(QListWidgetItem* item, const QPoint& globalPos);

signals:
    // Declared for the key binding of the other views; this view never emits it.
    void spacePressed();

protected:
    using QListWidget::currentChanged;

    bool viewportEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Private;
    Private* d;

    void acceptDrag(QDragMoveEvent* event);
};
