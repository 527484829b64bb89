// Entry of every benchmark executable: the runtime runs around the benchmarks.
// A row that reports an error (a failed check, a missing resource) makes the
// program exit with status 1 after naming it, so a broken row fails its CI
// entry instead of printing a line nobody reads.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>
#include "Runtime/Misc/RuntimeInitialize.h"

namespace
{
// Hands every report to the display reporter and notes the rows that erred.
class ErrorNotingReporter final : public benchmark::BenchmarkReporter
{
public:
    explicit ErrorNotingReporter(benchmark::BenchmarkReporter& display) : m_Display(display) {}

    bool ReportContext(const Context& context) override { return m_Display.ReportContext(context); }

    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& run : reports)
        {
            if (run.error_occurred)
                m_Errors.push_back(run.benchmark_name() + ": " + run.error_message);
        }
        m_Display.ReportRuns(reports);
    }

    void Finalize() override { m_Display.Finalize(); }

    const std::vector<std::string>& Errors() const { return m_Errors; }

private:
    benchmark::BenchmarkReporter& m_Display;
    std::vector<std::string> m_Errors;
};
} // namespace

int main(int argc, char** argv)
{
    RuntimeInitialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The library's own display reporter (the --benchmark_format one), kept for the process.
    ErrorNotingReporter reporter(*benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    RuntimeCleanup();
    if (reporter.Errors().empty())
        return 0;
    std::fprintf(stderr, "%zu benchmark row(s) reported an error:\n", reporter.Errors().size());
    for (const std::string& error : reporter.Errors())
        std::fprintf(stderr, "  %s\n", error.c_str());
    return 1;
}
