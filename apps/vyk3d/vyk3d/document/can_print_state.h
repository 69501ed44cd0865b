// VCanPrintState: true while the pattern list has a current pattern. A child of the list.
//
// Only the list's current-changed signal re-checks it: list edits that do not go through
// VPatterns::setCurrent are seen at the next such signal.
#pragma once

#include "state.h"

class VPatterns;

class VCanPrintState : public VState
{
    Q_OBJECT

public:
    explicit VCanPrintState(VPatterns* patterns);

    bool isValid() override;

public slots:
    void checkValidity();

private:
    VPatterns* patterns_;
    bool valid_ = false;
};
