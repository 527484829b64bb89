// QuarnEngine.TextGenerator from script code: the string-and-settings cache,
// settings validation and its warnings, errors, lazy lists, disposal, and a
// script generation against the native generator's.
#include <cstring>
#include "Modules/TextRendering/Public/TextGenerator.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/text/TextScriptTestSupport.h"

namespace TextScriptTests
{
namespace
{
using namespace QuarnEngine;
template <class T>
using List = System::Collections::Generic::List<T>;

void RegisterGeneratorTestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
// The same static hook as in the font tests: the internal calls are registered without help from
// the fixture.
StaticInitCleanupEntry gGeneratorTestInternalCallsStaticInit(&RegisterGeneratorTestInternalCalls, nullptr, 10);

// The braces zero everything not set here, so size, style and anchor are 0 and best fit is off.
// That makes this a request a fixed font accepts without a warning, and tests change single fields
// from it. A missing font is allowed and passed on as null.
TextGenerationSettings SettingsFor(QuarnEngine::Font* font)
{
    TextGenerationSettings settings{};
    settings.font = font;
    settings.color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    settings.lineSpacing = 1.0f;
    settings.scaleFactor = 1.0f;
    settings.bestFitMinSize = 10;
    settings.bestFitMaxSize = 40;
    settings.extents = Vector2(500.0f, 100.0f);
    settings.pivot = Vector2(0.5f, 0.5f);
    return settings;
}

class TextGeneratorScriptTest : public TextScriptTest
{
protected:
    // Allocation runs no constructor, so one of the two is called here; any negative capacity
    // selects the one without arguments. Every test disposes the generators it makes, because they
    // hold a native object.
    static TextGenerator* NewGenerator(int32_t capacity = -1)
    {
        auto* generator = static_cast<TextGenerator*>(KavexObjectNew(gKavexClassSlot<TextGenerator>));
        if (capacity < 0)
            generator->ctor();
        else
            generator->ctorWithCapacity(capacity);
        return generator;
    }
    // The settings are taken by value, so the caller's copy stays as it was and can be reused for
    // the next request.
    static bool Populate(TextGenerator* generator, const char* text, TextGenerationSettings settings)
    {
        return generator->Populate(KavexStringNew(text), settings);
    }
};

// For a capacity of n the lists get room for n + 1 characters and 4 * (n + 1) vertices: 7 gives 8
// and 32, and 0 gives 1 and 4. The constructor without arguments gives 51 and 204, the same as a
// capacity of 50. The room for lines is 20 in every case.
TEST_F(TextGeneratorScriptTest, FreshGeneratorReportsNothingAndSizesItsLists)
{
    const struct
    {
        int32_t capacity;
        uintptr_t vertices, characters;
    } cases[] = {{-1, 204, 51}, {7, 32, 8}, {0, 4, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.capacity);
        TextGenerator* generator = NewGenerator(c.capacity);
        // The length of the backing array is the room reserved, not the number of elements held.
        EXPECT_EQ(generator->m_Verts->m_Items->Length(), c.vertices);
        EXPECT_EQ(generator->m_Characters->m_Items->Length(), c.characters);
        EXPECT_EQ(generator->m_Lines->m_Items->Length(), 20u);
        EXPECT_EQ(generator->get_characterCount(), 0);
        EXPECT_EQ(generator->get_lineCount(), 0);
        // The visible count is -1 and not 0 before any generation, so it cannot be used as a size
        // without a check.
        EXPECT_EQ(generator->GetVisibleCharacterCount(), -1);
        const Rect extents = generator->get_rectExtents();
        EXPECT_EQ(extents.m_X, 0.0f);
        EXPECT_EQ(extents.m_Y, 0.0f);
        EXPECT_EQ(extents.m_Width, 0.0f);
        EXPECT_EQ(extents.m_Height, 0.0f);
        generator->Dispose();
    }
}

// Reuse is observed through m_CachedVerts. Reading the vertices sets it and a new generation
// clears it, so a flag still set after the second Populate means that the earlier result was kept.
TEST_F(TextGeneratorScriptTest, UnchangedInputReusesTheGenerationAndChangesRegenerate)
{
    QuarnEngine::Font* font = Managed(MakeFixedTestFont());
    TextGenerator* generator = NewGenerator();
    const TextGenerationSettings base = SettingsFor(font);
    ASSERT_TRUE(Populate(generator, "Quarn", base));
    // Four vertices for each of the five characters.
    ASSERT_EQ(generator->get_verts()->m_Size, 20);

    // Each row changes one thing from the base request. In the tolerance row, 1.0f less 1e-7f is a
    // different float, about 0.9999999, so a plain comparison for equality would wrongly
    // regenerate. generateOutOfBounds is left out of the comparison altogether.
    struct Case
    {
        const char* what;
        const char* text;
        void (*change)(TextGenerationSettings&);
        bool invalidate;
        bool regenerates;
    } const cases[] = {
        {"the same string and settings", "Quarn", [](TextGenerationSettings&) {}, false, false},
        {"only generateOutOfBounds", "Quarn", [](TextGenerationSettings& s) { s.generateOutOfBounds = true; }, false, false},
        {"a colour within the tolerance", "Quarn", [](TextGenerationSettings& s) { s.color.r -= 1e-7f; }, false, false},
        {"Invalidate", "Quarn", [](TextGenerationSettings&) {}, true, true},
        {"another string", "Quark", [](TextGenerationSettings&) {}, false, true},
        {"another line spacing", "Quarn", [](TextGenerationSettings& s) { s.lineSpacing = 2.0f; }, false, true},
        {"another anchor", "Quarn", [](TextGenerationSettings& s) { s.anchor = 4; }, false, true},
        {"another extent", "Quarn", [](TextGenerationSettings& s) { s.extents.x = 400.0f; }, false, true},
        {"no font", "Quarn", [](TextGenerationSettings& s) { s.font = nullptr; }, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Back to the base generation, its vertices read.
        ASSERT_TRUE(Populate(generator, "Quarn", base));
        // Needed for its effect: without this read the flag would already be clear and every row
        // would look like a new generation.
        generator->get_verts();
        ASSERT_TRUE(generator->m_CachedVerts);
        TextGenerationSettings changed = base;
        c.change(changed);
        if (c.invalidate)
            generator->Invalidate();
        // The result is ignored on purpose. The row without a font fails to populate, yet it still
        // has to drop the cached vertices.
        Populate(generator, c.text, changed);
        EXPECT_EQ(!generator->m_CachedVerts, c.regenerates);
    }
    generator->Dispose();
}

// A font that was never set and one whose native side is gone must be treated alike: Populate
// fails with error 4 and leaves nothing to read. PopulateWithErrors fails as well but stays
// silent, since a missing font is not reported in the log.
TEST_F(TextGeneratorScriptTest, MissingFontFailsWithError4AndNoLog)
{
    TextRendering::Font* native = MakeFixedTestFont();
    QuarnEngine::Font* destroyed = Managed(native);
    // Destroys only the native side. The managed pointer stays non-null, so a plain null check
    // would not catch this case.
    DestroySingleObject(native);
    for (QuarnEngine::Font* font : {static_cast<QuarnEngine::Font*>(nullptr), destroyed})
    {
        ScopedLogCapture capture;
        TextGenerator* generator = NewGenerator();
        EXPECT_FALSE(Populate(generator, "Quarn", SettingsFor(font)));
        EXPECT_EQ(generator->m_LastError, 4u);
        EXPECT_EQ(generator->get_characterCount(), 0);
        EXPECT_EQ(generator->get_verts()->m_Size, 0);
        EXPECT_FALSE(generator->PopulateWithErrors(KavexStringNew("Quarn"), SettingsFor(font), font));
        EXPECT_EQ(capture.Count(), 0u);
        generator->Dispose();
    }
}

// Calls the internal binding directly and so goes around the managed Populate. The native side
// must detect the missing font by itself and report it through the error argument, without raising
// an exception.
TEST_F(TextGeneratorScriptTest, NativePopulateWithoutAFontAnswersError4Itself)
{
    TextGenerator* generator = NewGenerator();
    KavexString* text = KavexStringNew("Quarn");
    KavexObject* font = nullptr;
    Color color(1.0f, 1.0f, 1.0f, 1.0f);
    int32_t zero = 0, minSize = 10, maxSize = 40;
    float one = 1.0f, width = 100.0f, half = 0.5f;
    bool no = false;
    uint32_t error = 0;
    // The 22 arguments stand in the order of the method's signature. Objects are passed as they
    // are, with null for the font, and values by address; inputs with equal values share one
    // variable. The last one is written by the call, so error needs a variable of its own.
    void* arguments[] = {text,  font,    &color, &zero,   &one,  &one,  &zero, &no,   &no,   &minSize, &maxSize,
                         &zero, &zero,   &no,    &zero,   &width, &width, &half, &half, &no, &no,      &error};
    KavexObject* exception = nullptr;
    KavexObject* result = KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<TextGenerator>, "Populate_Internal_Injected"), generator,
                                             arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    // The invoke returns a boxed bool, which has to be unboxed before it can be read.
    EXPECT_FALSE(*static_cast<bool*>(KavexObjectUnbox(result)));
    EXPECT_EQ(error, 4u);
    generator->Dispose();
}

// A fixed font cannot change size or style or apply best fit. Each such request costs one warning
// and is then dropped, so generation still succeeds: size 12 alone gives one warning, and size 12
// with best fit gives two.
TEST_F(TextGeneratorScriptTest, FixedFontDropsSizeStyleAndBestFitWithOneWarningEach)
{
    TextRendering::Font* native = MakeFixedTestFont();
    native->SetName("Pixels");
    QuarnEngine::Font* font = Managed(native);
    // Generated with none of the three requested, so its vertices show what every row must come
    // out as. It is disposed only after the loop because the expected list belongs to it.
    TextGenerator* reference = NewGenerator();
    ASSERT_TRUE(Populate(reference, "Quarn", SettingsFor(font)));
    List<UIVertex>* expected = reference->get_verts();

    const struct
    {
        int32_t fontSize, fontStyle;
        bool bestFit;
        size_t warnings;
    } cases[] = {{12, 0, false, 1}, {0, 1, false, 1}, {12, 0, true, 2}, {0, 0, true, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fontSize << " " << c.fontStyle << " " << c.bestFit);
        ScopedLogCapture capture;
        TextGenerator* generator = NewGenerator();
        TextGenerationSettings settings = SettingsFor(font);
        settings.fontSize = c.fontSize;
        settings.fontStyle = c.fontStyle;
        settings.bestFit = c.bestFit;
        EXPECT_TRUE(Populate(generator, "Quarn", settings));
        ASSERT_EQ(capture.Count(), c.warnings);
        for (size_t i = 0; i < capture.Count(); ++i)
        {
            // Each warning names the font and carries the native font's instance id, which ties
            // the log entry to that object.
            EXPECT_NE(capture.Entry(i).message.find("Pixels"), std::string::npos);
            EXPECT_EQ(capture.Entry(i).instanceID, native->GetInstanceID());
        }
        // Generated at the font's own size.
        List<UIVertex>* vertices = generator->get_verts();
        // Must hold before the memory comparison, which reads expected->m_Size vertices from both
        // arrays.
        ASSERT_EQ(vertices->m_Size, expected->m_Size);
        EXPECT_EQ(memcmp(&(*vertices->m_Items)[0], &(*expected->m_Items)[0], sizeof(UIVertex) * size_t(expected->m_Size)), 0);
        // The request is remembered as asked: the same request is not validated again.
        capture.Clear();
        EXPECT_TRUE(Populate(generator, "Quarn", settings));
        EXPECT_EQ(capture.Count(), 0u);
        generator->Dispose();
    }
    reference->Dispose();
}

// Flag 1 and flag 2 log one error each, so 3 logs two. Flag 4 makes the call fail without a log
// entry, and only 0 makes it succeed.
TEST_F(TextGeneratorScriptTest, PopulateWithErrorsLogsSizeAndStyleFlagsWithTheContext)
{
    TextRendering::Font* native = MakeFixedTestFont();
    QuarnEngine::Font* font = Managed(native);
    // A second font as the context, so that its id in the log proves the entry points at the
    // context and not at the font in the settings.
    TextRendering::Font* contextNative = MakeFixedTestFont();
    QuarnEngine::Font* context = Managed(contextNative);
    const TextGenerationSettings settings = SettingsFor(font);
    const struct
    {
        uint32_t flags;
        size_t errors;
    } cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 0}, {0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        TextGenerator* generator = NewGenerator();
        KavexString* text = KavexStringNew("Quarn");
        ASSERT_TRUE(generator->Populate(text, settings));
        // The cached generation answers with the flags a native generation left.
        generator->m_LastError = c.flags;
        ScopedLogCapture capture;
        EXPECT_EQ(generator->PopulateWithErrors(text, settings, context), c.flags == 0);
        ASSERT_EQ(capture.Count(), c.errors);
        for (size_t i = 0; i < capture.Count(); ++i)
            EXPECT_EQ(capture.Entry(i).instanceID, contextNative->GetInstanceID());
        generator->Dispose();
    }
}

// Disposing clears the native pointer and may be repeated. Afterwards every binding that needs the
// pointer must raise ArgumentNullException before native code is reached.
TEST_F(TextGeneratorScriptTest, DisposedGeneratorRaisesArgumentNullForEveryBinding)
{
    TextGenerator* generator = NewGenerator();
    generator->Dispose();
    generator->Dispose();
    EXPECT_EQ(generator->m_Ptr, nullptr);
    TextGenerationSettings settings = SettingsFor(Managed(MakeFixedTestFont()));
    KavexString* text = KavexStringNew("Quarn");
    // The managed lists outlive the disposal. Passing real lists makes sure that the null
    // complained about is the generator's pointer and not the argument.
    List<UIVertex>* vertices = generator->m_Verts;
    List<UICharInfo>* characters = generator->m_Characters;
    List<UILineInfo>* lines = generator->m_Lines;
    const struct
    {
        const char* member;
        std::initializer_list<void*> arguments;
    } cases[] = {
        {"Populate", {text, &settings}},
        {"get_characterCount", {}},
        {"get_lineCount", {}},
        {"get_rectExtents", {}},
        {"GetVertices", {vertices}},
        {"GetCharacters", {characters}},
        {"GetLines", {lines}},
    };
    for (const auto& c : cases)
    {
        // Comes to 1 for get_characterCount and get_lineCount and to 0 for the other five.
        // get_rectExtents starts with "get_" too and is therefore excluded by name.
        const int32_t index = std::string(c.member).rfind("get_", 0) == 0 && strcmp(c.member, "get_rectExtents") != 0 ? 1 : 0;
        EXPECT_EQ(Call<TextGenerator>(generator, c.member, c.arguments, nullptr, index), "ArgumentNullException") << c.member;
    }
}

// The same text, font and settings go through the script class and straight through the native
// generator, and both must agree on counts and extents. A field changed on one side has to be
// changed on the other.
TEST_F(TextGeneratorScriptTest, ScriptGenerationMatchesTheNativeGenerator)
{
    TextRendering::Font* native = MakeDynamicTestFont(16);
    TextGenerator* generator = NewGenerator();
    TextGenerationSettings settings = SettingsFor(Managed(native));
    settings.fontSize = 16;
    settings.anchor = 4;
    ASSERT_TRUE(Populate(generator, "Quarn", settings));

    TextRendering::TextGenerator direct;
    // Only the fields that matter here are set. The rest keep their native defaults, which have to
    // produce the same result as the values from SettingsFor.
    TextRendering::TextGenerationSettings same;
    same.fontSize = 16;
    same.textAnchor = 4;
    same.generationExtents = Vector2f(500.0f, 100.0f);
    same.pivot = Vector2f(0.5f, 0.5f);
    uint32_t error = 0;
    ASSERT_TRUE(direct.Populate("Quarn", native, same, error));
    EXPECT_EQ(generator->get_verts()->m_Size, int32_t(direct.GetVertices().size()));
    EXPECT_EQ(generator->get_characterCount(), direct.GetCharacterCount());
    const Rect extents = generator->get_rectExtents();
    EXPECT_EQ(extents.m_Width, direct.GetRectExtents().width);
    EXPECT_EQ(extents.m_Height, direct.GetRectExtents().height);
    // Guards against an empty match: two generators that both produced nothing would pass the
    // comparisons above.
    EXPECT_GT(generator->get_verts()->m_Size, 0);
    generator->Dispose();
}
} // namespace
} // namespace TextScriptTests
