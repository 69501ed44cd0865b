#include "libvqt/vqt/property_string_edit.h"

VqtPropertyStringEdit::VqtPropertyStringEdit(
    VqtPropertyStringEditConnector::StringProperty* property, QWidget* parent, const char* name)
    : QLineEdit(parent)
    , connector_(new VqtPropertyStringEditConnector)
{
    if (name)
        setObjectName(QString::fromUtf8(name));
    connector_->setStringProperty(property);
    connector_->setLineEdit(this);
}

VqtPropertyStringEdit::~VqtPropertyStringEdit()
{
    delete connector_;
}
