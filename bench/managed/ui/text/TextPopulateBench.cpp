// Text.OnPopulateMesh of a 200-glyph label on the built-in face (DejaVu Sans
// at 14, as the game's built-in font), regenerating every time, against its
// baseline in the same run: the native text generator alone laying out the
// same string with the same settings. Goal: at most 1.5 times the baseline's
// time.
#include <benchmark/benchmark.h>
#include <string>
#include "Modules/TextRendering/Public/TextGenerator.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/text/TextGenerator.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/core/VertexHelper.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace TextPopulateBench
{
namespace UI = QuarnEngine::UI;

// The generators emit four vertices per glyph, so a complete mesh here has 4 * 200 = 800; the
// checks in this file compare against that product.
constexpr int kGlyphCount = 200;
// Wide enough for one line: at 14 units a glyph, 200 glyphs take 2800 of the 3000.
constexpr float kLabelWidth = 3000.0f;
constexpr float kLabelHeight = 40.0f;

namespace
{
void RegisterInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
// A namespace-scope object, so its constructor runs during static initialization, before a
// benchmark body can reach MakeWorld.
StaticInitCleanupEntry gTextPopulateBenchStaticInit(&RegisterInternalCalls, nullptr, 10);

// 200 letters and digits on one line: every character a visible glyph.
std::string LabelText()
{
    // The word has 32 characters, so the loop stops after seven copies, at 224, and the resize
    // cuts that to 200: six whole words and "ReactorC".
    const std::string word = "ReactorCoolingPressure0123456789";
    std::string text;
    while (text.size() < size_t(kGlyphCount))
        text += word;
    text.resize(kGlyphCount);
    return text;
}

// State shared by both benchmarks, so the baseline lays out with the very font and settings of the
// label it is compared with. The pointers are plain and nothing here frees them.
struct TextWorld
{
    TextRendering::Font* font = nullptr;
    UI::Text* text = nullptr;
    UI::VertexHelper* helper = nullptr;
};

// Builds the label and fills it once. Returns null if the domain or the object model does not
// start, or if the first fill is not the expected mesh.
TextWorld* MakeWorld()
{
    if (!EnsureKavexTestDomain())
        return nullptr;
    InitializeBaseObjectModule();
    if (!StartObjectModelClasses())
        return nullptr;
    KavexManager* manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                                                       {"QuarnEngine.CoreModule.dll", 2},
                                                       {QuarnEngine::kTextRenderingModuleImage, 2},
                                                       {QuarnEngine::kUIModuleImage, 2},
                                                       {UI::kUIImage, 0}});
    // Static because its address is returned and used by benchmarks that run later.
    static TextWorld world;
    world.font = MakeDynamicTestFont(14);
    // The label on an overlay canvas, as the game's are.
    ::GameObject* canvasObject = NewRegisteredObject<::GameObject>();
    auto* canvasRect = NewRegisteredObject<::RectTransform>();
    canvasObject->AddComponentInternal(canvasRect);
    static const KavexInternalCallSite<QuarnEngine::Component*(QuarnEngine::GameObject*, KavexTypeObject*)> addComponent(
        &gKavexClassSlot<QuarnEngine::GameObject>, "Internal_AddComponentWithType", 1);
    // The canvas goes in through the managed call, which takes a type object; the rects are added
    // natively with AddComponentInternal.
    addComponent(static_cast<QuarnEngine::GameObject*>(Scripting::ScriptingWrapperFor(canvasObject)),
                 static_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<QuarnEngine::Canvas>)));
    canvasObject->Activate();
    ::GameObject* gameObject = NewRegisteredObject<::GameObject>();
    auto* rect = NewRegisteredObject<::RectTransform>();
    gameObject->AddComponentInternal(rect);
    // The same width and height are passed to GetGenerationSettings in NativeSettings, so both
    // benchmarks lay out in an equal rectangle.
    rect->SetSizeDelta(Vector2f(kLabelWidth, kLabelHeight));
    // Parented before the label is activated, so that the text can find its canvas above it; the
    // get_canvas check below relies on this link.
    rect->SetParent(canvasRect, ::Transform::kLocalPositionStays);
    KavexScript* script = NewRegisteredObject<KavexScript>();
    script->Init(core::string(), core::string("Text"), core::string("QuarnEngine.UI"), core::string(UI::kUIImage));
    script->AwakeFromLoad(0);
    RegisterScript(manager->GetScriptList(), script);
    KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
    gameObject->AddComponentInternal(behaviour);
    // The behaviour learns its class from the script, so this comes before GetInstance, whose
    // result is cast to Text.
    behaviour->SetScript(script);
    gameObject->Activate();
    world.text = static_cast<UI::Text*>(behaviour->GetInstance());
    world.text->set_font(reinterpret_cast<QuarnEngine::Font*>(Scripting::ScriptingWrapperFor(world.font)));
    world.text->set_text(KavexStringNew(LabelText().c_str()));
    world.helper = UI::Graphic::s_VertexHelper;
    // A first fill outside any timing: it does the first-use work and gives the check below a mesh
    // to count.
    world.text->OnPopulateMesh(world.helper);
    if (world.helper->get_currentVertCount() != 4 * kGlyphCount || !world.text->get_canvas())
        return nullptr;
    return &world;
}

