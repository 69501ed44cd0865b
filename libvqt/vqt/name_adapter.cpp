#include "libvqt/vqt/name_adapter.h"

#include "libvqt/vqtcore/vqt_string.h"

#include "component/name.h"
#include "component/unknown.h"

#include <QLineEdit>
#include <QListWidgetItem>

struct VqtNameAdapter::Private {
    Vcom::Ref<Vcom::IName> name;
    QLineEdit* lineEdit = nullptr;
    QListWidgetItem* row = nullptr;
};

namespace {

QString nameText(Vcom::IName* name)
{
    return name ? VqtString(name->getName()).toQString() : QString();
}

} // namespace

VqtNameAdapter::VqtNameAdapter(QLineEdit* lineEdit, Vcom::IName* name)
    : d(new Private)
{
    d->name = Vcom::Ref<Vcom::IName>::share(name);
    d->lineEdit = lineEdit;
    if (!lineEdit)
        return;
    // Only a different text is set, so showing the name writes nothing back.
    const QString text = nameText(name);
    if (lineEdit->text() != text)
        lineEdit->setText(text);
    connect(lineEdit, &QLineEdit::textChanged, this, &VqtNameAdapter::qslotTextChanged);
}

VqtNameAdapter::VqtNameAdapter(QListWidgetItem* row, Vcom::IName* name)
    : d(new Private)
{
    d->name = Vcom::Ref<Vcom::IName>::share(name);
    d->row = row;
    if (!row || !row->listWidget() || row->listWidget()->row(row) < 0)
        return;
    const QString text = nameText(name);
    if (row->text() != text)
        row->setText(text);
}

VqtNameAdapter::~VqtNameAdapter()
{
    disconnectAll();
    delete d;
}

void VqtNameAdapter::qslotTextChanged(const QString& text)
{
    if (d->name && text != nameText(d->name.get()))
        d->name->setName(VqtString(text).toVfcString());
}
