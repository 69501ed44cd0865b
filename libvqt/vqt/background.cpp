#include "libvqt/vqt/background.h"

#include "libvqt/vqt/fonts.h"
#include "libvqt/vqt/help.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

namespace {

// Pixels kept free across the caption, half on either side.
constexpr int kMargin = 20;

} // namespace

struct VqtBackground::Private {
    QString text;
    QString url;
    bool wrap = false; // the caption is wrapped into lines: one line would be too small to read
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
    // A new text (another language) needs its own size for the room the widget has now.
    refit(size());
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

bool VqtBackground::wrapsText() const
{
    return d->wrap;
}

void VqtBackground::paintEvent(QPaintEvent*)
{
    if (d->text.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Midlight));
    painter.drawText(rect().adjusted(kMargin / 2, 0, -kMargin / 2, 0),
        int(Qt::AlignCenter) | (d->wrap ? int(Qt::TextWordWrap) : 0), d->text);
}

void VqtBackground::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refit(event->size());
}

// The largest point size below 1000 at which the caption fits the widget with kMargin pixels to
// spare across: on one line while that line is no smaller than the application's own text,
// otherwise wrapped at word boundaries into as many lines as the height holds.
void VqtBackground::refit(const QSize& room)
{
    QFont f = font();
    const int width = room.width() - kMargin;
    const int height = room.height();
    auto fits = [&](int points, bool wrap) {
        f.setPointSize(points);
        const QFontMetrics metrics(f);
        if (!wrap)
            return metrics.horizontalAdvance(d->text) <= width && metrics.height() <= height;
        const QRect needed = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, d->text);
        return needed.width() <= width && needed.height() <= height;
    };
    // The largest size in 1..999 that fits, found by halving (a longer text never fits where a
    // shorter one did not); 1 when none does.
    auto largest = [&](bool wrap) {
        int low = 1, high = 999;
        while (low < high) {
            const int middle = (low + high + 1) / 2;
            if (fits(middle, wrap))
                low = middle;
            else
                high = middle - 1;
        }
        return low;
    };
    int n = 56;
    d->wrap = false;
    if (!d->text.isEmpty() && width > 0 && height > 0) {
        n = largest(false);
        const int readable = QApplication::font().pointSize();
        if (n < readable) {
            const int wrapped = largest(true);
            if (wrapped > n) {
                n = wrapped;
                d->wrap = true;
            }
        }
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
