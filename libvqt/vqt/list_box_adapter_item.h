// VqtListBoxAdapterItem: a row of VqtListBoxAdapter for one named object. The row holds one
// reference on the object and shows its name, following every rename at once; both end when the
// row is deleted. A pixmap set on the row is shown in front of the name. GUI thread only.
#pragma once

#include <QListWidgetItem>
#include <QPixmap>

class VqtListBoxAdapterItemObserver;

namespace Vcom {
class IUnknown;
}

class VqtListBoxAdapterItem : public QListWidgetItem
{
public:
    // Inserted after the row `after`, or as the first row when it is null.
    VqtListBoxAdapterItem(Vcom::IUnknown* object, QListWidget* listBox, QListWidgetItem* after);
    ~VqtListBoxAdapterItem() override;

    // No reference added.
    Vcom::IUnknown* object() const;
    QPixmap pixmap() const;
    // Stores a copy; null stores an empty pixmap.
    void setPixmap(const QPixmap* pixmap);

    QVariant data(int role) const override;

private:
    VqtListBoxAdapterItemObserver* observer_;
};
