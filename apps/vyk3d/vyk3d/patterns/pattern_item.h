// VPatternItem: an entry of the print dialog's pattern list. It holds its own copy of a pattern,
// which the dialog edits; its text is the pattern's description. Items sort by their texts in the
// user's locale. The list widget owns its items. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/document/patterns.h"

#include <QListWidgetItem>

class VPatternItem : public QListWidgetItem
{
public:
    explicit VPatternItem(const VPattern& pattern);
    // A pattern of the user's own (not predefined).
    VPatternItem(const QString& name, double width, double height);

    const VPattern& pattern() const { return pattern_; }
    // New name and size; the predefined flag stays. The text follows.
    void setValues(const QString& name, double width, double height);

    bool operator<(const QListWidgetItem& other) const override;

private:
    VPattern pattern_;
};
