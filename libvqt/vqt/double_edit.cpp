#include "libvqt/vqt/double_edit.h"

#include <QCoreApplication>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// One wheel accumulator for the whole process: a notch counts towards the widget that received
// the previous wheel event, a different widget starts again at 0.
QPointer<VqtDoubleEdit> gWheelTarget;
int gWheelSteps = 0;

// The C locale without group separators: "1,5" is no number in any interface language.
QLocale numberLocale()
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return c;
}

QToolButton* makeStepButton(QWidget* parent, const char* name, Qt::ArrowType arrow)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    button->setFixedWidth(16);
    return button;
}

} // namespace

struct VqtDoubleEdit::Private {
    QWidget* controls = nullptr;
    QLineEdit* editor = nullptr;
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;
    QDoubleValidator* validator = nullptr;
    bool edited = false; // the editor's text was typed and not yet applied
    double value = 0;
    double maxValue = std::numeric_limits<double>::infinity();
    double minValue = -std::numeric_limits<double>::infinity();
    double stepValue = 1;
};

VqtDoubleEdit::VqtDoubleEdit(QWidget* parent, const char* name)
    : QWidget(parent)
    , d(new Private)
{
    if (name)
        setObjectName(QString::fromUtf8(name));
    d->controls = new QWidget(this);
    d->controls->setObjectName(QStringLiteral("controls"));
    d->editor = new QLineEdit(d->controls);
    d->editor->setObjectName(QStringLiteral("editor"));
    d->up = makeStepButton(d->controls, "up", Qt::UpArrow);
    d->down = makeStepButton(d->controls, "down", Qt::DownArrow);
    auto* row = new QHBoxLayout(d->controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(d->editor);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(0);
    buttons->addWidget(d->up);
    buttons->addWidget(d->down);
    row->addLayout(buttons);
    connect(d->up, &QToolButton::pressed, this, &VqtDoubleEdit::stepUp);
    connect(d->down, &QToolButton::pressed, this, &VqtDoubleEdit::stepDown);

    // The C locale, as valueToText writes, whatever the user's language.
    d->validator = new QDoubleValidator(d->minValue, d->maxValue, -1, this);
    d->validator->setObjectName(QStringLiteral("validator"));
    d->validator->setLocale(numberLocale());
    d->editor->setValidator(d->validator);
    d->editor->installEventFilter(this);
    d->editor->setFrame(false);
    setFocusProxy(d->editor);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    d->editor->setBackgroundRole(QPalette::Base);
    refreshDisplay();
    connect(d->editor, &QLineEdit::textChanged, this, &VqtDoubleEdit::textChanged);
}

VqtDoubleEdit::~VqtDoubleEdit()
{
    delete d;
}

double VqtDoubleEdit::value() const
{
    return d->value;
}

double VqtDoubleEdit::minValue() const
{
    return d->minValue;
}

double VqtDoubleEdit::maxValue() const
{
    return d->maxValue;
}

double VqtDoubleEdit::stepValue() const
{
    return d->stepValue;
}

void VqtDoubleEdit::setMinValue(double value)
{
    d->minValue = value;
    d->validator->setBottom(value);
}

void VqtDoubleEdit::setMaxValue(double value)
{
    d->maxValue = value;
    d->validator->setTop(value);
}

void VqtDoubleEdit::setStepValue(double value)
{
    d->stepValue = value;
}

QString VqtDoubleEdit::text() const
{
    return d->editor->text();
}

QLineEdit* VqtDoubleEdit::editor() const
{
    return d->editor;
}

QRect VqtDoubleEdit::upButtonRect() const
{
    return QRect(d->up->mapTo(this, QPoint(0, 0)), d->up->size());
}

QRect VqtDoubleEdit::downButtonRect() const
{
    return QRect(d->down->mapTo(this, QPoint(0, 0)), d->down->size());
}

QString VqtDoubleEdit::valueToText(double value) const
{
    return QString::number(value, 'g', 6);
}

double VqtDoubleEdit::textToValue(bool* ok) const
{
    bool parsed = false;
    const double x = numberLocale().toDouble(d->editor->text(), &parsed);
    if (ok)
        *ok = parsed;
    return parsed ? x : 0.0;
}

void VqtDoubleEdit::setValue(double value)
{
    d->value = value;
    refreshDisplay();
}

// Setting the text runs textChanged, which takes the value back as the display rounded it; the
// text is not the user's afterwards.
void VqtDoubleEdit::refreshDisplay()
{
    d->editor->setText(valueToText(d->value));
    d->editor->update();
    d->edited = false;
    d->up->setEnabled(isEnabled() && d->value < d->maxValue);
    d->down->setEnabled(isEnabled() && d->value > d->minValue);
    update();
}

void VqtDoubleEdit::applyEditedText()
{
    bool ok = false;
    const double x = textToValue(&ok);
    if (ok)
        setValue(x);
    refreshDisplay();
}

void VqtDoubleEdit::stepUp()
{
    if (d->edited)
        applyEditedText();
    if (d->value + d->stepValue <= d->maxValue)
        setValue(d->value + d->stepValue);
    emit valueChanged(d->value);
    emit valueChanged(valueToText(d->value));
}

void VqtDoubleEdit::stepDown()
{
    if (d->edited)
        applyEditedText();
    if (d->value - d->stepValue >= d->minValue)
        setValue(d->value - d->stepValue);
    emit valueChanged(d->value);
    emit valueChanged(valueToText(d->value));
}

void VqtDoubleEdit::textChanged()
{
    d->edited = true;
    bool ok = false;
    const double x = textToValue(&ok);
    if (ok && x != d->value) {
        d->value = x;
        emit valueChanged(d->value);
        emit valueChanged(valueToText(d->value));
    }
}

bool VqtDoubleEdit::eventFilter(QObject* object, QEvent* event)
{
    if (object != d->editor)
        return QWidget::eventFilter(object, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
            if (d->edited)
                applyEditedText();
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(this, &copy);
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            applyEditedText();
            return true;
        case Qt::Key_Up:
            stepUp();
            return true;
        case Qt::Key_Down:
            stepDown();
            return true;
        default:
            return false;
        }
    }
    case QEvent::FocusOut:
    case QEvent::Leave:
    case QEvent::Hide:
        if (d->edited)
            applyEditedText();
        return false;
    default:
        return false;
    }
}

