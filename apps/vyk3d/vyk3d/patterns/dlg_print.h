// VPrintDlg: the print dialog. It lists the document's calibration patterns with their sizes,
// makes new ones, edits and removes the user's own (predefined patterns stay as they are), prints
// the selected one at its own size, and on OK (or a double click on an entry) writes the list in
// its order back into the document's VPatterns, the selected pattern current. Until then it works
// on copies; Cancel leaves the document's list as it was.
//
// It keeps the document and the printer it was given and owns neither. Made on the stack for one
// modal run. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/patterns/dlg_print_base.h"

class QListWidgetItem;
class QPrinter;
class VDocument;
class VPatternItem;

class VPrintDlg : public VPrintDlgBase
{
    Q_OBJECT

public:
    VPrintDlg(VDocument* document, QPrinter* printer, QWidget* parent = nullptr, const char* name = nullptr);
    ~VPrintDlg() override;

public slots:
    void buttonHelpClicked() override;
    void buttonNewClicked() override;
    void buttonOkClicked() override;
    void buttonPrintClicked() override;
    void buttonRemoveClicked() override;
    void highlightChanged(int row) override;
    void buttonEditClicked() override;

    void doubleClicked(QListWidgetItem* item);

private:
    VPatternItem* currentPattern() const;
    void updateButtons();
    // Runs the pattern dialog on the values until the user cancels or gives a name no other item
    // has (ignoring case); true with the entered values.
    bool editPattern(QString* name, double* width, double* height, const VPatternItem* own);

    VDocument* document_;
    QPrinter* printer_;
};
