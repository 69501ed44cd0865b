// Mask operations: one kind of change of one mask bit of an image's pixels.
//
// The pixels are a BGRA32 VykImage whose fourth byte is the mask byte (bit 0 object, 1 texture on,
// 2 texture off, 3 detail). An operation works on bit b (m = 1 << b): setting a pixel makes its
// mask byte (byte & ~m) | v, v = m when painting and 0 when erasing; other bits stay. After apply,
// changedBits() names the bit as a whole-pixel mask ((1 << b) << 24) and changedRect() the
// rectangle that may have changed, clipped to the image (x1, y1 exclusive). Both stay 0 when
// apply stopped before its end (a pen or rectangle wholly outside the image, a fill seed outside).
//
// Operations are applied by the image's paint bracket (beginPaint, paint, endPaint), which turns
// the changed bits into signals. Ownership: an operation copies what it is given (points, source
// planes); whoever made it deletes it. icon() is owned by the icon registry. An operation belongs
// to one thread at a time; apply touches only the pixels it is given.
#pragma once

#include "libvyk/rect.h"

#include <QPixmap>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>

struct VykImage;

class VMaskOp
{
public:
    VMaskOp(const VMaskOp&) = delete;
    VMaskOp& operator=(const VMaskOp&) = delete;

    virtual void apply(VykImage* pixels) = 0;
    unsigned changedBits() const { return changedBits_; }
    VykRect changedRect() const { return changedRect_; }
    virtual QString name() const = 0;
    virtual const QPixmap& icon() const = 0;
    virtual ~VMaskOp() = default;

protected:
    VMaskOp() = default;
    // Records bit b and the rectangle (x, y, w, h) clipped to the image.
    void report(const VykImage* pixels, int bit, int x, int y, int w, int h);
    void reportWholeImage(const VykImage* pixels, int bit);
    void clearReport();

    unsigned changedBits_ = 0;
    VykRect changedRect_ = { 0, 0, 0, 0 };
};

// The disc inscribed in an inclusive box.
class VMaskPenOp : public VMaskOp
{
public:
    VMaskPenOp(const QRect& box, bool erase, int bit);
    void apply(VykImage* pixels) override;
    QString name() const override;
    const QPixmap& icon() const override;

private:
    QRect box_;
    bool erase_;
    int bit_;
};

// Painting sets the half-open region (left, top) to (right, bottom); erasing clears the bit
// everywhere outside it.
class VMaskRectOp : public VMaskOp
{
public:
    VMaskRectOp(const QRect& rect, bool erase, int bit);
    void apply(VykImage* pixels) override;
    QString name() const override;
    const QPixmap& icon() const override;

private:
    QRect rect_;
    bool erase_;
    int bit_;
};

// Pen discs of the given diameter along a digital line.
class VMaskLineOp : public VMaskOp
{
public:
    VMaskLineOp(const QPoint& from, const QPoint& to, int width, bool erase, int bit);
    void apply(VykImage* pixels) override;
    QString name() const override;
    const QPixmap& icon() const override;

private:
    QPoint from_;
    QPoint to_;
    int width_;
    bool erase_;
    int bit_;
};

// The inside of the closed polygon by the even-odd rule.
class VMaskPolyOp : public VMaskOp
{
public:
    VMaskPolyOp(const QPolygon& points, bool erase, int bit);
    void apply(VykImage* pixels) override;
    QString name() const override;
    const QPixmap& icon() const override;

private:
    QPolygon points_;
    bool erase_;
    int bit_;
};

// One step of dilation with the 4-neighbour cross.
class VMaskGrowOp : public VMaskOp
{
public:
    explicit VMaskGrowOp(int bit);
    void apply(VykImage* pixels) override;
    QString name() const override;
    const QPixmap& icon() const override;

private:
    int bit_;
};

// One step of erosion with the 4-neighbour cross; outside the image counts as set.
class VMaskShrinkOp : public VMaskOp
{
public:
    explicit VMaskShrinkOp(int bit);
    void apply(VykImage* pixels) override;
    QString name() const override;
    const QPixmap& icon() const override;

private:
    int bit_;
};

class VMaskInvertOp : public VMaskOp
{
public:
    explicit VMaskInvertOp(int bit);
    void apply(VykImage* pixels) override;
    QString name() const override;
    const QPixmap& icon() const override;

private:
    int bit_;
};

// Copies bit b of a gray plane into the pixels from the position's first corner on.
class VMaskBlitOp : public VMaskOp
{
public:
    VMaskBlitOp(const VykImage* source, const VykRect* position, int bit);
    ~VMaskBlitOp() override;
    void apply(VykImage* pixels) override;
    QString name() const override;
    const QPixmap& icon() const override;

private:
    VykImage* source_;
    VykRect position_;
    int bit_;
};

// Copies bit b of a gray plane into the pixel of the same index.
class VMaskImportOp : public VMaskOp
{
public:
    VMaskImportOp(const VykImage* source, int bit);
    ~VMaskImportOp() override;
    void apply(VykImage* pixels) override;
    QString name() const override;
    const QPixmap& icon() const override;

private:
    VykImage* source_;
    int bit_;
};

// clear true: the bit becomes 0 everywhere; false: 1 everywhere.
class VMaskClearOp : public VMaskOp
{
public:
    VMaskClearOp(bool clear, int bit);
    void apply(VykImage* pixels) override;
    QString name() const override;
    const QPixmap& icon() const override;

private:
    bool clear_;
    int bit_;
};

// Colour flood fill from the seed over the 4-connected pixels whose bit is not yet in the wanted
// state and whose red, green and blue each lie within tolerance of the seed's.
class VMaskFillOp : public VMaskOp
{
public:
    VMaskFillOp(const QPoint& seed, int tolerance, bool erase, int bit);
    void apply(VykImage* pixels) override;
    QString name() const override;
    const QPixmap& icon() const override;

private:
    QPoint seed_;
    int tolerance_;
    bool erase_;
    int bit_;
};