void VqtDoubleEdit::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (gWheelTarget != this) {
        gWheelSteps = 0;
        gWheelTarget = this;
    }
    // Whole notches only: a partial notch counts for nothing.
    gWheelSteps += event->angleDelta().y() / -120;
    if (std::abs(gWheelSteps) < 1)
        return;
    const int k = gWheelSteps;
    for (int i = 0; i < std::abs(k); ++i) {
        if (k > 0)
            stepDown();
        else
            stepUp();
    }
    gWheelSteps -= k;
}

void VqtDoubleEdit::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (d->edited)
        applyEditedText();
}

void VqtDoubleEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    d->controls->resize(size());
}

void VqtDoubleEdit::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        refreshDisplay();
    if (event->type() == QEvent::StyleChange)
        d->controls->updateGeometry();
    QWidget::changeEvent(event);
}

QSize VqtDoubleEdit::sizeHint() const
{
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    const int h = std::max(d->editor->sizeHint().height(), 20);
    const int s = 2 * metrics.horizontalAdvance(QLatin1Char(' '));
    int w = 35;
    const int minWidth = s + metrics.horizontalAdvance(valueToText(d->minValue));
    if (minWidth >= 35)
        w = minWidth;
    const int maxWidth = s + metrics.horizontalAdvance(valueToText(d->maxValue));
    if (maxWidth >= w)
        w = maxWidth;
    w += downButtonRect().width();
    return QSize(w, h);
}
