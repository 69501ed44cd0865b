// Owning pointer of calibration records, beside the shared test helpers.
#pragma once

#include "calibration/calib_record.h"

#include "libvyk/tests/test_support.h"

namespace vyk_test {

using CalibPtr = Owned<VykCalib, vyk_calib_free>;

} // namespace vyk_test
