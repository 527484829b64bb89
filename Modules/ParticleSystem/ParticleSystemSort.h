#pragma once
// The drawing order of sorted particles: entries of particle index and key,
// ordered by the key's 32-bit pattern (all keys of one sort share a sign, so
// that is the float order for keys of 0 and above and the reverse one below).
// An introspective sort: median-of-three (of nine on long ranges) pivots,
// insertion sort on ranges of up to 31 entries, heap sort once the depth
// budget is spent.
#include <cstddef>
#include <cstdint>

struct ParticleSortEntry;

void ParticleSortDescending(ParticleSortEntry* first, ParticleSortEntry* end, size_t budget);
void ParticleSortAscending(ParticleSortEntry* first, ParticleSortEntry* end, size_t budget);
