/*
 * Draws the texture step's picture into a target rectangle: the model's texture (converted to the
 * target's format when they differ) or a black fill when there is none, scaled from the given
 * source rectangle. Over it, the edges of every texture-mesh triangle are drawn as lines at their
 * texture coordinates. size reports the canvas extent as the texture's sides or the settings'
 * texture size. drawImage maps texture coordinates with that same extent, so the edges line up
 * with the picture. Both lock the mesh holder for as long as they read it.
 */
#include "apps/vyk3d/vyk3d/3dwgt/texture_canvas.h"

#include "apps/vyk3d/vyk3d/3dwgt/scene_math.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/document/processing_settings.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "geometry/mesh.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/image_draw.h"
#include "libvyk/image_ops.h"

#include <cmath>

namespace {

// Texture coordinates outside this range are damaged data, not a picture: such edges are skipped
// before any arithmetic could overflow.
constexpr double kMaxTexcoord = 1e6;

// An edge with either end failing this test is skipped alone; the triangle's other edges still
// draw.
bool usableTexcoord(const VykVec2& t)
{
    return std::isfinite(t.x) && std::isfinite(t.y) && std::fabs(t.x) <= kMaxTexcoord
        && std::fabs(t.y) <= kMaxTexcoord;
}

} // namespace

// Holds the document pointer only; the destructor frees this struct and not the document.
struct VTextureCanvas::Private {
    VDocument* document;
};

VTextureCanvas::VTextureCanvas(VDocument* document, VWorkView* view, const char* name)
    : VWorkCanvas(view, name)
    , d(new Private { document })
{
}

VTextureCanvas::~VTextureCanvas()
{
    delete d;
}

QSize VTextureCanvas::size()
{
    VLocked mesh(d->document->lockMesh());
    const VykImage* texture = mesh->texture();
    return texture ? QSize(texture->width, texture->height)
                   : QSize(d->document->settings().textureWidth, d->document->settings().textureHeight);
}

void VTextureCanvas::drawImage(
    VykImage* target, int x, int y, int w, int h, float sx, float sy, float sw, float sh)
{
    // Empty targets or rectangles and nonpositive or NaN source sizes draw nothing, since sw and
    // sh are divisors below. The negated comparison is what catches NaN.
    if (!target || w <= 0 || h <= 0 || !(sw > 0.0f) || !(sh > 0.0f))
        return;
    VLocked mesh(d->document->lockMesh());
    if (!mesh)
        return;
    const VykImage* texture = mesh->texture();
    if (texture) {
        // A texture in another format is converted only for this blit. If the conversion fails,
        // the picture area is left as it was and only the edges are drawn.
        if (texture->format == target->format) {
            vyk_image_blit_scaled(target, x, y, w, h, texture, sx, sy, sw, sh);
        } else if (VykImage* converted = vyk_image_convert(texture, target->format)) {
            vyk_image_blit_scaled(target, x, y, w, h, converted, sx, sy, sw, sh);
            vyk_image_free(converted);
        }
    } else if (VykImage* black = vyk_image_new(target->format, w, h)) {
        vyk_image_clear(black);
        vyk_image_blit_scaled(target, x, y, w, h, black, 0.0, 0.0, w, h);
        vyk_image_free(black);
    }

    const int tw = texture ? texture->width : d->document->settings().textureWidth;
    const int th = texture ? texture->height : d->document->settings().textureHeight;
    const V3dMesh* texMesh = mesh->texMesh();
    if (texMesh && texMesh->triangle_count > 0 && texMesh->texcoords && texMesh->texcoord_triangles) {
        // Without a view, the zoom comes from the rectangle: w 200 over sw 100 gives 2.
        const double zoom = view() ? view()->zoom() : double(w) / sw;
        // ox, oy is where canvas pixel 0,0 lands in the target. With x 10, sx 50 and a scale of 2,
        // ox is 10 - 100 = -90.
        const int ox = int(x - sx * (double(w) / sw));
        const int oy = int(y - sy * (double(h) / sh));
        const int scaledWidth = int(zoom * tw);
        const int scaledHeight = int(zoom * th);
        for (int t = 0; t < texMesh->triangle_count; ++t) {
            const int* corner = texMesh->texcoord_triangles + 3 * t;
            for (int k = 0; k < 3; ++k) {
                const int a = corner[k], b = corner[(k + 1) % 3];
                // Indices outside the texcoord array skip only this edge.
                if (a < 0 || b < 0 || a >= texMesh->texcoord_count || b >= texMesh->texcoord_count)
                    continue;
                const VykVec2& s = texMesh->texcoords[a];
                const VykVec2& e = texMesh->texcoords[b];
                if (!usableTexcoord(s) || !usableTexcoord(e))
                    continue;
                // u maps to ox + u * scaledWidth. With u 0.5, scaledWidth 128 and ox -90, x is
                // -26, which lies left of the picture.
                double x0 = std::trunc(ox + scaledWidth * s.x), y0 = std::trunc(oy + scaledHeight * s.y);
                double x1 = std::trunc(ox + scaledWidth * e.x), y1 = std::trunc(oy + scaledHeight * e.y);
                // Only the part inside the picture is walked, however far the ends lie outside.
                if (!v3d_clip_segment(&x0, &y0, &x1, &y1, target->width, target->height))
                    continue;
                // Ends inside stay whole numbers; an end moved onto the border rounds to its pixel.
                vyk_image_draw_line(target, int(std::lround(x0)), int(std::lround(y0)), int(std::lround(x1)),
                    int(std::lround(y1)), 1, 0xffffffffu, 0xff0000u, 0xffffffu);
            }
        }
    }
}
