// VCheckMessageBox: a message box whose check box lets the user switch the message off. The caller
// runs it modally, then asks showAgain() and switches the message's preference off when it is
// false. Icons as the toolkit's message box: 0 none, 1 information, 2 warning, 3 critical. Flags
// hide parts: 0x1 the accept button, 0x2 the reject button, 0x4 the help button, 0x8 the check
// box. Lives on the caller's stack for one run. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/frame/dlg_checkmessagebox_base.h"

class VCheckMessageBox : public VCheckMessageBoxBase
{
    Q_OBJECT

public:
    VCheckMessageBox(const QString& caption, const QString& text, const QString& helpText, int icon, int flags,
        QWidget* parent = nullptr, const char* name = nullptr, bool modal = true,
        Qt::WindowFlags f = Qt::WindowFlags());
    ~VCheckMessageBox() override;

    // True while the check box is not ticked.
    bool showAgain() const;

public slots:
    // The help topic (VqtHelp::isTopic) in the help; a help text that is no topic, advice, in an
    // information box; the no-help message when the box has no help text.
    void buttonHelpClicked() override;

protected slots:
    void languageChange() override;

private:
    QString caption_;
    QString text_;
    QString helpText_;
};
