// A dialog's field made with its object name, the name its tests and texts find it by.
#pragma once

#include <QString>
#include <QWidget>

template <class Widget>
Widget* newNamed(QWidget* parent, const char* name)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
