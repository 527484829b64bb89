// Text layout against plain baselines in the same run (goals):
//   - a 1000-character paragraph wrapped at 300 pixels with the glyphs already
//     in the texture, through the layout engine / a greedy monospace line
//     breaker over the same advances (at most 4× its time);
//   - a cache hit of the text-mesh cache for 100 characters / generating the
//     same mesh afresh (the hit at least 20× faster).
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "Modules/TextRendering/Public/DynamicFont.h"
#include "Modules/TextRendering/Public/TextLayout.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"

namespace
{
using namespace TextRendering;

// Compares text layout and the text-mesh cache with baselines on the same input. The benchmarks
// share one font, started on first use, and text built from a fixed word list, so a pair differs
// only in the work it times. The mesh benchmarks also share the generator's cache: one fills it
// before timing and flushes it at the end, the other flushes it in each iteration.
constexpr float kWrapWidth = 300.0f;

Font* BenchFont()
{
    // Runs once. A null from a failed start is kept too, so the benchmarks then skip instead of
    // trying again.
    static Font* font = [] {
        InitializeBaseObjectModule();
        FillNullDeviceCaps();
        if (!StartObjectModelClasses())
            return static_cast<Font*>(nullptr);
        return MakeDynamicTestFont(16);
    }();
    return font;
}

std::u16string Paragraph(size_t length)
{
    static const char16_t* const kWords[] = {u"plant", u"water", u"the", u"greenhouse", u"grows", u"a", u"leaf", u"under", u"light"};
    std::u16string text;
    for (size_t i = 0; text.size() < length; ++i)
    {
        if (!text.empty())
            text += u' ';
        text += kWords[i % (sizeof(kWords) / sizeof(kWords[0]))];
    }
    // The last word may overshoot and is cut. For 100 units the text stands at 97 after the second
    // "under", grows to 103 with " light" and is cut to end in "li".
    text.resize(length);
    return text;
}

TextLayoutSettings WrapSettings(Font& font)
{
    TextLayoutSettings settings;
    // Points into the font, which must outlive the settings.
    settings.font = &font.GetImpl();
    settings.extentsWidth = kWrapWidth;
    return settings;
}

void BM_WrapParagraphWithTextLayout(benchmark::State& state)
{
    Font* font = BenchFont();
    if (!font)
        return state.SkipWithError("no font");
    const std::u16string text = Paragraph(1000);
    const uint16_t* units = reinterpret_cast<const uint16_t*>(text.data());
    const TextLayoutSettings settings = WrapSettings(*font);
    dynamic_array<TextVertex> vertices(kMemTempAlloc);
    for (auto _ : state)
    {
        // Built anew each time, so construction and Prepare are timed along with Run.
        TextLayout layout(units, int32_t(text.size()), settings, vertices, kMemTempAlloc);
        layout.Prepare();
        benchmark::DoNotOptimize(layout.Run());
        benchmark::DoNotOptimize(vertices.data());
    }
}
BENCHMARK(BM_WrapParagraphWithTextLayout)->Unit(benchmark::kMicrosecond);

// The baseline: the same advances, broken greedily at spaces.
void BM_WrapParagraphGreedyMonospace(benchmark::State& state)
{
    Font* font = BenchFont();
    if (!font)
        return state.SkipWithError("no font");
    const std::u16string text = Paragraph(1000);
    FontImpl& impl = font->GetImpl();
    // The glyph request and the advance lookups stay outside the timed loop, so the baseline pays
    // for line breaking alone.
    RequestCharactersInTexture(impl, reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), 0, 0, nullptr, 0, 1.0f);
    std::vector<float> advances;
    for (char16_t c : text)
        advances.push_back(impl.GetCharacterAdvance(c, 0, 0, nullptr));
    std::vector<float> x(text.size());
    for (auto _ : state)
    {
        float pen = 0.0f, wordStartPen = 0.0f;
        size_t wordStart = 0, lines = 1;
        for (size_t i = 0; i < text.size(); ++i)
        {
            // A space only marks where the next word starts; it never wraps itself, even beyond
            // the width.
            if (text[i] == u' ')
            {
                wordStart = i + 1;
                wordStartPen = pen + advances[i];
            }
            else if (pen + advances[i] > kWrapWidth && wordStart > 0)
            {
                // Moves the unfinished word to the new line. With advances of 10 and a word
                // starting at 28, i = 30 finds pen at 300 and would reach 310: x[28] and x[29] go
                // from 280 and 290 to 0 and 10, and pen drops to 20.
                for (size_t j = wordStart; j < i; ++j)
                    x[j] -= wordStartPen;
                pen -= wordStartPen;
                wordStartPen = 0.0f;
                ++lines;
            }
            x[i] = pen;
            pen += advances[i];
        }
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_WrapParagraphGreedyMonospace)->Unit(benchmark::kMicrosecond);

void BM_TextMeshCacheHit(benchmark::State& state)
{
    Font* font = BenchFont();
    if (!font)
        return state.SkipWithError("no font");
    const std::u16string text = Paragraph(100);
    const uint16_t* units = reinterpret_cast<const uint16_t*>(text.data());
    TextMeshGenerator::Flush();
    // Fills the entry after the flush, so the same arguments in the loop find it.
    TextMeshGenerator::Get(units, int32_t(text.size()), &font->GetImpl(), TextMeshSettings());
    for (auto _ : state)
        benchmark::DoNotOptimize(TextMeshGenerator::Get(units, int32_t(text.size()), &font->GetImpl(), TextMeshSettings()));
    TextMeshGenerator::Flush();
}
BENCHMARK(BM_TextMeshCacheHit)->Unit(benchmark::kMicrosecond);

// The baseline: the same mesh generated afresh each time.
void BM_TextMeshGenerateAfresh(benchmark::State& state)
{
    Font* font = BenchFont();
    if (!font)
        return state.SkipWithError("no font");
    const std::u16string text = Paragraph(100);
    const uint16_t* units = reinterpret_cast<const uint16_t*>(text.data());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(TextMeshGenerator::Get(units, int32_t(text.size()), &font->GetImpl(), TextMeshSettings()));
        // Without this the next Get would hit the cache. It runs inside the loop, so its cost is
        // timed as well.
        TextMeshGenerator::Flush();
    }
}
BENCHMARK(BM_TextMeshGenerateAfresh)->Unit(benchmark::kMicrosecond);
} // namespace
