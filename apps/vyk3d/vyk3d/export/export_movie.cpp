/*
 * Drives the movie exports. It collects one named view per photograph of the document and lets the
 * user choose views. Frames are produced either by rendering the document's mesh from interpolated
 * or turntable cameras, or by scaling the photographs in the sequence; each frame goes to a
 * subclass's addFrame between begin and end. doExport refreshes results, rebuilds the views,
 * checks for problems and asks for a file name. It then wraps begin, runFrames and end between
 * prepareScene and releaseScene, which hold the document in read mode while mesh, texture and
 * lighting are cached for renderFrame. clearViews frees the cameras stored in the views.
 */
#include "apps/vyk3d/vyk3d/export/export_movie.h"

#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/lighting.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/hooks/window_ifce.h"
#include "component/name.h"
#include "geometry/mesh_render.h"
#include "libvqt/vqt/file_dialogs.h"
#include "libvqt/vqt/message_box.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/image_ops.h"
#include "libvyk/mat3.h"
#include "libvyk/progress.h"
#include "libvyk/view.h"

#include <QAction>
#include <QFileInfo>
#include <QKeySequence>

#include <cmath>

namespace {

// Returns empty when the photograph does not answer the IName query.
QString nameOf(Vyk3dApp::IImage* image)
{
    auto name = Vcom::query<Vcom::IName>(image, Vcom::IID_IName);
    if (!name)
        return QString();
    return VqtString(name->getName()).toQString();
}

// The byte offsets of red, green, blue and alpha in a four-byte format, from its format word.
bool channelOffsets(VykPixelFormat format, int offsets[4])
{
    // The top four bits must be 4. The next four nibbles, from bit 24 down, give the offsets of
    // red, green, blue and alpha; for instance nibbles 2, 1, 0, 3 put red in byte 2 and alpha in
    // byte 3. Any offset above 3 rejects the format.
    if ((format >> 28) != 4)
        return false;
    for (int c = 0; c < 4; ++c) {
        offsets[c] = int((format >> (24 - 4 * c)) & 0xf);
        if (offsets[c] > 3)
            return false;
    }
    return true;
}

uint8_t channelByte(double value)
{
    const double scaled = value * 255.0;
    // Clamps to 0..255 and truncates: 0.5 gives 127.5 and so 127, -0.1 gives 0, and 1.2 gives 255.
    return scaled <= 0 ? 0 : scaled >= 255 ? 255 : uint8_t(scaled);
}

} // namespace

// Parented to the window widget. window_ may be null, in which case document() falls back to the
// value given to setDocument.
VExportMovieData::VExportMovieData(VWindowIfce* window)
    : VExportData(window ? window->windowWidget() : nullptr)
    , window_(window)
{
}

VExportMovieData::~VExportMovieData()
{
    // Frees the cameras the views own.
    clearViews();
}

void VExportMovieData::makePlainAction(const char* name)
{
    // Each text comes from a translation key built from the name: "ExportFlash" gives
    // "ACN_ExportFlash:TTT" for the tooltip, ":MIT" for the menu text (replacing the constructor's
    // text), ":HKEY" for the shortcut and ":WTT" for What's This. The action is a child of this
    // object.
    const QString prefix = QStringLiteral("ACN_") + QLatin1String(name);
    const auto key = [&prefix](const char* suffix) { return Vqt::translate((prefix + QLatin1String(suffix)).toUtf8().constData()); };
    action_ = new QAction(key(":TTT"), this);
    action_->setObjectName(QLatin1String(name));
    action_->setToolTip(key(":TTT"));
    action_->setText(key(":MIT"));
    action_->setShortcut(QKeySequence(key(":HKEY")));
    action_->setWhatsThis(key(":WTT"));
}

VWindowIfce* VExportMovieData::window() const
{
    return window_;
}

VDocument* VExportMovieData::document() const
{
    // A window's document wins; setDocument only counts without a window, and prepareScene
    // overwrites document_ with whatever this returns.
    return window_ ? window_->document() : document_;
}

void VExportMovieData::setDocument(VDocument* document)
{
    document_ = document;
}

int VExportMovieData::width() const
{
    return width_;
}

void VExportMovieData::setWidth(int width)
{
    width_ = width;
}

int VExportMovieData::height() const
{
    return height_;
}

void VExportMovieData::setHeight(int height)
{
    height_ = height;
}

void VExportMovieData::setFrameCount(int count)
{
    frameCount_ = count;
}

bool VExportMovieData::turntable() const
{
    return turntable_;
}

void VExportMovieData::setTurntable(bool on)
{
    turntable_ = on;
}

