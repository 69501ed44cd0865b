/*
 * Renders the document's model in the 3-D step's OpenGL view and grabs that view as a new document
 * image. drawScene draws the textured mesh if present, else the progressive mesh through its
 * vertex map, else a cube. Display lists are built lazily and kept until updateMesh, a new context
 * or destruction deletes them with a context current. setSceneBox supplies the boxes from which
 * the near and far planes come. initView sets the view once from a calibrated image until
 * resetView. Bits of the document's shading value pick texturing, smooth shading, wireframe and
 * camera frusta.
 */
#include "apps/vyk3d/vyk3d/3dwgt/v3d_wgt.h"

#include "apps/vyk3d/vyk3d/3dwgt/scene_math.h"
#include "apps/vyk3d/vyk3d/3dwgt/texture_copy.h"
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_group.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/lighting.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "calibration/calib_record.h"
#include "component/name.h"
#include "component/registry.h"
#include "component/transform.h"
#include "geometry/mesh.h"
#include "geometry/progressive_mesh.h"
#include "libvqt/vqt/gl_shapes.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/image.h"
#include "libvyk/mat4.h"
#include "libvyk/vec.h"
#include "libvyk/view.h"

#include <GL/gl.h>

#include <QApplication>
#include <QCursor>
#include <QOpenGLContext>

#include <cmath>
#include <vector>

namespace {

bool finite3(const VykVec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The three corners of triangle t after the vertex map's resolution at n vertices; false for a
// triangle that collapsed or that names a vertex the mesh does not hold.
bool triangleCorners(const V3dMesh* mesh, const V3dVertexMap* map, int n, int t, int out[3])
{
    for (int k = 0; k < 3; ++k) {
        int v = mesh->triangles[3 * t + k];
        if (map) {
            // With a map, triangle indices are checked against the map's size before being
            // resolved; without one, they go straight to the vertex check.
            if (v < 0 || v >= map->count)
                return false;
            v = v3d_vertexmap_resolve(map, v, n);
        }
        if (v < 0 || v >= mesh->vertex_count)
            return false;
        out[k] = v;
    }
    // Only mapped triangles are tested for repeated corners; an unmapped triangle with a repeated
    // corner passes.
    return !map || (out[0] != out[1] && out[1] != out[2] && out[0] != out[2]);
}

// Camera centre: the fourth column of the inverse world matrix, dehomogenised.
bool cameraCentre(const VykMat4& world, VykVec3* out)
{
    VykMat4 inverse = world;
    if (!vyk_mat4_invert(&inverse))
        return false;
    const double w = inverse.m[15];
    // A w near zero would put the centre at infinity, so such a camera reports no centre and
    // callers skip it.
    if (!std::isfinite(w) || std::fabs(w) < 1e-12)
        return false;
    *out = { inverse.m[12] / w, inverse.m[13] / w, inverse.m[14] / w };
    return finite3(*out);
}

// Material colour for the model's diffuse light, and for its ambient light when the texture is on.
const GLfloat kMaterial[4] = { 0.6f, 0.6f, 0.7f, 1.0f };

} // namespace

struct V3dWgt::Private {
    VDocument* document = nullptr;
    // Display lists: the textured mesh with its texture object, and the flat-shaded mesh at the
    // vertex count it was built for.
    GLint list = -1;
    GLuint textureId = 0;
    GLint flatList = -1;
    // flatVertices and flatMesh record what the flat list was built from; drawScene rebuilds it
    // when either differs from the holder's current values.
    int flatVertices = -1;
    const void* flatMesh = nullptr;
    // The driver refused the texture at every size: drawn flat until the mesh changes.
    bool textureRefused = false;
    // Kept after upload for textureCopy(). It is freed on each new build, whenever the flat path
    // draws, and in the destructor.
    VykImage* textureCopy = nullptr;
    double sx = 1.0, sy = 1.0;
    VykVec3 meshCentre = { 0.0, 0.0, 0.0 };
    // Both boxes are the single point -1000,-1000,-1000 until setSceneBox sets them.
    VykVec3 boxMin = { -1000.0, -1000.0, -1000.0 };
    VykVec3 boxMax = { -1000.0, -1000.0, -1000.0 };
    VykVec3 camBoxMin = { -1000.0, -1000.0, -1000.0 };
    VykVec3 camBoxMax = { -1000.0, -1000.0, -1000.0 };
    // Lets initView set the view only once; resetView clears it.
    bool viewInitialised = false;
    // Ties list deletion to the current context's aboutToBeDestroyed; it is replaced on each
    // initializeGL and cut in the destructor.
    QMetaObject::Connection contextConnection;

