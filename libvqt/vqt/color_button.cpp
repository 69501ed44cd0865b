#include "libvqt/vqt/color_button.h"

#include <QColorDialog>
#include <QPalette>

VqtColorButton::VqtColorButton(QWidget* parent, const char* name)
    : QPushButton(parent)
{
    if (name)
        setObjectName(QString::fromUtf8(name));
    connect(this, &QPushButton::clicked, this, &VqtColorButton::change);
    setFlat(true);
    setText(QStringLiteral("..."));
    setMinimumSize(20, 20);
    setMaximumSize(20, 20);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
}

VqtColorButton::~VqtColorButton() = default;

QColor VqtColorButton::color() const
{
    return color_;
}

void VqtColorButton::setColor(const QColor& color)
{
    if (color == color_)
        return;
    color_ = color;
    showColor();
}

// A flat button paints only its label, so the colour is shown through the palette the toolkit
// derives from it, with the background filled.
void VqtColorButton::showColor()
{
    setPalette(QPalette(color_));
    setAutoFillBackground(true);
}

void VqtColorButton::change()
{
    const QColor chosen = QColorDialog::getColor(color_, this);
    if (!chosen.isValid() || chosen == color_)
        return;
    color_ = chosen;
    showColor();
    emit changed(color_);
}
