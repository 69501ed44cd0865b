// The row under a dialog's fields: the Help button on the left, the Cancel/OK pair on the right.
#pragma once

#include "libvqt/vqt/button_pair.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

struct VDlgButtonRow {
    QPushButton* help = nullptr;
    VqtButtonPair* pair = nullptr;
};

// Appends the row (a layout of the given object name) to the dialog's top layout.
inline VDlgButtonRow addDlgButtonRow(QDialog* dialog, QBoxLayout* top, const char* layoutName)
{
    VDlgButtonRow buttons;
    auto* row = new QHBoxLayout;
    row->setObjectName(QString::fromLatin1(layoutName));
    buttons.help = new QPushButton(dialog);
    buttons.help->setObjectName(QStringLiteral("pushButtonHelp"));
    row->addWidget(buttons.help);
    row->addStretch();
    buttons.pair = new VqtButtonPair(dialog, "cancelOkPair");
    row->addWidget(buttons.pair);
    top->addLayout(row);
    return buttons;
}