    void freeTextureCopy()
    {
        vyk_image_free(textureCopy);
        textureCopy = nullptr;
    }

    // With the context current.
    void deleteLists()
    {
        // Each name is deleted only if it was made, and all are reset, so the next frame rebuilds
        // what it needs.
        if (list != -1)
            glDeleteLists(GLuint(list), 1);
        if (textureId)
            glDeleteTextures(1, &textureId);
        if (flatList != -1)
            glDeleteLists(GLuint(flatList), 1);
        list = -1;
        textureId = 0;
        flatList = -1;
        flatVertices = -1;
        flatMesh = nullptr;
    }

    bool buildTexturedList(const V3dMesh* mesh, const VykImage* texture);
    void buildFlatList(const V3dMesh* mesh, const V3dVertexMap* map, int n);
    void drawWireframe(const V3dMesh* mesh, const V3dVertexMap* map, int n);
    void drawCameras(VDocument* doc);
};

bool V3dWgt::Private::buildTexturedList(const V3dMesh* mesh, const VykImage* texture)
{
    // The previous copy goes first; after a refusal textureCopy stays null.
    freeTextureCopy();
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // RGB24 rows need not be multiples of four bytes (a 3-pixel row is 9 bytes), so unpack
    // alignment is 1.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A proxy upload asks the driver whether it would take a w by h RGB texture without allocating
    // one; a zero component count means refused.
    const auto accepts = [](int w, int h) {
        glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        GLint components = 0;
        glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_COMPONENTS, &components);
        return components != 0;
    };
    V3dTextureFit fit;
    textureCopy = v3d_texture_copy(texture, maxSize, accepts, &fit);
    if (!textureCopy) {
        // Stops drawScene from retrying the upload every frame; updateMesh clears it.
        textureRefused = true;
        return false;
    }
    sx = fit.sx;
    sy = fit.sy;

    // Restored at the end of this function; nothing between here and there returns early.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Vertex normals: the mean of the unit normals of the triangles at a vertex.
    const int vertexCount = mesh->vertex_count;
    // Four doubles per vertex: the x, y, z sums of the triangle normals and the number of
    // triangles that added to them.
    std::vector<double> accumulators(size_t(vertexCount) * 4, 0.0);
    const int triangleCount = mesh->triangle_count;
    for (int t = 0; t < triangleCount; ++t) {
        int c[3];
        if (!triangleCorners(mesh, nullptr, 0, t, c))
            continue;
        VykVec3 e1, e2, n;
        vyk_vec3_sub(&e1, &mesh->vertices[c[1]], &mesh->vertices[c[0]]);
        vyk_vec3_sub(&e2, &mesh->vertices[c[2]], &mesh->vertices[c[0]]);
        vyk_vec3_cross(&n, &e1, &e2);
        const double lengthSq = vyk_vec3_length_sq(&n);
        // Zero-area, infinite or NaN normals are left out so they cannot spoil a neighbour's mean.
        // The negated comparison rejects NaN.
        if (!(lengthSq > 1e-8) || !std::isfinite(lengthSq))
            continue;
        vyk_vec3_scale(&n, 1.0 / std::sqrt(lengthSq));
        for (int k = 0; k < 3; ++k) {
            double* a = &accumulators[size_t(c[k]) * 4];
            a[0] += n.x;
            a[1] += n.y;
            a[2] += n.z;
            a[3] += 1.0;
        }
    }
    for (int v = 0; v < vertexCount; ++v) {
        double* a = &accumulators[size_t(v) * 4];
        if (a[3] > 1e-8) {
            // The mean of unit normals is not renormalised: two triangles at right angles give a
            // normal of length about 0.71. A vertex on no usable triangle keeps 0,0,0.
            a[0] /= a[3];
            a[1] /= a[3];
            a[2] /= a[3];
        }
    }

