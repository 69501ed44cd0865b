// One use of the magnifier.
//
// open() shows the VqtPopup2dWgt under the mouse, hides the cursor, grabs the mouse and parks the
// real cursor in the middle of the desktop; every mouse movement then moves the magnified centre at
// 1/zoom of the mouse's speed, and the cursor is parked again whenever it wanders the jump radius
// (half the shorter desktop side, Manhattan distance) away, so it never meets the screen's edge.
// Releasing a button closes the magnifier and then reports the final canvas point. The popup and
// the client outlive the adapter; the adapter owns neither. GUI thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointF>

class VqtPopup2dWgt;

namespace Vqt {

// The receiver of the adapter's notifications, in this order of a use: opened, moved (any number
// of times), picked.
class PopupAdapterClient
{
public:
    virtual ~PopupAdapterClient() = default;
    virtual void opened(const QPointF& pos) = 0;
    virtual void picked(const QPointF& pos) = 0;
    virtual void moved(const QPointF& pos) = 0;
};

class PopupAdapter : public QObject
{
public:
    PopupAdapter(VqtPopup2dWgt* popup, PopupAdapterClient* client);
    ~PopupAdapter() override;

    void open(const QPointF& pos);
    void close();
    QPoint parkPoint() const;
    int jumpRadius() const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    struct Private;
    Private* d;
};

} // namespace Vqt