// MakeWorld runs once, on the first call. A null result is kept as well, so after a failed start
// both benchmarks skip and neither tries again.
TextWorld* GetWorld()
{
    static TextWorld* world = MakeWorld();
    return world;
}

// The settings the text passes, for the native generator.
TextRendering::TextGenerationSettings NativeSettings(UI::Text* text)
{
    const QuarnEngine::TextGenerationSettings managed = text->GetGenerationSettings(QuarnEngine::Vector2(kLabelWidth, kLabelHeight));
    TextRendering::TextGenerationSettings settings;
    // The only field not read from the managed settings: a fixed opaque white.
    settings.color = ColorRGBA(255, 255, 255, 255);
    settings.fontSize = managed.fontSize;
    settings.scaleFactor = managed.scaleFactor;
    settings.lineSpacing = managed.lineSpacing;
    settings.fontStyle = managed.fontStyle;
    settings.richText = managed.richText;
    settings.resizeTextForBestFit = managed.bestFit;
    settings.resizeTextMinSize = managed.bestFitMinSize;
    settings.resizeTextMaxSize = managed.bestFitMaxSize;
    settings.verticalOverflow = managed.verticalOverflow;
    settings.horizontalOverflow = managed.horizontalOverflow;
    settings.textAnchor = managed.anchor;
    settings.generationExtents = Vector2f(managed.extents.x, managed.extents.y);
    settings.pivot = Vector2f(managed.pivot.x, managed.pivot.y);
    settings.alignByGeometry = managed.alignByGeometry;
    return settings;
}
} // namespace

void BM_NativeGeneration200Baseline(benchmark::State& state)
{
    TextWorld* world = GetWorld();
    if (!world)
    {
        state.SkipWithError("the text did not start");
        return;
    }
    // The string, settings and generator are made before the loop, so that the time covers
    // Populate alone.
    const std::string text = LabelText();
    const TextRendering::TextGenerationSettings settings = NativeSettings(world->text);
    TextRendering::TextGenerator generator;
    for (auto _ : state)
    {
        uint32_t error = 0;
        bool ok = generator.Populate(text.c_str(), world->font, settings, error);
        benchmark::DoNotOptimize(ok);
    }
    // Checks the mesh of the last pass. A wrong count marks the run as an error, so a time for
    // less or other work is not taken as the baseline.
    if (generator.GetVertices().size() != size_t(4 * kGlyphCount))
        state.SkipWithError("the native generator made another mesh");
}
BENCHMARK(BM_NativeGeneration200Baseline);

void BM_TextPopulate200(benchmark::State& state)
{
    TextWorld* world = GetWorld();
    if (!world)
    {
        state.SkipWithError("the text did not start");
        return;
    }
    QuarnEngine::TextGenerator* generator = world->text->get_cachedTextGenerator();
    for (auto _ : state)
    {
        // Drops the cached layout. The text and settings are the same in each pass, so without
        // this the loop could time reuse of the last result instead of generation.
        generator->Invalidate();
        world->text->OnPopulateMesh(world->helper);
    }
    // The helper is the one MakeWorld already filled, so exactly 800 vertices also shows that each
    // fill replaces the last instead of adding to it.
    if (world->helper->get_currentVertCount() != 4 * kGlyphCount)
        state.SkipWithError("the text made another mesh");
}
BENCHMARK(BM_TextPopulate200);
} // namespace TextPopulateBench
