// Internal to vykgeom and to the tests of it and of its callers: makes the voxel volume's working
// memory run out on demand, so that tests reach the out-of-memory paths that only a machine short
// of memory reaches otherwise. Not part of the public API.
#pragma once

#include <cstdint>

namespace v3d_detail {

// From now on, grants `count` more requests for working memory (a run-length row string, the
// majority filter's slices) and refuses every later one as when memory runs out; a negative count
// (the state at start) grants every request and counts none. Returns how many requests were
// granted since the previous call while counting. Safe from any thread, but a setting takes
// effect between operations, not inside one running on other threads.
int64_t volume_grant_memory(int64_t count);

} // namespace v3d_detail