    glGenTextures(1, &textureId);
    glBindTexture(GL_TEXTURE_2D, textureId);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, textureCopy->width, textureCopy->height, 0, GL_RGB,
        GL_UNSIGNED_BYTE, textureCopy->pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);

    // The list records the texture binding along with the triangles, so glCallList needs no
    // texture setup. MODULATE multiplies the texture by the lit colour.
    list = GLint(glGenLists(1));
    glNewList(GLuint(list), GL_COMPILE);
    glBindTexture(GL_TEXTURE_2D, textureId);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBegin(GL_TRIANGLES);
    const bool hasTexcoords = mesh->texcoords && mesh->texcoord_triangles;
    for (int t = 0; t < triangleCount; ++t) {
        int c[3];
        if (!triangleCorners(mesh, nullptr, 0, t, c))
            continue;
        VykVec2 uv[3] = { { 0.0, 0.0 }, { 0.0, 0.0 }, { 0.0, 0.0 } };
        bool usable = true;
        // An out-of-range or non-finite texture index drops the whole triangle. A mesh without
        // texture coordinates draws every corner at uv 0,0.
        for (int k = 0; k < 3 && hasTexcoords; ++k) {
            const int i = mesh->texcoord_triangles[3 * t + k];
            usable = usable && i >= 0 && i < mesh->texcoord_count && std::isfinite(mesh->texcoords[i].x)
                && std::isfinite(mesh->texcoords[i].y);
            if (usable)
                uv[k] = mesh->texcoords[i];
        }
        if (!usable)
            continue;
        for (int k = 0; k < 3; ++k) {
            const double* a = &accumulators[size_t(c[k]) * 4];
            // Texture coordinates are multiplied by the fit's factors sx and sy before they are
            // recorded.
            glTexCoord2d(sx * uv[k].x, sy * uv[k].y);
            glNormal3d(a[0], a[1], a[2]);
            glVertex3dv(&mesh->vertices[c[k]].x);
        }
    }
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glEndList();
    QApplication::restoreOverrideCursor();
    return true;
}

