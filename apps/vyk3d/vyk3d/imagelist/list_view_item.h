// VListViewItem: one photograph in the image list view.
//
// The item shows, in a box of 192 x 184 pixels, the image's thumbnail (192 x 144, of the kind the
// view's icon index asks for), a status row with the calibration quality as a percentage and a
// bar and the use-for-voxel and use-for-texture toggles, the name with the position number, the
// sticky toggle, and everything else in the colour of the image's group. The item follows the
// image's calibration and flags, its thumbnail component and its position in the image list, and
// repaints itself when one of them changes.
//
// Ownership: the view owns its items (QListWidget); an item holds one reference on its image and
// owns its VImageIcon. GUI thread only; changes that reach the item from another thread are handed
// to the view's GUI thread as a refresh of every item.
#pragma once

#include "component/signal.h"

#include <QColor>
#include <QListWidgetItem>
#include <QRect>
#include <QString>

class QPainter;
class QPalette;
class QPixmap;
class VDocument;
class VImageIcon;
class VListView;

namespace Vyk3dApp {
class IImage;
class IObjectEnumerator;
} // namespace Vyk3dApp

class VListViewItem : public QListWidgetItem
{
public:
    // Item geometry relative to the item's top-left corner.
    static constexpr int Width = 192;
    static constexpr int Height = 184;
    static constexpr int PixmapWidth = 192;
    static constexpr int PixmapHeight = 144;

    // The zones of an item that answer clicks and tool tips, in the order tips are looked up.
    enum Zone { ZoneUseForVoxel, ZoneUseForTexture, ZoneQuality, ZoneSticky, ZoneCount };
    static QRect zoneRect(int zone);
    static const char* zoneToolTipKey(int zone);
    // The first zone containing the item-relative point, -1 for none.
    static int zoneAt(const QPoint& itemPos);

    // Inserts the item at row (clamped to the view's rows) for the image, whose position it takes
    // from and follows in the enumerator (null allowed: no position).
    VListViewItem(VListView* view, int row, Vyk3dApp::IImage* image, Vyk3dApp::IObjectEnumerator* enumerator);
    ~VListViewItem() override;
    VListViewItem(const VListViewItem&) = delete;
    VListViewItem& operator=(const VListViewItem&) = delete;

    VListView* view() const;
    Vyk3dApp::IImage* image() const;
    VImageIcon* icon() const;
    // The image's index in the list, -1 until known.
    int position() const;
    // The name, followed by " (position + 1)" when the position is known.
    QString itemText() const;
    const QPixmap& pixmap() const;

    QColor groupColor() const;
    void setGroupColor(const QColor& color);
    bool isInActiveGroup() const;
    void setInActiveGroup(bool on);
    bool isSticky() const;
    void setSticky(bool on);

    // Emitted with the image when the user asks to make it the sticky image.
    Vcom::Signal<Vyk3dApp::IImage*>* stickyRequestSignal();

    // Fetches the 192 x 144 thumbnail again (nothing while the view's signals are blocked).
    void refreshThumbnail();
    void repaint();

    // Draws the item with its top-left corner at rect's; selected items use the palette's
    // highlight colours for the text row. The text row is as high as font's height plus 2.
    void paint(QPainter* painter, const QRect& rect, bool selected, const QPalette& palette,
        const QFont& font, bool wrapText) const;

    // A button release at the item-relative point: every zone containing it acts.
    // The flags change inside a bracket of the document (none without one).
    void released(const QPoint& itemPos, VDocument* document);

private:
    struct Private;
    Private* d;
};
