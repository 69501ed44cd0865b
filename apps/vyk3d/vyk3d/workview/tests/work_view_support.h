// Helpers of the work view's tests: a canvas whose pixel (x, y) is coloured (x, y, 0x80), a tool
// that records what the view hands it and draws an inverting square as its overlay.
#pragma once

#include "apps/vyk3d/vyk3d/workview/scroll_view.h"
#include "apps/vyk3d/vyk3d/workview/work_canvas.h"
#include "apps/vyk3d/vyk3d/workview/work_tool.h"
#include "libvyk/image.h"
#include "libvyk/image_ops.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <string>
#include <vector>

namespace workview_test {

// Each pixel's colour encodes its own coordinates, so a grab of the viewport shows which canvas
// pixel landed where at any zoom.
class GridCanvas : public VWorkCanvas
{
public:
    GridCanvas(VWorkView* view, int w, int h)
        : VWorkCanvas(view, "gridCanvas")
    {
        setGrid(w, h);
    }
    ~GridCanvas() override { vyk_image_free(grid_); }

    // A negative size stands for a canvas without picture.
    void setGrid(int w, int h)
    {
        // Frees the previous picture first, so setGrid may be called repeatedly; w_ and h_ keep
        // even the negative sizes, and size() reports them.
        vyk_image_free(grid_);
        grid_ = nullptr;
        w_ = w, h_ = h;
        if (w <= 0 || h <= 0)
            return;
        grid_ = vyk_image_new(VYK_PIXEL_BGRA32, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // BGRA byte order: blue 0x80, green y, red x, opaque alpha; the uint8_t cast keeps
                // the low byte, matching the & 0xff of colorOf, e.g. pixel (300, 7) stores red 44
                // and green 7.
                uint8_t* p = grid_->pixels + (size_t(y) * w + x) * 4;
                p[0] = 0x80, p[1] = uint8_t(y), p[2] = uint8_t(x), p[3] = 0xff;
            }
    }
    static QColor colorOf(int x, int y) { return QColor(x & 0xff, y & 0xff, 0x80); }

    QSize size() override { return QSize(w_, h_); }
    // Counts every call, even on a canvas without picture, and blits only when a picture exists.
    void drawImage(VykImage* target, int x, int y, int w, int h, float sx, float sy, float sw, float sh) override
    {
        ++draws;
        if (grid_)
            vyk_image_blit_scaled(target, x, y, w, h, grid_, sx, sy, sw, sh);
    }
    // Writes into order, which a RecordingTool can share through its pointer, so a test sees
    // whether the canvas was asked before the tool; returning true claims the menu.
    bool handleContextMenu(QContextMenuEvent*) override
    {
        order.push_back("canvas");
        return takeMenu;
    }

    int draws = 0;
    bool takeMenu = false;
    std::vector<std::string> order;

private:
    VykImage* grid_ = nullptr;
    int w_ = -1, h_ = -1;
};

// Records every handler call as text: "press 1 (x,y) s" with the button, the contents position
// and the button state before the event.
class RecordingTool : public VWorkTool
{
public:
    explicit RecordingTool(VWorkView* view, int step = 2)
        : VWorkTool(view, step)
    {
    }
    int addToolActions(QWidget*) override { return 0; }

    // Difference mode with white inverts each channel under the 5 x 5 square centred on the
    // position (offsets -2 to +2), which the view test compares with 255 minus the canvas colour.
    void paint(QPainter* painter, const QPoint& position, bool) override
    {
        painter->setCompositionMode(QPainter::CompositionMode_Difference);
        painter->fillRect(QRect(position - QPoint(2, 2), QSize(5, 5)), Qt::white);
    }
    void activate() override { events.push_back("activate"); }
    void deactivate() override { events.push_back("deactivate"); }
    void mousePress(QMouseEvent* e) override { record("press", e); }
    void mouseRelease(QMouseEvent* e) override { record("release", e); }
    void mouseMove(QMouseEvent* e) override { record("move", e); }
    void keyPress(QKeyEvent* e) override { events.push_back("key " + std::to_string(e->key())); }
    void keyRelease(QKeyEvent* e) override { events.push_back("keyup " + std::to_string(e->key())); }
    void reset() override { events.push_back("reset"); }
    void actionsChanged() override { ++refreshes; }
    bool contextMenu(QMenu* menu) override
    {
        if (order)
            order->push_back("tool");
        menu->addAction(&own);
        return answerMenu;
    }

    // The button is written as its enum value (left 1, right 2, middle 4) and the float position
    // is rounded to the nearest integer.
    void record(const char* what, QMouseEvent* e)
    {
        const QPoint p = e->position().toPoint();
        events.push_back(std::string(what) + " " + std::to_string(int(e->button())) + " (" + std::to_string(p.x())
            + "," + std::to_string(p.y()) + ") " + std::to_string(VScrollView::buttonState(e)));
    }

    std::vector<std::string> events;
    int refreshes = 0;
    bool answerMenu = true;
    // Optional; while null, contextMenu records nothing about the order.
    std::vector<std::string>* order = nullptr;
    // Added to each menu contextMenu receives, where it shows as "toolAction".
    QAction own{QStringLiteral("toolAction")};
};

} // namespace workview_test
