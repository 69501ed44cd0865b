#include "libvqt/vqt/background.h"

#include "libvqt/vqt/fonts.h"
#include "libvqt/vqt/help.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

struct VqtBackground::Private {
    QString text;
    QString url;
};

VqtBackground::VqtBackground(QWidget* parent, const char* name)
    : QWidget(parent)
    , d(new Private)
{
    if (name)
        setObjectName(QString::fromUtf8(name));
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
    // A heavy, narrow face where the machine has one; any Latin sans serif in its heaviest weight
    // otherwise.
    setFont(Vqt::namedFont(
        { QStringLiteral("Impact"), QStringLiteral("Arial Black") }, QFont::SansSerif, 56, QFont::Black));
}

VqtBackground::~VqtBackground()
{
    delete d;
}

void VqtBackground::setText(const QString& text)
{
    d->text = text;
    update();
}

QString VqtBackground::text() const
{
    return d->text;
}

void VqtBackground::setUrl(const QString& url)
{
    d->url = url;
}

QString VqtBackground::url() const
{
    return d->url;
}

void VqtBackground::paintEvent(QPaintEvent*)
{
    if (d->text.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Midlight));
    painter.drawText(QRect(0, 0, width(), height()), Qt::AlignCenter, d->text);
}

void VqtBackground::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refitFont(event->size().width());
}

// The largest point size below 1000 at which the caption and 20 pixels of margin fit, found by
// walking from the current size: a caption that had room grows, one that grew too wide shrinks.
void VqtBackground::refitFont(int width)
{
    QFont f = font();
    auto textWidth = [&](int points) {
        f.setPointSize(points);
        return QFontMetrics(f).horizontalAdvance(d->text) + 20;
    };
    int n = f.pointSize() > 0 ? f.pointSize() : 56;
    if (textWidth(n) < width) {
        while (n < 1000 && textWidth(n) < width)
            ++n;
        --n;
    } else {
        while (n > 1 && textWidth(n) > width)
            --n;
        ++n;
    }
    f.setPointSize(n);
    setFont(f);
}

void VqtBackground::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    if (!d->url.isEmpty())
        VqtHelp::instance()->showTopic(d->url, 1);
}
