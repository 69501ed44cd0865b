/*
 * Keeps built-in XPM pictures by group and name, makes pixmaps and foundation images from them on
 * demand, and fills in icons' disabled and active pictures. Registration only records the XPM
 * pointer in sources, under a key built from the group and name. The first pixmap() or image()
 * call builds the lookup tables once from the sources registered so far, one empty slot per key.
 * Later calls convert a slot's XPM on first use and keep the result. Keys missing from the tables
 * get a shared placeholder, and the whole registry is freed by a post routine.
 */
#include "libvqt/vqtcore/pixmap_registry.h"

#include "libvqt/vqtcore/image_bridge.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"

#include <QAction>
#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>

#include <map>
#include <memory>

namespace {

// Used for every unregistered name, in both the pixmap form and the foundation-image form.
const char* const kPlaceholderXpm[] = {
    "32 32 2 1",
    "A c #FF0000",
    "B c None",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
};

using ImagePtr = VykImagePtr;

// The one registry. Pixmaps must go before the application object, so the registry is a heap
// object that the application's exit tears down (see registry()).
struct Registry {
    // Key to XPM data as registered; the pointer is stored, not the data.
    std::map<QString, const char* const*> sources;
    // Filled once by buildTables. A null slot means the picture has not been converted yet. A
    // filled slot is never replaced, so returned references stay valid while the registry lives.
    std::map<QString, std::unique_ptr<QPixmap>> pixmaps;
    std::map<QString, ImagePtr> images;
    // Set once. Sources registered afterwards are never copied into the tables, which is why late
    // registrations get the placeholder.
    bool tablesBuilt = false;
    std::unique_ptr<QPixmap> placeholderPixmap;
    ImagePtr placeholderImage;
};

// Null before the first use and again after destroyRegistry; a later call to registry() would
// create a new one.
Registry* gRegistry = nullptr;

void destroyRegistry()
{
    delete gRegistry;
    gRegistry = nullptr;
}

Registry& registry()
{
    if (!gRegistry) {
        gRegistry = new Registry;
        // Pixmaps cannot outlive the toolkit's GUI objects; without an application object the
        // registry's pictures are freed at exit.
        qAddPostRoutine(destroyRegistry);
    }
    return *gRegistry;
}

QString keyOf(const char* group, const char* name)
{
    // The group "libvqt" and the name "open" give "GROUP_libvqt_NAME_open". Null parts become
    // empty, so (nullptr, "x") and ("", "x") share a key.
    return QStringLiteral("GROUP_") + QString::fromLatin1(group ? group : "") + QStringLiteral("_NAME_")
        + QString::fromLatin1(name ? name : "");
}

VykImage* imageFromXpm(const char* const* xpm)
{
    // The toolkit decodes the XPM first, and the bridge makes the foundation image from that
    // picture.
    const QImage picture(xpm);
    VqtImageBridge bridge(picture);
    return bridge.takeImage();
}

void buildTables(Registry& r)
{
    // Runs once per registry. The placeholders are made here, so they exist before any lookup can
    // return them.
    if (r.tablesBuilt)
        return;
    r.placeholderPixmap = std::make_unique<QPixmap>(kPlaceholderXpm);
    r.placeholderImage.reset(imageFromXpm(kPlaceholderXpm));
    for (const auto& source : r.sources) {
        // Each registered key gets a null slot that is converted lazily on its first lookup.
        r.pixmaps.emplace(source.first, nullptr);
        r.images.emplace(source.first, nullptr);
    }
    r.tablesBuilt = true;
}

} // namespace