void V3dWgt::Private::buildFlatList(const V3dMesh* mesh, const V3dVertexMap* map, int n)
{
    // The old list is deleted first, so a rebuild per vertex count does not pile up list names.
    if (flatList != -1)
        glDeleteLists(GLuint(flatList), 1);
    flatList = GLint(glGenLists(1));
    flatVertices = n;
    flatMesh = mesh;
    glNewList(GLuint(flatList), GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (int t = 0; t < mesh->triangle_count; ++t) {
        int c[3];
        if (!triangleCorners(mesh, map, n, t, c))
            continue;
        const VykVec3& a = mesh->vertices[c[0]];
        const VykVec3& b = mesh->vertices[c[1]];
        const VykVec3& cc = mesh->vertices[c[2]];
        VykVec3 e1, e2, normal;
        vyk_vec3_sub(&e1, &b, &a);
        vyk_vec3_sub(&e2, &cc, &a);
        vyk_vec3_cross(&normal, &e1, &e2);
        // With a map, collapsed triangles were already dropped, so the normal is only normalised.
        // Without a map, near-zero normals skip the triangle.
        if (map) {
            vyk_vec3_normalize(&normal);
        } else {
            const double lengthSq = vyk_vec3_length_sq(&normal);
            if (!(lengthSq > 1e-8))
                continue;
            vyk_vec3_scale(&normal, 1.0 / std::sqrt(lengthSq));
        }
        glNormal3dv(&normal.x);
        glVertex3dv(&a.x);
        glVertex3dv(&b.x);
        glVertex3dv(&cc.x);
    }
    glEnd();
    glEndList();
}

void V3dWgt::Private::drawWireframe(const V3dMesh* mesh, const V3dVertexMap* map, int n)
{
    // Every attribute is pushed, so the red, unlit, untextured line state here does not reach
    // later drawing.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(-1.0f, -1.0f);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glShadeModel(GL_FLAT);
    glColor3d(1.0, 0.0, 0.0);
    for (int t = 0; t < mesh->triangle_count; ++t) {
        int c[3];
        if (!triangleCorners(mesh, map, n, t, c))
            continue;
        glBegin(GL_LINE_LOOP);
        for (int k = 0; k < 3; ++k)
            glVertex3dv(&mesh->vertices[c[k]].x);
        glEnd();
    }
    glPopAttrib();
}

void V3dWgt::Private::drawCameras(VDocument* doc)
{
    VImageList* images = doc->imageList();
    // The current image's frustum is drawn at full size; every other one is shrunk below.
    const int current = images->currentIndex();
    for (int i = 0; i < images->count(); ++i) {
        Vyk3dApp::IImage* image = images->at(i);
        if (!image)
            continue;
        QColor colour(0, 255, 0);
        // A camera is drawn in its group's colour when its group is found, and in green otherwise.
        const auto group = doc->scene()->findGroup(image->groupName());
        if (group)
            colour = group->color();
        auto* transform = dynamic_cast<Vcom::ITransform*>(image);
        if (!transform || !transform->hasParentTransform())
            continue;
        VykMat4 world;
        transform->worldMatrix(&world);
        VykVec3 corners[4];
        bool visible = false;
        bool haveCorners = false;
        {
            // The calibration stays locked only for these two reads.
            VLocked calib(image->calib());
            visible = calib->isCalibrated();
            haveCorners = calib->frustumCorners(corners);
        }

        // Values that are not finite (a damaged project) draw nothing of this camera.
        VykVec3 e;
        if (!cameraCentre(world, &e) || !visible || !haveCorners)
            continue;
        bool usable = true;
        for (int k = 0; k < 4; ++k) {
            usable = usable && finite3(corners[k]);
            // Each corner of a non-current camera moves to a tenth of its distance from the
            // centre: a corner 50 away ends up 5 away.
            if (i != current) {
                VykVec3 d;
                vyk_vec3_sub(&d, &corners[k], &e);
                vyk_vec3_scale(&d, 0.1);
                vyk_vec3_add(&corners[k], &e, &d);
            }
        }
        if (!usable)
            continue;

        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        const GLfloat grey[4] = { 0.5f, 0.5f, 0.5f, 1.0f };
        glMaterialfv(GL_FRONT, GL_DIFFUSE, grey);

        glPushMatrix();
        glTranslated(meshCentre.x, meshCentre.y, meshCentre.z);
        VykMat4 inverse = world;
        if (vyk_mat4_invert(&inverse)) {
            glMultMatrixd(inverse.m);
            // Colours are drawn at half strength: 255 becomes 255/510 = 0.5.
            glColor3d(colour.red() / 510.0, colour.green() / 510.0, colour.blue() / 510.0);
            // The number label is placed in the camera's frame after moving to the mesh centre,
            // offset by the image index.
            glRasterPos3d(i + 20.0, 20.0, 20.0);
            const QByteArray label = QByteArray::number(i + 1);
            for (char ch : label)
                Vqt::glBitmapCharacter(static_cast<unsigned char>(ch));
        }
        glPopMatrix();

        glColor3d(colour.red() / 510.0, colour.green() / 510.0, colour.blue() / 510.0);
        // The frustum is drawn as the loop through its four corners plus a line from each corner
        // to the centre.
        glBegin(GL_LINE_LOOP);
        for (const VykVec3& p : corners)
            glVertex3dv(&p.x);
        glEnd();
        glBegin(GL_LINES);
        for (const VykVec3& p : corners) {
            glVertex3dv(&p.x);
            glVertex3dv(&e.x);
        }
        glEnd();
        glEnable(GL_CULL_FACE);
        glPopAttrib();
    }
}

V3dWgt::V3dWgt(VDocument* document, QWidget* parent, const char* name)
    : Vqt3dWgt(parent, name)
    , d(new Private)
{
    d->document = document;
    Vqt::initShapesModule();
    setFocusPolicy(Qt::WheelFocus);
    // Both mesh and vertex changes drop the lists, so the next frame rebuilds them.
    connect(document, &VDocument::meshChanged, this, &V3dWgt::updateMesh);
    connect(document, &VDocument::verticesChanged, this, &V3dWgt::updateMesh);
    connect(document, &VDocument::shadingChanged, this, [this] { updateGL(); });
    connect(document, &VDocument::lightingChanged, this, &V3dWgt::updateLighting);
    VImageList* images = document->imageList();
    connect(images, &VImageList::reseted, this, &V3dWgt::resetView);
    connect(images, &VImageList::currentChanged, this, [this] { updateGL(); });
    connect(images, &VImageList::currentCalibChanged, this, &V3dWgt::initView);
}

V3dWgt::~V3dWgt()
{
    QObject::disconnect(d->contextConnection);
    // The connection is cut first so the aboutToBeDestroyed handler cannot run on this
    // half-destroyed widget. GL names are deleted only with the context current.
    if (context() && (d->list != -1 || d->flatList != -1 || d->textureId)) {
        makeCurrent();
        d->deleteLists();
        doneCurrent();
    }
    d->freeTextureCopy();
    delete d;
}

void V3dWgt::updateGL()
{
    // Frames are drawn only at step 3. initView(1) retries image id 1 each frame until a view has
    // been set.
    if (d->document->step() != 3)
        return;
    initView(1);
    Vqt3dWgt::updateGL();
}

void V3dWgt::setSceneBox(const VykVec3& centre, const VykVec3& size)
{
    VykVec3 half = size;
    vyk_vec3_scale(&half, 0.5);
    // Centre 0,0,0 with size 200,100,50 gives a box from -100,-50,-25 to 100,50,25.
    vyk_vec3_sub(&d->boxMin, &centre, &half);
    vyk_vec3_add(&d->boxMax, &centre, &half);
    // The camera box starts as the scene box and grows to hold every calibrated camera centre, so
    // the planes used while cameras are shown still enclose them.
    d->camBoxMin = d->boxMin;
    d->camBoxMax = d->boxMax;
    VImageList* images = d->document->imageList();
    for (int i = 0; i < images->count(); ++i) {
        Vyk3dApp::IImage* image = images->at(i);
        auto* transform = dynamic_cast<Vcom::ITransform*>(image);
        if (!image || !transform || !image->isCalibrated() || !transform->hasParentTransform())
            continue;
        VykMat4 world;
        transform->worldMatrix(&world);
        VykVec3 e;
        if (!cameraCentre(world, &e))
            continue;
        vyk_vec3_min(&d->camBoxMin, &d->camBoxMin, &e);
        vyk_vec3_max(&d->camBoxMax, &d->camBoxMax, &e);
    }
    updateGL();
}

void V3dWgt::sceneBox(VykVec3* min, VykVec3* max) const
{
    *min = d->boxMin;
    *max = d->boxMax;
}

void V3dWgt::cameraBox(VykVec3* min, VykVec3* max) const
{
    *min = d->camBoxMin;
    *max = d->camBoxMax;
}

VykVec3 V3dWgt::meshCentre() const
{
    return d->meshCentre;
}

const VykImage* V3dWgt::textureCopy() const
{
    return d->textureCopy;
}

void V3dWgt::textureFactors(double* sx, double* sy) const
{
    *sx = d->sx;
    *sy = d->sy;
}

void V3dWgt::updateMesh()
{
    if (d->list != -1 || d->flatList != -1 || d->textureId) {
        // Lists are deleted under the mesh lock, with the context current when one exists. Without
        // a context the names are only forgotten.
        VLocked mesh(d->document->lockMesh());
        if (context()) {
            makeCurrent();
            d->deleteLists();
            doneCurrent();
        } else {
            d->list = d->flatList = -1;
            d->textureId = 0;
        }
    }
    // A changed mesh gets another chance at the texture upload.
    d->textureRefused = false;
    if (isVisible())
        updateGL();
}

void V3dWgt::updateLighting()
{
    bool on = false;
    double horizontal = 0.0, vertical = 0.0;
    VykVec3 colour;
    {
        // Read under the lock; the view changes after the unlock, which may emit lightingChanged.
        VLocked lighting(d->document->lockLighting());
        on = lighting->isEnabled();
        horizontal = lighting->horizontalAngle();
        vertical = lighting->verticalAngle();
        lighting->color(&colour);
    }
    // Auto update is off so the three setters do not each repaint; one repaint follows if the
    // widget is visible.
    const bool old = setAutoUpdate(false);
    setLightingEnabled(on);
    setLightAngles(horizontal, vertical);
    setLightColor(colour);
    setAutoUpdate(old);
    if (isVisible())
        updateGL();
}

void V3dWgt::initView(int imageId)
{
    if (d->viewInitialised)
        return;
    Vyk3dApp::IImage* image = d->document->imageList()->find(imageId);
    if (!image)
        return;
    VykView* view = nullptr;
    {
        VLocked calib(image->calib());
        // A view is taken only from a calibrated image; the view returned here is freed after
        // setView.
        view = calib->isCalibrated() ? calib->view() : nullptr;
    }
    if (!view)
        return;
    d->viewInitialised = true;
    setView(view);
    vyk_view_free(view);
}

void V3dWgt::resetView()
{
    d->viewInitialised = false;
    Vqt3dWgt::resetView();
}

void V3dWgt::initializeGL()
{
    Vqt3dWgt::initializeGL();
    // A new context (the widget moved to another window) has none of the old lists.
    QObject::disconnect(d->contextConnection);
    d->list = d->flatList = -1;
    d->textureId = 0;
    d->flatVertices = -1;
    d->flatMesh = nullptr;
    // Lists are deleted when this context goes away, while it can still be made current.
    d->contextConnection = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        d->deleteLists();
        doneCurrent();
    });
}

