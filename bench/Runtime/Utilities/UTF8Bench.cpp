// UTF-8 <-> UTF-16 conversion against glibc iconv over the same 1 MiB of mixed
// text (ASCII words with 2-, 3- and 4-byte sequences between them).
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <string>
#include <vector>
#include "Runtime/Utilities/UTF8.h"

namespace
{
constexpr size_t kTextBytes = 1 << 20;

const std::string& MixedUTF8()
{
    // Built on the first call and shared afterwards. The generator starts from a fixed value, so
    // the text is the same in every run.
    static const std::string text = [] {
        const char* const pieces[] = {"plant ", "\xC3\xA9t\xC3\xA9 ", "\xE2\x82\xAC" "42 ", "\xF0\x9F\x8C\xB1 ", "reactor core ",
                                      "\xD0\x9C\xD0\xB8\xD1\x80 ", "\xE6\x97\xA5\xE6\x9C\xAC "};
        std::string bytes;
        uint32_t x = 7;
        // The longest piece has 13 bytes and the loop stops within 16 of the limit, so the text
        // ends just short of kTextBytes and no piece is cut inside a sequence.
        while (bytes.size() < kTextBytes - 16)
        {
            x = x * 1664525u + 1013904223u;
            // Picks by the top byte, because the low bits of such a generator repeat after short
            // periods.
            bytes += pieces[(x >> 24) % (sizeof(pieces) / sizeof(pieces[0]))];
        }
        return bytes;
    }();
    return text;
}

const std::vector<char16_t>& MixedUTF16()
{
    static const std::vector<char16_t> units = [] {
        const std::string& bytes = MixedUTF8();
        // One unit per byte is always enough: sequences of 1, 2 and 3 bytes give one unit, and 4
        // bytes give a surrogate pair.
        std::vector<char16_t> out(bytes.size());
        int32_t count = 0;
        UTF8BytesToUTF16Units(bytes.data(), static_cast<int32_t>(bytes.size()), out.data(), &count);
        out.resize(static_cast<size_t>(count));
        return out;
    }();
    return units;
}

void BM_UTF8BytesToUTF16Units(benchmark::State& state)
{
    const std::string& bytes = MixedUTF8();
    std::vector<char16_t> out(bytes.size());
    for (auto _ : state)
    {
        int32_t count = 0;
        UTF8BytesToUTF16Units(bytes.data(), static_cast<int32_t>(bytes.size()), out.data(), &count);
        benchmark::DoNotOptimize(count);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_UTF16UnitsToUTF8Bytes(benchmark::State& state)
{
    const std::vector<char16_t>& units = MixedUTF16();
    // Three bytes per unit is the worst case. A surrogate pair takes 4 bytes for its two units,
    // which is less.
    std::vector<char> out(3 * units.size());
    for (auto _ : state)
    {
        int32_t count = 0;
        UTF16UnitsToUTF8Bytes(units.data(), static_cast<int32_t>(units.size()), out.data(), &count);
        benchmark::DoNotOptimize(count);
        benchmark::ClobberMemory();
    }
    // Counts the UTF-8 side, as the other rows do, so that bytes per second compare across both
    // directions.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(MixedUTF8().size()));
}

// One conversion of the whole input through an open descriptor.
void RunIconv(benchmark::State& state, const char* to, const char* from, const char* input, size_t inputBytes, size_t outputBytes)
{
    iconv_t descriptor = iconv_open(to, from);
    if (descriptor == reinterpret_cast<iconv_t>(-1))
    {
        state.SkipWithError("iconv_open failed");
        return;
    }
    std::vector<char> out(outputBytes);
    for (auto _ : state)
    {
        // iconv moves both pointers and lowers both counts as it converts, so all four start
        // afresh in each iteration.
        char* in = const_cast<char*>(input);
        size_t inLeft = inputBytes;
        char* dst = out.data();
        size_t outLeft = out.size();
        // With null buffers the call only returns the descriptor to its initial state, so nothing
        // carries over from the previous iteration.
        iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
        if (iconv(descriptor, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1))
        {
            state.SkipWithError("iconv failed");
            // Leaves the loop rather than the function, so the descriptor is still closed below.
            break;
        }
        benchmark::DoNotOptimize(outLeft);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(MixedUTF8().size()));
    iconv_close(descriptor);
}

void BM_IconvUTF8ToUTF16LE(benchmark::State& state)
{
    const std::string& bytes = MixedUTF8();
    // Naming the byte order keeps iconv from writing a byte order mark. The output needs at most
    // one 2-byte unit per input byte.
    RunIconv(state, "UTF-16LE", "UTF-8", bytes.data(), bytes.size(), 2 * bytes.size());
}

void BM_IconvUTF16LEToUTF8(benchmark::State& state)
{
    const std::vector<char16_t>& units = MixedUTF16();
    // Reading the units as bytes matches UTF-16LE only on a little-endian host.
    RunIconv(state, "UTF-8", "UTF-16LE", reinterpret_cast<const char*>(units.data()), 2 * units.size(), 3 * units.size());
}
} // namespace

BENCHMARK(BM_UTF8BytesToUTF16Units);
BENCHMARK(BM_IconvUTF8ToUTF16LE);
BENCHMARK(BM_UTF16UnitsToUTF8Bytes);
BENCHMARK(BM_IconvUTF16LEToUTF8);
