/*
 * Draws one image's 192 x 184 tile and turns button releases on its zones into document changes or
 * a sticky request. Private ties the tile to its image, its VImageIcon and the list's enumerator.
 * Their change signals refresh the cached thumbnail and the position and repaint the tile, while
 * changes arriving on another thread are queued to the view as updateView. The static zone
 * rectangles and the coordinates in paint describe one layout, so tool tips, clicks and drawing
 * agree only while both are changed together.
 */
#include "apps/vyk3d/vyk3d/imagelist/list_view_item.h"

#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/imagelist/image_icon.h"
#include "apps/vyk3d/vyk3d/imagelist/list_view.h"
#include "component/name.h"
#include "libvqt/vqt/file_dialogs.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/vqt_string.h"

#include <QFontMetrics>
#include <QMetaObject>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QThread>

namespace {

// Rectangles with inclusive corners, as the zones are given.
QRect corners(int x1, int y1, int x2, int y2)
{
    // Both corners lie inside the rectangle: corners(156, 146, 171, 161) is 16 x 16 at (156, 146).
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

// Indexed by VListViewItem::Zone; zoneToolTipKey returns null outside it.
const char* const zoneKeys[VListViewItem::ZoneCount] = {
    "GUI_ListView:UseVox_TTT",
    "GUI_ListView:UseTex_TTT",
    "GUI_ListView:CalMeas_TTT",
    "GUI_ListView:SetSticky_TTT",
};

// The quality bar's colour: red to yellow up to 0.5, yellow to dark green up to 0.6, then dark
// green; channels truncated.
QColor rampColor(double q)
{
    const QColor red(255, 0, 0);
    const QColor yellow(255, 255, 0);
    const QColor darkGreen(Qt::darkGreen);
    QColor a, b;
    double t;
    // The quality has been clamped to 0..1 by paint. Example: q = 0.25 gives t = 0.5 and the mix
    // (255, 127, 0), while q = 0.55 gives t of about 0.5 and (127, 191, 0), with the halves
    // truncated.
    if (q <= 0.5) {
        a = red;
        b = yellow;
        t = 2 * q;
    } else if (q <= 0.6) {
        a = yellow;
        b = darkGreen;
        t = (q - 0.5) * 10;
    } else {
        return darkGreen;
    }
    const auto mix = [t](int u, int v) { return static_cast<int>((1 - t) * u + t * v); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

QString nameOf(Vyk3dApp::IImage* image)
{
    auto name = Vcom::query<Vcom::IName>(image, Vcom::IID_IName);
    // An image without a name interface gets an empty name, and its text is then only the position
    // part.
    return name ? VqtString(name->getName()).toQString() : QString();
}

} // namespace

struct VListViewItem::Private : public Vcom::Slots<> {
    VListView* view = nullptr;
    VListViewItem* item = nullptr;
    Vcom::Ref<Vyk3dApp::IImage> image;
    // Not owned; it is both the list whose index changes the item follows and the list it reports
    // the position from.
    Vyk3dApp::IObjectEnumerator* enumerator = nullptr;
    // The image's index in the enumerator, -1 until known or without an enumerator.
    int position = -1;
    QColor groupColor;
    bool inActiveGroup = false;
    bool sticky = false;
    Vcom::Signal<Vyk3dApp::IImage*> stickyRequest;
    Vcom::Ref<VImageIcon> icon; // given back before the image (members end in reverse order)
    // The last thumbnail fetched; paint draws this copy, so a change shows only after
    // refreshThumbnail.
    QPixmap pixmap;

    // Component signals may come from a thread that is not the view's; the pixmaps belong to the
    // GUI thread, so such a change refreshes the whole view there.
    bool elsewhere() const
    {
        if (QThread::currentThread() == view->thread())
            return false;
        // The queued call later runs updateView on the view's thread, which refreshes every item,
        // not just this one.
        QMetaObject::invokeMethod(view, &VListView::updateView, Qt::QueuedConnection);
        return true;
    }
    void onIconChanged(Vyk3dApp::IThumbnail*)
    {
        if (elsewhere())
            return;
        item->refreshThumbnail();
        item->repaint();
    }
    void onImageChanged(Vyk3dApp::IImage*)
    {
        if (elsewhere())
            return;
        item->refreshThumbnail();
        item->repaint();
    }
    void onIndexChanged(Vyk3dApp::IndexChange change)
    {
        // The enumerator reports changes for all its objects; only this image's moves, and only
        // real ones, go on.
        if (change.object != static_cast<Vcom::IUnknown*>(image.get()) || change.index == position)
            return;
        // The position is stored before the thread check, because paint reads it through itemText
        // whichever thread handles the rest.
        position = change.index;
        if (elsewhere())
            return;
        item->setText(item->itemText());
        item->refreshThumbnail();
        item->repaint();
    }
};

QRect VListViewItem::zoneRect(int zone)
{
    switch (zone) {
    case ZoneUseForVoxel:
        return corners(156, 146, 171, 161);
    case ZoneUseForTexture:
        return corners(174, 146, 189, 161);
    case ZoneQuality:
        return corners(2, 146, 155, 161);
    case ZoneSticky:
        return corners(174, 164, 189, 179);
    default:
        return QRect();
    }
}

const char* VListViewItem::zoneToolTipKey(int zone)
{
    return zone >= 0 && zone < ZoneCount ? zoneKeys[zone] : nullptr;
}

int VListViewItem::zoneAt(const QPoint& itemPos)
{
    for (int zone = 0; zone < ZoneCount; ++zone) {
        if (zoneRect(zone).contains(itemPos))
            return zone;
    }
    return -1;
}

VListViewItem::VListViewItem(
    VListView* view, int row, Vyk3dApp::IImage* image, Vyk3dApp::IObjectEnumerator* enumerator)
    : QListWidgetItem(nullptr, QListWidgetItem::UserType)
    , d(new Private)
{
    d->view = view;
    d->item = this;
    d->image = Vcom::Ref<Vyk3dApp::IImage>::share(image);
    d->enumerator = enumerator;
    setSizeHint(QSize(Width, Height));
    // The row is clamped. Example: row 7 in a view with 3 items becomes 3, an append.
    view->insertItem(qBound(0, row, view->count()), this);

    d->icon = Vcom::Ref<VImageIcon>::adopt(new VImageIcon);
    d->icon->setImage(image);
    d->icon->changedSignal()->connect(d, &Private::onIconChanged);
    image->calibChangedSignal()->connect(d, &Private::onImageChanged);
    image->useForVoxelChangedSignal()->connect(d, &Private::onImageChanged);
    image->useForTextureChangedSignal()->connect(d, &Private::onImageChanged);

    if (enumerator) {
        enumerator->indexChangedSignal()->connect(d, &Private::onIndexChanged);
        // The position must be known before the text is built on the next lines, which is why the
        // text comes last.
        d->position = enumerator->indexOf(static_cast<Vcom::IUnknown*>(image));
    }
    setText(itemText());
    refreshThumbnail();
}

VListViewItem::~VListViewItem()
{
    // The connections to the image, icon and enumerator go first, so no signal reaches the Private
    // object after it is deleted.
    d->disconnectAll();
    delete d;
}

VListView* VListViewItem::view() const
{
    return d->view;
}

Vyk3dApp::IImage* VListViewItem::image() const
{
    return d->image.get();
}

VImageIcon* VListViewItem::icon() const
{
    return d->icon.get();
}

int VListViewItem::position() const
{
    return d->position;
}

QString VListViewItem::itemText() const
{
    const QString name = nameOf(d->image.get());
    if (d->position < 0)
        return name;
    return name + QStringLiteral(" (") + QString::number(d->position + 1) + QLatin1Char(')');
}

const QPixmap& VListViewItem::pixmap() const
{
    return d->pixmap;
}

QColor VListViewItem::groupColor() const
{
    return d->groupColor;
}

void VListViewItem::setGroupColor(const QColor& color)
{
    d->groupColor = color;
}

bool VListViewItem::isInActiveGroup() const
{
    return d->inActiveGroup;
}

void VListViewItem::setInActiveGroup(bool on)
{
    d->inActiveGroup = on;
}

bool VListViewItem::isSticky() const
{
    return d->sticky;
}

void VListViewItem::setSticky(bool on)
{
    d->sticky = on;
}

Vcom::Signal<Vyk3dApp::IImage*>* VListViewItem::stickyRequestSignal()
{
    return &d->stickyRequest;
}

void VListViewItem::refreshThumbnail()
{
    if (d->view->signalsBlocked())
        return;
    // A null thumbnail keeps the previous pixmap instead of clearing it.
    if (const QPixmap* made = d->icon->thumbnail(PixmapWidth, PixmapHeight))
        d->pixmap = *made;
}

void VListViewItem::repaint()
{
    // An item not (or no longer) in a list widget has no rectangle, so nothing is updated;
    // otherwise only this tile's area is redrawn.
    if (listWidget())
        d->view->viewport()->update(d->view->visualItemRect(this));
}

void VListViewItem::paint(QPainter* p, const QRect& rect, bool selected, const QPalette& palette,
    const QFont& font, bool wrapText) const
{
    const int x = rect.x();
    const int y = rect.y();
    const QColor G = d->groupColor;
    const QColor textColor = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor textBackground = palette.color(selected ? QPalette::Highlight : QPalette::Midlight);
    const QPixmap& picture = d->pixmap;
    const int pw = picture.width();
    const int ph = picture.height();
    p->save();
    p->setFont(font);

    // 1. The thumbnail, centred in its area, the bands beside it in the group colour.
    const int left = pw < PixmapWidth ? (PixmapWidth - pw) / 2 : 0;
    const int top = ph < PixmapHeight ? (PixmapHeight - ph) / 2 : 0;
    if (ph < PixmapHeight) {
        p->fillRect(x, y, PixmapWidth, top, G);
        p->fillRect(x, y + top + ph, PixmapWidth, PixmapHeight - top - ph, G);
    }
    if (pw < PixmapWidth) {
        p->fillRect(x, y + top, left, ph, G);
        p->fillRect(x + left + pw, y + top, PixmapWidth - left - pw, ph, G);
    }
    if (!picture.isNull())
        p->drawPixmap(x + left, y + top, picture);

    // 2. The frame of the status row.
    p->fillRect(x, y + 144, 192, 2, G);
    p->fillRect(x, y + 146, 2, 16, G);
    p->fillRect(x + 2, y + 146, 152, 2, G);

    // 3. The calibration quality in percent.
    double q = d->image->calibQuality();
    // Values below 0.001, and NaN, which fails every comparison, count as 0; values above 0.999
    // count as 1.
    if (!(q >= 0.001))
        q = 0;
    else if (q > 0.999)
        q = 1;
    const QRect percentBox = corners(x + 2, y + 148, x + 33, y + 159);
    p->fillRect(percentBox, G);
    p->setPen(palette.color(QPalette::Text));
    // The percentage is truncated and padded to width 3: q = 0.4567 gives " 45%".
    p->drawText(percentBox, Qt::AlignHCenter, QStringLiteral("%1%").arg(static_cast<int>(q * 100), 3));

    // 4. The quality bar.
    const int w = static_cast<int>(q * 120);
    p->fillRect(x + 34, y + 148, 120, 2, G);
    p->fillRect(x + 34, y + 150, w, 8, rampColor(q));
    p->fillRect(x + 34 + w, y + 150, 120 - w, 8, Qt::white);
    p->fillRect(x + 34, y + 158, 120, 2, G);

    // 5. The rest of the bar's frame.
    p->fillRect(x + 2, y + 160, 152, 2, G);
    p->fillRect(x + 154, y + 146, 2, 16, G);

    // 6. and 7. The toggles.
    const bool voxel = d->image->useForVoxel();
    const bool texture = d->image->useForTexture();
    p->fillRect(x + 156, y + 146, 16, 16, G);
    p->drawPixmap(
        x + 156, y + 146, d->view->flagPixmap(voxel ? VListView::UseVoxelOn : VListView::UseVoxelOff));
    p->fillRect(x + 172, y + 146, 2, 16, G);
    p->fillRect(x + 174, y + 146, 16, 16, G);
    p->drawPixmap(
        x + 174, y + 146, d->view->flagPixmap(texture ? VListView::UseTextureOn : VListView::UseTextureOff));
    p->fillRect(x + 190, y + 146, 2, 16, G);
    p->fillRect(x, y + 162, 192, 2, G);

    // 8. The text row.
    const int h = QFontMetrics(font).height();
    // The rectangle includes both rows, so the text row is h + 2 high, and it is narrowed to the
    // columns between the left band and the sticky toggle.
    const QRect textRect = corners(x + 20, y + 164, x + 171, y + 165 + h);
    p->fillRect(textRect, textBackground);
    p->fillRect(x, y + 164, 21, textRect.height(), G);
    p->setPen(textColor);
    // itemText is built fresh at each paint, so the shown name and position follow the image even
    // if the item's own text is out of date.
    const QString text = Vqt::elideText(itemText(), textRect.width(), p->fontMetrics());
    int flags = Qt::AlignHCenter | Qt::AlignTop;
    if (wrapText)
        flags |= Qt::TextWordWrap | Qt::TextWrapAnywhere;
    p->drawText(textRect, flags, text);
    p->fillRect(x + 171, y + 164, 21, textRect.height(), G);
    const int textBottom = textRect.bottom() - y;
    // Example: a font height of 14 gives textBottom 179, so rows 180..183 are filled to the tile's
    // bottom; with a font 18 or more high nothing is filled.
    if (Height - 1 > textBottom)
        p->fillRect(x, y + textBottom + 1, 192, Height - 1 - textBottom, G);

    // 9. The sticky toggle.
    p->drawPixmap(
        x + 174, y + 164, d->view->flagPixmap(d->sticky ? VListView::StickyOn : VListView::StickyOff));
    p->restore();
}

void VListViewItem::released(const QPoint& itemPos, VDocument* document)
{
    // Each toggle is the document's undoable choice, as the menu's is.
    if (document && zoneRect(ZoneUseForVoxel).contains(itemPos))
        document->setImageUse(d->image.get(), VImageUse::Shape, !d->image->useForVoxel());
    // The flag is flipped from the image's current value, so the same zone clicked twice turns it
    // back.
    if (document && zoneRect(ZoneUseForTexture).contains(itemPos))
        document->setImageUse(d->image.get(), VImageUse::Texture, !d->image->useForTexture());
    // An image that is already sticky sends no request, so clicking its mark again does nothing.
    if (zoneRect(ZoneSticky).contains(itemPos) && !d->sticky)
        d->stickyRequest.emitSignal(d->image.get());
}
