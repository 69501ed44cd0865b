#include "libvyk/random.h"

namespace {

// Every thread starts its own sequence from seed 1.
thread_local unsigned rand_state = 1;

} // namespace

int vyk_rand(void)
{
    rand_state = rand_state * 214013u + 2531011u;
    return static_cast<int>((rand_state >> 16) & 0x7fff);
}

void vyk_srand(unsigned seed)
{
    rand_state = seed;
}
