// VqtNameAdapter: binds the name of a component-model object to a line edit: the line edit shows
// the name when the adapter is made, and every edit is written back at once as the new name. The
// adapter does not follow renames made elsewhere. The row form only puts the name into a list row.
//
// The adapter holds one reference on the object until it is deleted; it has no parent, so its
// creator deletes it, and it must not outlive its line edit. GUI thread only.
#pragma once

#include "component/signal.h"

#include <QObject>

class QLineEdit;
class QListWidgetItem;

namespace Vcom {
class IName;
}

class VqtNameAdapter : public QObject, public Vcom::Slots<>
{
    Q_OBJECT

public:
    VqtNameAdapter(QLineEdit* lineEdit, Vcom::IName* name);
    VqtNameAdapter(QListWidgetItem* row, Vcom::IName* name);
    ~VqtNameAdapter() override;

public slots:
    void qslotTextChanged(const QString& text);

private:
    struct Private;
    Private* d;
};
