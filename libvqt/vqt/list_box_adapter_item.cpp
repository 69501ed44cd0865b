#include "libvqt/vqt/list_box_adapter_item.h"

#include "libvqt/vqtcore/vqt_string.h"

#include "component/name.h"
#include "component/signal.h"

#include <QListWidget>

class VqtListBoxAdapterItemObserver : public Vcom::Slots<>
{
public:
    VqtListBoxAdapterItemObserver(VqtListBoxAdapterItem* item, Vcom::IUnknown* object)
        : item(item)
        , object(Vcom::Ref<Vcom::IUnknown>::share(object))
    {
        if (auto name = Vcom::query<Vcom::IName>(object, Vcom::IID_IName)) {
            name->nameChangedSignal()->connect(this, &VqtListBoxAdapterItemObserver::onNameChanged);
            onNameChanged(name.get());
        }
    }

    // Disconnected before the object may go with the last reference (members end after the body).
    ~VqtListBoxAdapterItemObserver() override { disconnectAll(); }

    void onNameChanged(Vcom::IName* name)
    {
        if (name)
            item->setText(VqtString(name->getName()).toQString());
    }

    VqtListBoxAdapterItem* item;
    Vcom::Ref<Vcom::IUnknown> object;
    QPixmap pixmap;
};

VqtListBoxAdapterItem::VqtListBoxAdapterItem(
    Vcom::IUnknown* object, QListWidget* listBox, QListWidgetItem* after)
    : QListWidgetItem()
    , observer_(nullptr)
{
    if (listBox)
        listBox->insertItem(after ? listBox->row(after) + 1 : 0, this);
    observer_ = new VqtListBoxAdapterItemObserver(this, object);
}

VqtListBoxAdapterItem::~VqtListBoxAdapterItem()
{
    delete observer_;
}

Vcom::IUnknown* VqtListBoxAdapterItem::object() const
{
    return observer_->object.get();
}

QPixmap VqtListBoxAdapterItem::pixmap() const
{
    return observer_->pixmap;
}

void VqtListBoxAdapterItem::setPixmap(const QPixmap* pixmap)
{
    observer_->pixmap = pixmap ? *pixmap : QPixmap();
}

QVariant VqtListBoxAdapterItem::data(int role) const
{
    if (role == Qt::DecorationRole && observer_ && !observer_->pixmap.isNull())
        return observer_->pixmap;
    return QListWidgetItem::data(role);
}
