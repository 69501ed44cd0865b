#include "libvqt/vqt/popup_wgt.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>

VqtPopupWgt::VqtPopupWgt(QWidget* parent, const char* name)
    : QFrame(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    if (name)
        setObjectName(QString::fromUtf8(name));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFrameStyle(QFrame::NoFrame | QFrame::Sunken);
    setLineWidth(style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this));
}

VqtPopupWgt::~VqtPopupWgt() = default;

void VqtPopupWgt::popupAt(int x, int y)
{
    const QSize frame = frameGeometry().size();
    const QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->geometry() : QRect(0, 0, frame.width(), frame.height());
    const auto place = [](int centre, int size, int extent) {
        const int start = centre - size / 2;
        return start < 0 ? 0 : std::min(start, extent - size);
    };
    move(desktop.x() + place(x - desktop.x(), frame.width(), desktop.width()),
        desktop.y() + place(y - desktop.y(), frame.height(), desktop.height()));
    show();
}
