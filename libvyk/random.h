// The library's pseudo-random generator: 15-bit results from the classic linear congruential
// recurrence (state * 214013 + 2531011), so sequences repeat on every platform.
//
// Each thread has its own state, seeded with 1 when the thread starts; threads never disturb each
// other's sequences.
#pragma once

#define VYK_RAND_MAX 32767

// Next value in 0..VYK_RAND_MAX of the calling thread's sequence.
int vyk_rand(void);
// Restarts the calling thread's sequence from the seed.
void vyk_srand(unsigned seed);
// The calling thread's state: vyk_srand(vyk_rand_state()) changes nothing.
unsigned vyk_rand_state(void);
// The state n values after the given one, worked out in about log2(n) steps:
// vyk_srand(vyk_rand_skip(vyk_rand_state(), n)) passes over the next n values.
unsigned vyk_rand_skip(unsigned state, unsigned long long n);
