#include "libvyk/random.h"

namespace {

// Every thread starts its own sequence from seed 1.
thread_local unsigned rand_state = 1;

constexpr unsigned kMultiplier = 214013u;
constexpr unsigned kIncrement = 2531011u;

} // namespace

int vyk_rand(void)
{
    rand_state = rand_state * kMultiplier + kIncrement;
    return static_cast<int>((rand_state >> 16) & 0x7fff);
}

void vyk_srand(unsigned seed)
{
    rand_state = seed;
}

unsigned vyk_rand_state(void)
{
    return rand_state;
}

unsigned vyk_rand_skip(unsigned state, unsigned long long n)
{
    // Steps compose as affine maps s -> a s + c (modulo 2^32); squaring the single step's map
    // gives the maps of 2, 4, 8... steps.
    unsigned a = kMultiplier;
    unsigned c = kIncrement;
    for (; n; n >>= 1) {
        if (n & 1)
            state = a * state + c;
        c = (a + 1) * c;
        a *= a;
    }
    return state;
}
