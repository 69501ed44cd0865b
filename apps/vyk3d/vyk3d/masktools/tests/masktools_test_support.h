// Helpers of the mask tool tests: a document with one picture on a work view and its paint canvas,
// wired as the step set-up wires them; mouse events for the tools; mask planes and the reference
// masks of tests/data.
#pragma once

#include "apps/vyk3d/vyk3d/document/cmd_image_adaptor_manager.h"
#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/workview/paint_canvas.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "libvyk/image.h"

#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <vector>

namespace masktools_test {

// Joins the test data directory from VYK_TEST_DATA, a slash and the name; it does not check that
// the file exists.
inline QString dataPath(const QString& name)
{
    return QStringLiteral(VYK_TEST_DATA "/") + name;
}

// A bit plane: one byte per pixel, 1 inside.
struct Plane {
    int width = 0;
    int height = 0;
    // width × height entries, row by row; loadReference and bitPlane store only 0 or 1.
    std::vector<uint8_t> bits;
    // No bounds check; the size_t cast keeps y × width from overflowing int.
    int at(int x, int y) const { return bits[size_t(y) * width + x]; }
    // Since each entry is 0 or 1, the sum is the number of set pixels.
    int count() const
    {
        int n = 0;
        for (uint8_t b : bits)
            n += b;
        return n;
    }
};

// A file that cannot be read gives a null image, so the plane is 0 × 0 with no bits.
inline Plane loadReference(const QString& name)
{
    const QImage image = QImage(dataPath(name)).convertToFormat(QImage::Format_Grayscale8);
    Plane plane{ image.width(), image.height(), {} };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            plane.bits.push_back(image.constScanLine(y)[x] > 127 ? 1 : 0);
    return plane;
}

// Intersection over union, taken only over the shorter plane's length. Two empty planes give 1.0.
// For a = {1,1,0} and b = {1,0,0}: both = 1 and any = 2, so the result is 0.5.
inline double iou(const Plane& a, const Plane& b)
{
    int both = 0, any = 0;
    for (size_t i = 0; i < a.bits.size() && i < b.bits.size(); ++i) {
        // & and | act as "and" and "or" only because the entries are 0 or 1.
        both += a.bits[i] & b.bits[i];
        any += a.bits[i] | b.bits[i];
    }
    return any ? double(both) / any : 1.0;
}

// One line of cases.txt: kind, file name, numbers.
struct Case {
    QString kind;
    QString file;
    std::vector<int> numbers;
};

// A missing cases.txt gives no cases. Lines with fewer than two words are skipped, and a number
// that does not parse becomes 0.
inline std::vector<Case> loadCases()
{
    std::vector<Case> cases;
    QFile file(dataPath("cases.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return cases;
    QTextStream in(&file);
    while (!in.atEnd()) {
        // SkipEmptyParts lets repeated spaces pass; only spaces separate words.
        const QStringList words = in.readLine().split(' ', Qt::SkipEmptyParts);
        if (words.size() < 2)
            continue;
        Case c{ words[0], words[1], {} };
        for (int i = 2; i < words.size(); ++i)
            c.numbers.push_back(words[i].toInt());
        cases.push_back(c);
    }
    return cases;
}

inline QMouseEvent press(const QPoint& p, Qt::MouseButton button = Qt::LeftButton,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButtons alsoHeld = Qt::NoButton)
{
    // After a press, the buttons state holds the pressed button plus alsoHeld; the local and scene
    // positions are the same point.
    return QMouseEvent(QEvent::MouseButtonPress, QPointF(p), QPointF(p), button, alsoHeld | button, modifiers);
}

inline QMouseEvent move(const QPoint& p, Qt::MouseButtons held = Qt::LeftButton,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Moves carry no button of their own; held gives the buttons down during the move.
    return QMouseEvent(QEvent::MouseMove, QPointF(p), QPointF(p), Qt::NoButton, held, modifiers);
}

inline QMouseEvent release(const QPoint& p, Qt::MouseButton button = Qt::LeftButton,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // After the release, no button is reported as held.
    return QMouseEvent(QEvent::MouseButtonRelease, QPointF(p), QPointF(p), button, Qt::NoButton, modifiers);
}

// A document with pictures, a work view and its paint canvas wired as the step set-up does; the
// first picture is current and every mask byte starts at 0.
class PaintSetup
{
public:
    // Signals are connected before the pictures are added, so adding them and setCurrent reach the
    // canvas. Masks are cleared directly, so no undo commands result. baseCommands is taken last,
    // so newCommands counts only what a test does. registerPaintState false leaves the canvas's
    // paint observer off.
    explicit PaintSetup(const QImage& picture, int pictures = 1, bool registerPaintState = true)
        : view(&document)
    {
        canvas = new VPaintCanvas(&view, "paintCanvas");
        VCmdImageAdaptorManager* adaptors = document.imageAdaptorManager();
        adaptors->paintAdaptorChangedSignal()->connect(canvas, &VPaintCanvas::setImagePaint);
        // The cast gives the receiver the type that declares setImage.
        document.imageList()->currentImageChangedSignal()->connect(
            static_cast<VImageCanvas*>(canvas), &VImageCanvas::setImage);
        if (registerPaintState)
            document.paint()->addObserver(canvas->paintObserver());
        document.paint()->addObserver(&view);
        view.setCanvas(canvas);
        view.resize(400, 300);
        for (int i = 0; i < pictures; ++i)
            document.addImage(picture, QStringLiteral("picture %1").arg(i));
        for (int i = 0; i < pictures; ++i)
            setMask(document.imageList()->at(i), [](int, int, uint8_t) { return uint8_t(0); });
        document.imageList()->setCurrent(0);
        // Anything the set-up pushed onto the undo stack is excluded from newCommands.
        baseCommands = commandCount();
    }

    Vyk3dApp::IImage* image(int index = 0) const { return document.imageList()->at(index); }

    int commandCount() const { return int(document.undoStack()->undoCommands().size()); }
    int newCommands() const { return commandCount() - baseCommands; }

    // The mask bytes of an image, one per pixel.
    static std::vector<uint8_t> maskBytes(Vyk3dApp::IImage* image)
    {
        std::vector<uint8_t> bytes;
        // The mask is byte 3 of each 4-byte pixel. When the image is not IImageData or the loan is
        // empty, the result is empty.
        if (const Vyk3dApp::PixelLoan pixels(dynamic_cast<Vyk3dApp::IImageData*>(image)); pixels) {
            for (int i = 0; i < pixels->width * pixels->height; ++i)
                bytes.push_back(pixels->pixels[size_t(i) * 4 + 3]);
        }
        return bytes;
    }

    // Takes one flag bit of each mask byte: byte 0b101 with bit 2 gives 1, and with bit 1 gives 0.
    static Plane bitPlane(Vyk3dApp::IImage* image, int bit)
    {
        Plane plane{ image->width(), image->height(), {} };
        for (uint8_t byte : maskBytes(image))
            plane.bits.push_back((byte >> bit) & 1);
        return plane;
    }

    // Writes the mask bytes directly (no command): f(x, y, old byte) -> new byte.
    template <class F> static void setMask(Vyk3dApp::IImage* image, F f)
    {
        // Writes through the pixel loan in place, so no undo command is recorded and commandCount
        // is unchanged.
        if (const Vyk3dApp::PixelLoan pixels(dynamic_cast<Vyk3dApp::IImageData*>(image)); pixels) {
            for (int y = 0; y < pixels->height; ++y)
                for (int x = 0; x < pixels->width; ++x) {
                    // Pixel (x, y) starts at (y × width + x) × 4; + 3 reaches its mask byte.
                    uint8_t& byte = pixels->pixels[(size_t(y) * pixels->width + x) * 4 + 3];
                    byte = f(x, y, byte);
                }
        }
    }

    // Declared before view because view is constructed with &document and members are built in
    // declaration order; destruction runs in reverse, so the view goes first.
    VDocument document;
    VWorkView view;
    VPaintCanvas* canvas = nullptr;
    int baseCommands = 0;
};

} // namespace masktools_test
