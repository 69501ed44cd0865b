// VqtPropertyStringEdit: a line edit that carries its own connector to one string property (see
// VqtPropertyStringEditConnector); the two go together. GUI thread only.
#pragma once

#include "libvqt/vqt/property_string_edit_connector.h"

#include <QLineEdit>

class VqtPropertyStringEdit : public QLineEdit
{
    Q_OBJECT

public:
    VqtPropertyStringEdit(VqtPropertyStringEditConnector::StringProperty* property, QWidget* parent = nullptr,
        const char* name = nullptr);
    ~VqtPropertyStringEdit() override;

private:
    VqtPropertyStringEditConnector* connector_;
};
