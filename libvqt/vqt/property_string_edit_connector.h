// VqtPropertyStringEditConnector: binds a string property of a component ("Vfc::String" property
// objects, VStringProperty) to a line edit in both directions. Every edit is written to the
// property; every change of the property, from anywhere, is shown in the line edit. Both sides
// compare texts first, so an edit does not come back to the line edit and move its cursor.
//
// Each side is bound once, in either order. The connector holds no reference: the property's
// component must outlive it (or destroy the property's change signal first). No parent; its
// creator deletes it. GUI thread, or the thread that sets the property while the line edit is not
// shown.
#pragma once

#include "component/vfc_string.h"

#include <QObject>

template <class T> class VProperty;
class QLineEdit;

class VqtPropertyStringEditConnector : public QObject
{
    Q_OBJECT

public:
    using StringProperty = VProperty<Vfc::String>;

    VqtPropertyStringEditConnector();
    ~VqtPropertyStringEditConnector() override;

    void setLineEdit(QLineEdit* lineEdit);
    void setStringProperty(StringProperty* property);

public slots:
    void qslotTextChanged(const QString& text);

private:
    class Private;
    Private* d;
};
