// Entry of every benchmark executable: the runtime runs around the benchmarks.
#include <benchmark/benchmark.h>
#include "Runtime/Misc/RuntimeInitialize.h"

int main(int argc, char** argv)
{
    RuntimeInitialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RuntimeCleanup();
    return 0;
}
