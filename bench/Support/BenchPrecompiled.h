#pragma once
// Precompiled once for every benchmark program: Google Benchmark and the
// standard headers most benchmarks use; the engine's most included headers
// join them from cmake/EnginePrecompiled.h.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