void V3dWgt::drawScene()
{
    glEnable(GL_LIGHT0);
    VLocked holder(d->document->lockMesh());
    const V3dMesh* mesh = nullptr;
    const V3dVertexMap* map = nullptr;
    const VykImage* texture = nullptr;
    // The textured mesh wins over the progressive one, which is used only together with its vertex
    // map.
    if (holder->texMesh()) {
        mesh = holder->texMesh();
        texture = holder->texture();
        holder->texMeshCenter(&d->meshCentre);
    } else if (holder->progMesh() && holder->progMap()) {
        mesh = holder->progMesh();
        map = holder->progMap();
        holder->progMeshCenter(&d->meshCentre);
    } else {
        d->meshCentre = { 0.0, 0.0, 0.0 };
    }
    const unsigned flags = d->document->shading();

    // Planes from the box of what is shown; the projection is set again so that this frame uses
    // them already.
    const bool autoUpdate = setAutoUpdate(false);
    if (!mesh) {
        setNearFar(1.0, 20000.0);
    } else {
        double modelView[16];
        getMatrices(nullptr, modelView);
        VykMat4 mv;
        std::copy(modelView, modelView + 16, mv.m);
        double znear = 10.0, zfar = 10.0;
        // With bit 0x20 set, the planes come from the camera box instead of the scene box.
        if (flags & 0x20)
            v3d_near_far(mv, d->camBoxMin, d->camBoxMax, &znear, &zfar);
        else
            v3d_near_far(mv, d->boxMin, d->boxMax, &znear, &zfar);
        setNearFar(znear, zfar);
    }
    setCenter(d->meshCentre);
    setAutoUpdate(autoUpdate);
    if (viewportWidth() > 0 && viewportHeight() > 0) {
        const VykView* v = view();
        VykMat4 projection;
        // A near plane below 1 is raised to 1: a znear of 0.2 becomes 1.
        vyk_mat4_perspective(&projection, v->fovy, v->znear > 1.0 ? v->znear : 1.0, v->zfar,
            double(viewportWidth()) / double(viewportHeight()));
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(projection.m);
        glMatrixMode(GL_MODELVIEW);
    }

    const int vertices = holder->vertices();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushMatrix();
    // Without user lighting, a white directional light along +z is set under an identity
    // modelview, so it stays fixed in eye space.
    if (!isLightingEnabled()) {
        glPushMatrix();
        glLoadIdentity();
        const GLfloat position[4] = { 0.0f, 0.0f, 1.0f, 0.0f };
        const GLfloat white[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glPopMatrix();
        glMaterialfv(GL_FRONT, GL_DIFFUSE, kMaterial);
    }

    if (!mesh) {
        glShadeModel(GL_FLAT);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_LIGHTING);
        // With no mesh, a 120-unit cube is drawn lit and flat.
        Vqt::glSolidCube(120.0);
    } else {
        // Textured drawing needs a texture, bit 0x2 or 0x4, and no earlier refusal. A failed build
        // falls to the flat path in this same frame.
        bool textured = texture && (flags & 0x6) && !d->textureRefused;
        if (textured && d->list == -1)
            textured = d->buildTexturedList(mesh, texture);
        if (textured) {
            // Bit 0x4 turns the texture on. Without it the textured list draws lit with the
            // material only. With the texture on and no user lighting, lighting is disabled.
            if (flags & 0x4) {
                glEnable(GL_TEXTURE_2D);
                glMaterialfv(GL_FRONT, GL_AMBIENT, kMaterial);
            } else {
                glDisable(GL_TEXTURE_2D);
                glMaterialfv(GL_FRONT, GL_DIFFUSE, kMaterial);
            }
            if (!isLightingEnabled() && (flags & 0x4))
                glDisable(GL_LIGHTING);
            else
                glEnable(GL_LIGHTING);
            glShadeModel((flags & 0x2) ? GL_SMOOTH : GL_FLAT);
            glCallList(GLuint(d->list));
        } else {
            // The flat path frees the copy, so textureCopy() returns null while the model is not
            // drawn textured.
            d->freeTextureCopy();
            glPushAttrib(GL_ALL_ATTRIB_BITS);
            glShadeModel(GL_FLAT);
            glDisable(GL_TEXTURE_2D);
            glEnable(GL_LIGHTING);
            // A change of vertex count or mesh rebuilds the flat list, so a progressive mesh's
            // refinement shows.
            if (d->flatList == -1 || d->flatVertices != vertices || d->flatMesh != mesh)
                d->buildFlatList(mesh, map, vertices);
            glCallList(GLuint(d->flatList));
            glPopAttrib();
        }
        if (flags & 0x1)
            d->drawWireframe(mesh, map, vertices);
    }
    // The cameras need no mesh; the pipeline may have it back.
    holder.unlock();

    // Cameras are drawn after the holder is unlocked; they read only the image list and
    // calibrations.
    if (flags & 0x20)
        d->drawCameras(d->document);

    glPopMatrix();
    glPopAttrib();
    glFlush();
}