bool VExportMovieData::closed() const
{
    return closed_;
}

void VExportMovieData::setClosed(bool on)
{
    closed_ = on;
}

bool VExportMovieData::render() const
{
    return render_;
}

void VExportMovieData::setRender(bool on)
{
    render_ = on;
}

const QString& VExportMovieData::text() const
{
    return text_;
}

void VExportMovieData::setText(const QString& text)
{
    text_ = text;
}

QColor VExportMovieData::background() const
{
    // Stored as 0..1 per channel; converting back truncates, so 0.5 gives 127.
    return QColor(int(background_.x * 255), int(background_.y * 255), int(background_.z * 255));
}

void VExportMovieData::setBackground(const QColor& colour)
{
    background_ = VykVec3 { colour.red() / 255.0, colour.green() / 255.0, colour.blue() / 255.0 };
}

void VExportMovieData::setFileName(const QString& fileName)
{
    fileName_ = fileName;
}

QString VExportMovieData::fileName() const
{
    return fileName_;
}

// Accepts every name; a subclass may override it to refuse a name, which doExport then reports as
// an error.
bool VExportMovieData::isValidFileName(const QString&) const
{
    return true;
}

QString VExportMovieData::saveDialogTitle() const
{
    return Vqt::translate("ACN_ExportMovie:DlgTitle");
}

bool VExportMovieData::begin()
{
    return true;
}

bool VExportMovieData::end()
{
    return true;
}

void VExportMovieData::addImage(Vyk3dApp::IImage* image, int index)
{
    if (!image)
        return;
    VykView* camera = nullptr;
    {
        // The calibration is locked only while its camera is read. An uncalibrated photograph
        // still gets a view, with a null camera.
        VLocked calib(image->calib());
        if (image->isCalibrated())
            camera = calib->view();
    }
    // The name joins the photograph's name with its one-based position, so "front" at index 0
    // becomes "front (1)", and two photographs sharing a name still get different view names.
    addView(nameOf(image) + QStringLiteral(" (%1)").arg(index + 1), camera, index);
}

void VExportMovieData::addView(const QString& name, VykView* camera, int imageIndex)
{
    // Takes ownership of camera: clearViews frees it.
    views_.append(View { name, camera, imageIndex });
}

void VExportMovieData::clearViews()
{
    for (View& view : views_)
        vyk_view_free(view.camera);
    views_.clear();
}

QStringList VExportMovieData::viewNames() const
{
    QStringList names;
    for (const View& view : views_)
        names.append(view.name);
    return names;
}

VykView* VExportMovieData::viewOf(const QString& name) const
{
    for (const View& view : views_) {
        if (view.name == name)
            return view.camera;
    }
    return nullptr;
}

void VExportMovieData::choose(const QString& name)
{
    // Nothing checks for duplicates or for a matching view. A name chosen twice appears twice in
    // the sequence, and unchoose removes every copy.
    chosen_.append(name);
}

void VExportMovieData::unchoose(const QString& name)
{
    chosen_.removeAll(name);
}

void VExportMovieData::clearChosen()
{
    chosen_.clear();
}

bool VExportMovieData::isChosen(const QString& name) const
{
    return chosen_.contains(name);
}

int VExportMovieData::chosenCount() const
{
    return int(chosen_.size());
}

void VExportMovieData::setCurrentView(const QString& name)
{
    // The first view with that name wins; an unknown name leaves the current index unchanged.
    for (int i = 0; i < views_.size(); ++i) {
        if (views_[i].name == name) {
            currentView_ = i;
            return;
        }
    }
}

QString VExportMovieData::currentViewName() const
{
    return currentView_ >= 0 && currentView_ < views_.size() ? views_[currentView_].name : QString();
}

VykView* VExportMovieData::currentView() const
{
    return currentView_ >= 0 && currentView_ < views_.size() ? views_[currentView_].camera : nullptr;
}

int VExportMovieData::frameCount() const
{
    // Rendering uses the set count. Otherwise there is one frame per photograph in the sequence
    // that lends pixels, so a series can be shorter than the sequence.
    if (render_)
        return frameCount_;
    int count = 0;
    for (const QString& name : photoSequence())
        count += hasPixels(name) ? 1 : 0;
    return count;
}

QStringList VExportMovieData::leftOut() const
{
    QStringList names;
    if (render_)
        return names;
    for (const QString& name : photoSequence()) {
        if (!hasPixels(name))
            names.append(name);
    }
    return names;
}

QString VExportMovieData::leftOutMessage() const
{
    const QStringList names = leftOut();
    if (names.isEmpty())
        return QString();
    // The translated message receives the names one per line.
    return Vqt::translate("ACN_ExportMovie:LeftOut_MSG").arg(names.join(QLatin1Char('\n')));
}