namespace Vqt {

bool registerImage(const char* group, const char* name, const char* const* xpm)
{
    // emplace leaves an existing key's XPM in place and reports false.
    return registry().sources.emplace(keyOf(group, name), xpm).second;
}

bool registerImage(const VqtImageEntry& entry)
{
    return registerImage(entry.group, entry.name, entry.xpm);
}

bool registerImages(const VqtImageEntry* table, int count)
{
    bool allNew = true;
    for (int i = 0; i < count; ++i)
        allNew = registerImage(table[i]) && allNew;
    return allNew;
}

const QPixmap& pixmap(const char* group, const char* name)
{
    Registry& r = registry();
    buildTables(r);
    const QString key = keyOf(group, name);
    auto it = r.pixmaps.find(key);
    // Keys not in the tables get the shared placeholder, whether they were never registered or
    // were registered after the first lookup.
    if (it == r.pixmaps.end())
        return *r.placeholderPixmap;
    if (!it->second)
        it->second = std::make_unique<QPixmap>(r.sources[key]);
    return *it->second;
}

const VykImage* image(const char* group, const char* name)
{
    Registry& r = registry();
    buildTables(r);
    const QString key = keyOf(group, name);
    auto it = r.images.find(key);
    if (it == r.images.end())
        return r.placeholderImage.get();
    // Same lazy conversion as pixmap(); the registry keeps ownership of the result.
    if (!it->second)
        it->second.reset(imageFromXpm(r.sources[key]));
    return it->second.get();
}

void deriveIconPixmaps(const QPixmap& source, QPixmap& disabled, QPixmap& normal, QPixmap& active)
{
    // ARGB32 lets each scanline be read and written as QRgb values.
    QImage faded = source.toImage().convertToFormat(QImage::Format_ARGB32);
    // An alpha channel gives the mask directly; otherwise a heuristic mask is derived from the
    // picture.
    const QBitmap mask = source.hasAlpha() ? source.mask() : source.createHeuristicMask(true);
    const QColor bg = QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
    const int bgc[3] = { bg.red(), bg.green(), bg.blue() };
    for (int y = 0; y < faded.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(faded.scanLine(y));
        for (int x = 0; x < faded.width(); ++x) {
            const int c[3] = { qRed(row[x]), qGreen(row[x]), qBlue(row[x]) };
            // Weighted grey with weights 11, 16 and 5 out of 32. White gives (11+16+5)*255/32 =
            // 255, and black gives 0.
            const int luminance = (11 * c[0] + 16 * c[1] + 5 * c[2]) / 32;
            const double t = luminance / 255.0;
            int out[3];
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<int>(bgc[k] * (1.0 - t) + c[k] * t);
            // Alpha is forced opaque; transparency returns only through the mask set below.
            row[x] = qRgba(out[0], out[1], out[2], 255);
        }
    }
    disabled = QPixmap::fromImage(faded);
    // copy() gives normal and active pixmaps of their own, so setting their masks leaves source
    // untouched.
    normal = source.copy();
    active = source.copy();
    // A null mask leaves all three pictures fully opaque.
    if (!mask.isNull()) {
        disabled.setMask(mask);
        normal.setMask(mask);
        active.setMask(mask);
    }
}

void completeIconSet(QIcon& icon)
{
    if (icon.isNull())
        return;
    // The normal pictures the icon was given are the sources; the disabled and active pictures of
    // those sizes are made anew from them, so completing twice gives the same icon.
    QIcon result;
    bool derivedAny = false;
    // Both states are walked, so a toggled icon keeps separate derived pictures for on and off.
    for (QIcon::State state : { QIcon::On, QIcon::Off }) {
        for (const QSize& size : icon.availableSizes(QIcon::Normal, state)) {
            const QPixmap source = icon.pixmap(size, QIcon::Normal, state);
            if (source.isNull())
                continue;
            QPixmap disabled, normal, active;
            deriveIconPixmaps(source, disabled, normal, active);
            result.addPixmap(normal, QIcon::Normal, state);
            result.addPixmap(disabled, QIcon::Disabled, state);
            result.addPixmap(active, QIcon::Active, state);
            derivedAny = true;
        }
    }
    // An icon without usable normal pictures keeps its old content instead of becoming empty.
    if (derivedAny)
        icon = result;
}

void completeActionIcon(QAction* action)
{
    if (!action)
        return;
    QIcon icon = action->icon();
    if (icon.isNull())
        return;
    completeIconSet(icon);
    // action->icon() returned a copy, so the completed icon has to be set back.
    action->setIcon(icon);
}

} // namespace Vqt
