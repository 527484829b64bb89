#pragma once
// The bench programs' CI entries (ctest's bench_*_smoke) run every row once
// with QUARN_BENCH_SMOKE set: a row with a fixed iteration count asks for it
// here, so that there it runs one iteration.
//
//     BENCHMARK(BM_Frame)->Iterations(BenchIterations(20));
#include <cstdint>
#include <cstdlib>

inline int64_t BenchIterations(int64_t count)
{
    const char* smoke = std::getenv("QUARN_BENCH_SMOKE");
    return smoke && *smoke && *smoke != '0' ? 1 : count;
}