int VExportMovieData::imageIndexOf(const QString& name) const
{
    for (const View& view : views_) {
        if (view.name == name)
            return view.imageIndex;
    }
    return -1;
}

bool VExportMovieData::hasPixels(const QString& name) const
{
    VDocument* doc = document();
    const int index = imageIndexOf(name);
    Vyk3dApp::IImage* photo = doc && index >= 0 ? doc->imageList()->at(index) : nullptr;
    auto data = Vcom::query<Vyk3dApp::IImageData>(photo, Vyk3dApp::IID_IImageData);
    const Vyk3dApp::PixelLoan pixels(data.get());
    return bool(pixels);
}

QStringList VExportMovieData::photoSequence() const
{
    // Chosen names, in the order they were chosen, take precedence. With none chosen, every view
    // with a camera is used in view order.
    if (!chosen_.isEmpty())
        return chosen_;
    QStringList names;
    for (const View& view : views_) {
        if (view.camera)
            names.append(view.name);
    }
    return names;
}

void VExportMovieData::prepareScene()
{
    // A repeated call does nothing until releaseScene. With no document the scene stays
    // unprepared, so releaseScene then does nothing either.
    if (prepared_)
        return;
    document_ = document();
    if (!document_)
        return;
    prepared_ = true;
    // No model, mesh or texture made from other data than today's reaches the frames; once the
    // read begins, nothing is checked until it ends.
    document_->checkResults();
    // The frames only read the document: a running step goes on, and its results (which would
    // replace the mesh and texture borrowed here) wait until releaseScene.
    document_->beginRead();
    mesh_ = nullptr;
    texture_ = nullptr;
    {
        // A mesh from texMesh is preferred, together with its texture. Otherwise progMesh is used
        // and texture_ stays null. With neither, mesh_ stays null and renderFrame gives no image.
        VLocked holder(document_->lockMesh());
        if (holder->texMesh()) {
            mesh_ = holder->texMesh();
            texture_ = holder->texture();
            holder->texMeshCenter(&meshCentre_);
            holder->texMeshScale(&meshScale_);
        } else if (holder->progMesh()) {
            mesh_ = holder->progMesh();
            holder->progMeshCenter(&meshCentre_);
            holder->progMeshScale(&meshScale_);
        }
    }
    // Lighting is copied once here, so every frame uses the same lighting.
    VLocked lighting(document_->lockLighting());
    lightOn_ = lighting->isEnabled();
    lighting->color(&lightColour_);
    lighting->direction(&lightDirection_);
}

void VExportMovieData::releaseScene()
{
    if (!prepared_)
        return;
    // endRead goes to the document_ set by prepareScene, balancing its beginRead.
    prepared_ = false;
    mesh_ = nullptr;
    texture_ = nullptr;
    document_->endRead();
}

VykImage* VExportMovieData::renderFrame(const VykView* camera, VykProgress* progress)
{
    if (!mesh_ || !camera)
        return nullptr;
    // Pushes a 0..1 range, so the renderer reports within whatever slice the caller has pushed.
    vyk_progress_push(progress, 0, 1);
    const VykVec3 dimDirection { 0, -1, 0 };
    const VykVec3 dimColour { 0.6, 0.6, 0.7 };
    const VykVec3* direction = nullptr;
    const VykVec3* colour = nullptr;
    // Document lighting is used when it is enabled. With lighting off, an untextured mesh gets the
    // fixed dim light, while a textured mesh gets a null direction and colour.
    if (lightOn_) {
        direction = &lightDirection_;
        colour = &lightColour_;
    } else if (!texture_) {
        direction = &dimDirection;
        colour = &dimColour;
    }
    VykImage* image = v3d_mesh_render_image(
        mesh_, texture_, width_, height_, camera, direction, colour, &background_, progress);
    vyk_progress_pop(progress);
    return image;
}

void VExportMovieData::fillBackground(VykImage* image, const VykVec3& colour)
{
    int at[4];
    // Only four-byte formats with known channel offsets are touched.
    if (!image || !image->pixels || !channelOffsets(image->format, at))
        return;
    const uint8_t red = channelByte(colour.x), green = channelByte(colour.y), blue = channelByte(colour.z);
    uint8_t* pixel = image->pixels;
    const std::ptrdiff_t count = std::ptrdiff_t(image->width) * image->height;
    for (std::ptrdiff_t i = 0; i < count; ++i, pixel += 4) {
        // Only pixels with alpha 0 take the colour; any other alpha leaves the pixel as it is.
        if (pixel[at[3]] != 0)
            continue;
        pixel[at[0]] = red;
        pixel[at[1]] = green;
        pixel[at[2]] = blue;
    }
}