void V3dWgt::generateImage()
{
    // Grabbing the view only reads the model: the pipeline goes on, its results wait meanwhile.
    const int w = viewportWidth(), h = viewportHeight();
    double modelView[16];
    VykImage* grabbed = nullptr;
    {
        VReadBracket reading(d->document);
        bool hasMesh = false;
        {
            VLocked holder(d->document->lockMesh());
            hasMesh = holder->texMesh() || holder->progMesh();
        }
        // Returning inside the bracket makes no image.
        if (!hasMesh || w <= 0 || h <= 0)
            return;
        getMatrices(nullptr, modelView);
        grabbed = grabImage();
        if (grabbed) {
            const size_t count = size_t(grabbed->width) * grabbed->height;
            // Alpha is the fourth byte of each 4-byte pixel and is forced to 255, so the grabbed
            // image is opaque.
            for (size_t i = 0; i < count; ++i)
                grabbed->pixels[4 * i + 3] = 255;
        }
    }
    if (!grabbed)
        return;

    auto image = Vcom::create<Vyk3dApp::IImage>(CLSID_VImage, Vyk3dApp::IID_IImage, __FILE__, __LINE__);
    if (!image) {
        vyk_image_free(grabbed);
        return;
    }
    if (auto* name = dynamic_cast<Vcom::IName*>(image.get()))
        name->setName(VqtString(Vqt::translate("GUI_3dView:Generated")).toVfcString());
    // The rendered image is used for neither the shape nor the texture.
    image->setCalibFixed(true);
    image->setUseForVoxel(false); // not in the document yet
    image->setUseForTexture(false); // not in the document yet

    VykCalib* record = vyk_calib_new();
    if (record) {
        VykMat4 viewport, perspective;
        vyk_mat4_viewport(&viewport, w, h);
        // The intrinsic matrix is the viewport times a perspective with the view's field of view
        // and aspect w/h; 800 by 600 gives 1.333.
        vyk_mat4_perspective(&perspective, fieldOfView(), 0.0, 0.0, double(w) / double(h));
        record->calibrated = 1;
        vyk_mat4_mul(&record->intrinsic, &viewport, &perspective);
        std::copy(modelView, modelView + 16, record->pose.m);
        record->mean_error = 0.0;
        VLocked(image->calib())->setCamera(record); // not in the document yet
    }
    image->setPixels(grabbed, true);

    // Auto clear is held off while the image is added, then set back to the value it had.
    const bool autoClear = VLocked(d->document->lockMesh())->setAutoClear(false);
    d->document->addImage(image.get());
    // The local reference is dropped once addImage has been given the image.
    image.reset();
    VLocked(d->document->lockMesh())->setAutoClear(autoClear);
}
