/*
 * Keeps a list item's text equal to its pattern's description: both constructors set it, and
 * setValues resets it after changing the name and size.
 */
#include "apps/vyk3d/vyk3d/patterns/pattern_item.h"

#include <QCollator>

VPatternItem::VPatternItem(const VPattern& pattern)
    : QListWidgetItem(pattern.description())
    , pattern_(pattern)
{
}

VPatternItem::VPatternItem(const QString& name, double width, double height)
    : VPatternItem(VPattern{ false, name, width, height })
{
}

void VPatternItem::setValues(const QString& name, double width, double height)
{
    pattern_.name = name;
    pattern_.width = width;
    pattern_.height = height;
    setText(pattern_.description());
}

bool VPatternItem::operator<(const QListWidgetItem& other) const
{
    // A default QCollator compares in the current locale, so letter case and accents order as the
    // user expects.
    return QCollator().compare(text(), other.text()) < 0;
}
