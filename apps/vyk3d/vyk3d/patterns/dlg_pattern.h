// VPatternDlg: edits one pattern's name, width and height for the print dialog. The name takes
// letters, digits, '_' and white space only; both sizes are at least 0.1 cm, and changing one
// brings the other into the drawing's proportion of 27 : 19. Made on the stack for one run. GUI
// thread only.
#pragma once

#include "apps/vyk3d/vyk3d/patterns/dlg_pattern_base.h"

class VPatternDlg : public VPatternDlgBase
{
    Q_OBJECT

public:
    explicit VPatternDlg(QWidget* parent = nullptr, const char* name = nullptr);
    ~VPatternDlg() override;

public slots:
    void buttonHelpClicked() override;

protected slots:
    void editHeightChanged(double height) override;
    void editWidthChanged(double width) override;

private:
    bool reentry_ = false; // set while one size slot sets the other size
};