VykView* VExportMovieData::viewAt(double t, int offset) const
{
    const int n = int(chosen_.size());
    if (n == 0)
        return nullptr;
    // A closed path has one segment per view and wraps from the last view to the first; an open
    // path has n - 1 segments. Open with 4 views and t = 0.5: segments is 3 and floor(1.5) = 1, so
    // offset 0 gives view 1 and offset 1 gives view 2. Closed with t = 0.99: floor(3.96) = 3, and
    // offset 1 gives 4, which wraps to 0.
    const int segments = closed_ ? n : n - 1;
    int a = int(std::floor(segments * t)) + offset;
    if (a < 0)
        a = n - 1;
    else if (a > n - 1)
        a = 0;
    return viewOf(chosen_[a]);
}

void VExportMovieData::cameraAt(VykView* out, double t) const
{
    if (!out)
        return;
    if (turntable_) {
        // The turntable starts from the current view (out keeps its previous contents when there
        // is none) and turns it about the z axis by t full turns. runFrames passes t = e / n, so
        // the last frame stops one step short of the start.
        if (const VykView* current = currentView())
            vyk_view_copy(out, current);
        VykMat3 rotation;
        vyk_mat3_identity(&rotation);
        vyk_mat3_rotate_z(&rotation, 2 * M_PI * t);
        vyk_view_apply_transform(out, &rotation);
        return;
    }
    const int n = int(chosen_.size());
    const int segments = closed_ ? n : n - 1;
    const double position = segments * t;
    const VykView* a = viewAt(t, 0);
    const VykView* b = viewAt(t, 1);
    // Blends by the fraction of position within its segment; position 1.5 weighs views 1 and 2
    // equally. A null b makes out a copy of a, and with no a, out is left unchanged.
    if (a && b)
        vyk_view_interpolate(out, a, b, position - std::floor(position));
    else if (a)
        vyk_view_copy(out, a);
}

bool VExportMovieData::runFrames()
{
    // Progress is split into n equal slices, one per frame. Each frame reports inside its slice,
    // and the bar is then set to the end of that slice.
    VykView* camera = vyk_view_new();
    VDocument* doc = document();
    VykProgress* progress = doc ? doc->progress() : nullptr;
    vyk_progress_push(progress, 0, 1);
    // A failed camera allocation or any refused frame stops the loop, and accepted becomes the
    // result.
    bool accepted = camera != nullptr;
    if (render_) {
        const int n = frameCount_;
        for (int e = 0; e < n && accepted; ++e) {
            vyk_progress_push(progress, double(e) / n, double(e + 1) / n);
            // t runs 0, 1/n, and so on up to (n-1)/n; it never reaches 1.
            cameraAt(camera, double(e) / n);
            VykImage* image = renderFrame(camera, progress);
            fillBackground(image, background_);
            // A null rendered image stops the export just as a refused frame does.
            accepted = image && addFrame(image, e, progress);
            vyk_image_free(image);
            vyk_progress_pop(progress);
            vyk_progress_set(progress, double(e + 1) / n);
        }
    } else {
        // A photograph without pixels gives no frame and takes no number: the frames of a series
        // follow each other without a gap, and a movie has as many frames as it was announced.
        const QStringList sequence = photoSequence();
        const int n = int(sequence.size());
        VImageList* list = doc ? doc->imageList() : nullptr;
        int made = 0;
        for (int i = 0; i < n && accepted && list; ++i) {
            vyk_progress_push(progress, double(i) / n, double(i + 1) / n);
            const int imageIndex = imageIndexOf(sequence[i]);
            Vyk3dApp::IImage* photo = imageIndex >= 0 ? list->at(imageIndex) : nullptr;
            auto data = Vcom::query<Vyk3dApp::IImageData>(photo, Vyk3dApp::IID_IImageData);
            if (Vyk3dApp::PixelLoan pixels(data.get()); pixels) {
                // Scaled to the export size in the photograph's own format, then converted to
                // VYK_PIXEL_RGBA32 before the background fill.
                VykImage* scaled = vyk_image_new(pixels->format, width_, height_);
                VykImage* frame = nullptr;
                if (scaled
                    && vyk_image_blit_scaled(
                        scaled, 0, 0, width_, height_, pixels.get(), 0, 0, pixels->width, pixels->height))
                    frame = vyk_image_convert(scaled, VYK_PIXEL_RGBA32);
                fillBackground(frame, background_);
                accepted = frame && addFrame(frame, made++, progress);
                vyk_image_free(frame);
                vyk_image_free(scaled);
            }
            // The image-data interface is released before the next photograph is queried.
            data.reset();
            vyk_progress_pop(progress);
            vyk_progress_set(progress, double(i + 1) / n);
        }
    }
    vyk_progress_pop(progress);
    vyk_view_free(camera);
    return accepted;
}

