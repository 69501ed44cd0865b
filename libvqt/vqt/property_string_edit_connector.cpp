#include "libvqt/vqt/property_string_edit_connector.h"

#include "libvqt/vqtcore/vqt_string.h"

#include "component/property.h"
#include "component/signal.h"

#include <QLineEdit>
#include <QPointer>

// Receives the property's change signal; destroying it ends the subscription.
class VqtPropertyStringEditConnector::Private : public Vcom::Slots<>
{
public:
    ~Private() override { disconnectAll(); }

    void onValueChanged(const Vfc::String& value)
    {
        if (!lineEdit)
            return;
        const QString text = VqtString(value).toQString();
        if (lineEdit->text() != text)
            lineEdit->setText(text);
    }

    VqtPropertyStringEditConnector* connector = nullptr;
    QPointer<QLineEdit> lineEdit;
    StringProperty* property = nullptr;
};

VqtPropertyStringEditConnector::VqtPropertyStringEditConnector()
    : d(new Private)
{
    d->connector = this;
}

VqtPropertyStringEditConnector::~VqtPropertyStringEditConnector()
{
    delete d;
}

void VqtPropertyStringEditConnector::setLineEdit(QLineEdit* lineEdit)
{
    d->lineEdit = lineEdit;
    if (!lineEdit)
        return;
    connect(lineEdit, &QLineEdit::textChanged, this, &VqtPropertyStringEditConnector::qslotTextChanged);
    if (d->property)
        d->onValueChanged(d->property->getValue());
}

void VqtPropertyStringEditConnector::setStringProperty(StringProperty* property)
{
    d->property = property;
    if (!property)
        return;
    property->valueChangedSignal()->connect(d, &Private::onValueChanged);
    d->onValueChanged(property->getValue());
}

void VqtPropertyStringEditConnector::qslotTextChanged(const QString& text)
{
    if (!d->property)
        return;
    if (text != VqtString(d->property->getValue()).toQString())
        d->property->setValue(VqtString(text).toVfcString());
}
