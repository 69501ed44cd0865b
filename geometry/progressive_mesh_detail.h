// Internal to vykgeom and its tests: which lane kernel the progressive-mesh build's quick tests use.
// Not part of the public API.
#pragma once

namespace v3d_detail {

// Wide: eight lanes at once where the processor has the wide registers (the default); otherwise
// the portable four-lane kernel that every processor runs. Both give the same collapse order.
// Returns whether the wide kernel was in use. Not to be called while a build runs.
bool pm_wide_lanes(bool wide);

} // namespace v3d_detail