void VExportMovieData::fillViews()
{
    clearViews();
    VDocument* document = this->document();
    VImageList* list = document ? document->imageList() : nullptr;
    for (int i = 0; list && i < list->count(); ++i)
        addImage(list->at(i), i);
    // The old views and cameras were discarded above. The current index is kept while it is still
    // in range and otherwise reset to 0.
    if (currentView_ >= views_.size())
        currentView_ = 0;
}

const char* VExportMovieData::renderProblem() const
{
    // Returns a translation key, or null when the export can go on. A photograph series only needs
    // at least one frame. A render needs a positive count, a mesh and cameras: the current view
    // for a turntable, or else a camera for every chosen name.
    if (!render_)
        return frameCount() == 0 ? "ACN_ExportMovie:NoFrames_MSG" : nullptr;
    if (frameCount_ <= 0)
        return "ACN_ExportMovie:NoFrames_MSG";
    VDocument* document = this->document();
    if (!document || !(document->hasTexMesh() || document->hasProgMesh()))
        return "ACN_ExportMovie:NoMesh_MSG";
    if (turntable_)
        return currentView() ? nullptr : "ACN_ExportMovie:NoCamera_MSG";
    if (chosen_.isEmpty())
        return "ACN_ExportMovie:NoCamera_MSG";
    for (const QString& name : chosen_) {
        if (!viewOf(name))
            return "ACN_ExportMovie:NoCamera_MSG";
    }
    return nullptr;
}

void VExportMovieData::setEnabled(bool on)
{
    if (!action_)
        return;
    VDocument* document = this->document();
    // Movie exports need photographs rather than a mesh; a render without a mesh is refused later
    // by renderProblem.
    action_->setEnabled(on && document && document->hasImages());
}

void VExportMovieData::doExport()
{
    // The views take the cameras of today's calibrations only.
    if (VDocument* document = this->document())
        document->checkResults();
    fillViews();
    QWidget* parent = window_ ? window_->windowWidget() : nullptr;
    // The mnemonic ampersands are removed so the text can serve as the message caption.
    const QString caption = action_ ? action_->text().remove(QLatin1Char('&')) : QString();
    if (const char* problem = renderProblem()) {
        // Chosen photographs that all lack pixels: saying which tells more than "nothing to export".
        const QString leftOutText = render_ ? QString() : leftOutMessage();
        Vqt::information(parent, caption, leftOutText.isEmpty() ? Vqt::translate(problem) : leftOutText);
        return;
    }
    const QString filter = fileTypeName() + QStringLiteral(" (*.") + extension() + QLatin1Char(')');
    QString name = Vqt::getSaveFileName(QString(), filter, parent, nullptr, saveDialogTitle());
    if (name.isEmpty())
        return;
    const QString suffix = QLatin1Char('.') + extension();
    // The name is stored without the extension, since fileNames and frameFileName add it back;
    // "clip.SWF" becomes "clip".
    if (name.endsWith(suffix, Qt::CaseInsensitive))
        name.chop(suffix.size());
    if (!isValidFileName(name)) {
        Vqt::critical(parent, caption, Vqt::translate("ACN_ExportMovie:BadName_ERR").arg(name));
        return;
    }
    fileName_ = name;
    // Every file this export will write is passed to the overwrite check; declining stops the
    // export before anything is prepared.
    if (!Vqt::confirmOverwrite(fileNames()))
        return;
    prepareScene();
    // The document stays as it is until releaseScene, so these are the photographs runFrames
    // leaves out.
    const QString leftOutText = leftOutMessage();
    bool ok = false;
    {
        // One operation up to the closed files: the window takes no input in between.
        VForegroundOperation operation(document());
        // If begin fails, runFrames and end are skipped.
        ok = begin();
        if (ok) {
            // end() runs after a refused frame too: the writers release their files there.
            ok = runFrames();
            ok = end() && ok;
        }
    }
    // Released after the operation ends, whether or not the files were written.
    releaseScene();
    // The error names the output name with the extension appended.
    if (!ok)
        Vqt::critical(parent, caption, Vqt::translate("ACN_ExportMovie:Failed_ERR").arg(fileName_ + suffix));
    else if (!leftOutText.isEmpty())
        Vqt::information(parent, caption, leftOutText);
}
