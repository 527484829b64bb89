// TextGenerator.Populate when nothing changed (the string and the settings
// equal the last generation's), against its baseline in the same run: a
// plain C++ compare of the same string plus a field-by-field compare of a
// settings record. Goal: at most 3 times the baseline's time.
#include <benchmark/benchmark.h>
#include <string>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "managed/text/TextGenerator.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace TextGeneratorBench
{
namespace
{
using QuarnEngine::TextGenerationSettings;
using QuarnEngine::TextGenerator;

// 29 characters plus the terminator, so sizeof gives 30. The baseline and the generator both take
// their text from here.
constexpr const char kBenchText[] = "Reactor cooling at 72 percent";

void RegisterTextBenchInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
// A namespace-scope object, so the callback is handed over during static initialization, before a
// benchmark function can run.
StaticInitCleanupEntry gTextBenchInternalCallsStaticInit(&RegisterTextBenchInternalCalls, nullptr, 10);

struct TextWorld
{
    TextGenerator* generator = nullptr;
    KavexString* text = nullptr;
    // MakeWorld sets only some of the fields. The baseline's record gives the others, such as
    // fontSize and richText, zero or false.
    TextGenerationSettings settings{};
};

TextWorld* MakeWorld()
{
    if (!EnsureKavexTestDomain())
        return nullptr;
    InitializeBaseObjectModule();
    if (!StartObjectModelClasses())
        return nullptr;
    StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {QuarnEngine::kTextRenderingModuleImage, 2}});
    static TextWorld world;
    world.generator = static_cast<TextGenerator*>(KavexObjectNew(gKavexClassSlot<TextGenerator>));
    // Allocation and construction are two calls here, and the constructor has to run before the
    // first Populate.
    world.generator->ctor();
    world.text = KavexStringNew(kBenchText);
    TextGenerationSettings& s = world.settings;
    s.font = reinterpret_cast<QuarnEngine::Font*>(Scripting::ScriptingWrapperFor(MakeFixedTestFont()));
    s.color = QuarnEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    s.lineSpacing = 1.0f;
    s.scaleFactor = 1.0f;
    s.bestFitMinSize = 10;
    s.bestFitMaxSize = 40;
    s.extents = QuarnEngine::Vector2(500.0f, 100.0f);
    s.pivot = QuarnEngine::Vector2(0.5f, 0.5f);
    // This first call has no earlier generation to match, so it does the full work and leaves the
    // string and settings that BM_PopulateUnchanged is compared with. If it fails there is nothing
    // to measure.
    if (!world.generator->Populate(world.text, s))
        return nullptr;
    // The static array keeps the generator, the string and the font wrapper reachable after this
    // function returns. DoNotOptimize stops the compiler from discarding an array that is never
    // read.
    static void* roots[3] = {world.generator, world.text, s.font};
    benchmark::DoNotOptimize(roots);
    return &world;
}

TextWorld* GetWorld()
{
    static TextWorld* world = MakeWorld();
    return world;
}

// A settings record compared field by field, as plain C++ code would.
struct PlainSettings
{
    const void* font;
    float color[4];
    int32_t fontSize;
    float lineSpacing;
    bool richText;
    float scaleFactor;
    int32_t fontStyle, anchor;
    bool alignByGeometry, bestFit;
    int32_t bestFitMinSize, bestFitMaxSize;
    bool updateBounds;
    int32_t verticalOverflow, horizontalOverflow;
    float extents[2], pivot[2];
};

// Kept out of line so the compiler cannot fold the compare into a loop where both records are
// known copies. The && chain stops at the first difference, so equal records are the longest case:
// all 22 comparisons run.
__attribute__((noinline)) bool PlainSettingsEqual(const PlainSettings& a, const PlainSettings& b)
{
    return a.font == b.font && a.color[0] == b.color[0] && a.color[1] == b.color[1] && a.color[2] == b.color[2] &&
           a.color[3] == b.color[3] && a.fontSize == b.fontSize && a.lineSpacing == b.lineSpacing && a.richText == b.richText &&
           a.scaleFactor == b.scaleFactor && a.fontStyle == b.fontStyle && a.anchor == b.anchor &&
           a.alignByGeometry == b.alignByGeometry && a.bestFit == b.bestFit && a.bestFitMinSize == b.bestFitMinSize &&
           a.bestFitMaxSize == b.bestFitMaxSize && a.updateBounds == b.updateBounds && a.verticalOverflow == b.verticalOverflow &&
           a.horizontalOverflow == b.horizontalOverflow && a.extents[0] == b.extents[0] && a.extents[1] == b.extents[1] &&
           a.pivot[0] == b.pivot[0] && a.pivot[1] == b.pivot[1];
}

void BM_StringAndSettingsCompareBaseline(benchmark::State& state)
{
    // Widens the ASCII text to UTF-16 units. The minus one drops the terminator, leaving 29 units
    // from 30 bytes.
    const std::u16string lastText(kBenchText, kBenchText + sizeof(kBenchText) - 1);
    // A copy with its own buffer, so the compare has to read characters from two places.
    std::u16string text = lastText;
    // The font is compared only as a pointer, so any address works as long as both records hold
    // the same one. The other values follow those MakeWorld sets.
    PlainSettings last{&lastText, {1, 1, 1, 1}, 0, 1.0f, false, 1.0f, 0, 0, false, false, 10, 40, false, 0, 0, {500, 100}, {0.5f, 0.5f}};
    PlainSettings current = last;
    for (auto _ : state)
    {
        // The compiler must assume that both values may have changed, so it cannot compute the
        // compare once and reuse the answer.
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(current);
        bool same = text == lastText && PlainSettingsEqual(current, last);
        benchmark::DoNotOptimize(same);
    }
}
BENCHMARK(BM_StringAndSettingsCompareBaseline);

void BM_PopulateUnchanged(benchmark::State& state)
{
    TextWorld* world = GetWorld();
    if (!world)
    {
        state.SkipWithError("the text generator did not start");
        return;
    }
    // A second string object with the same characters as world->text. It cannot match by
    // reference, and its separate identity lets the check after the loop tell whether m_LastString
    // was replaced.
    KavexString* text = KavexStringNew(kBenchText);
    for (auto _ : state)
    {
        bool ok = world->generator->Populate(text, world->settings);
        benchmark::DoNotOptimize(ok);
    }
    // A generation would have kept this call's string as the last one.
    if (world->generator->m_LastString == text)
        state.SkipWithError("the generator generated again");
}
BENCHMARK(BM_PopulateUnchanged);
} // namespace
} // namespace TextGeneratorBench
