// Pseudo-random numbers, from a generator of our own so that the host's rand() sequence is left alone.
#pragma once

constexpr int VANTREL_PAL_RAND_MAX = 0x7FFFFFFF;

extern "C" {

/// 0 to VANTREL_PAL_RAND_MAX. Any thread may call either function.
int Vantrel_PAL_rand();
void Vantrel_PAL_srand(unsigned int seed);
}
