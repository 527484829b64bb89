// QuarnEngine.Font from script code: the rebuild announcement's order, the
// character question of fixed and dynamic fonts, destroyed fonts and the
// lock-free subscription.
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "Modules/TextRendering/Public/DynamicFont.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "managed/corlib/CorlibDelegates.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "tests/managed/text/TextScriptTestSupport.h"

namespace TextScriptTests
{
// The listener's methods append here without a lock. That holds because rebuilds are announced on
// the test's own thread, while the extra threads of the subscription test only subscribe.
std::vector<std::string> gFontLog;

// Listens to the rebuild event and to a font's own callback.
struct FontRebuildListener : KavexObject
{
    // A null font is logged with a different text, so a test can tell whether the announcement
    // carried its font.
    void OnRebuilt(QuarnEngine::Font* font) { gFontLog.push_back(font ? "subscriber" : "subscriber without a font"); }
    void OnOwnRebuild() { gFontLog.push_back("own"); }
};
} // namespace TextScriptTests

// Registers the listener as a managed class. The fixture looks both methods up by these names to
// build its delegates, so a renamed method must be changed here and in the lookup.
KX_CLASS(TextScriptTests::kTextScriptTestsImage, "TextScriptTests", "FontRebuildListener", TextScriptTests::FontRebuildListener, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Method<&Self::OnRebuilt>("OnRebuilt");
    kx.Method<&Self::OnOwnRebuild>("OnOwnRebuild");
KX_END()

namespace TextScriptTests
{
namespace
{
using namespace QuarnEngine;

void RegisterFontTestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
// Hooks the registration into static initialisation, so the fixture does not have to do it for
// each test.
StaticInitCleanupEntry gFontTestInternalCallsStaticInit(&RegisterFontTestInternalCalls, nullptr, 10);

// One listener object is the target of every delegate a test makes, and what it hears ends up in
// the global log. Tests raise the announcement through Rebuild and then compare the log.
class FontScriptTest : public TextScriptTest
{
protected:
    void SetUp() override
    {
        TextScriptTest::SetUp();
        // The log is global and would otherwise carry entries over from the previous test.
        gFontLog.clear();
        m_Listener = KavexObjectNew(gKavexClassSlot<FontRebuildListener>);
    }

    // Every call makes a new delegate, but all of them share the same target and method.
    FontTextureRebuiltHandler* Subscriber()
    {
        return static_cast<FontTextureRebuiltHandler*>(CorlibDelegateCreate(
            gKavexClassSlot<FontTextureRebuiltHandler>, m_Listener, FindKavexMethod(gKavexClassSlot<FontRebuildListener>, "OnRebuilt")));
    }
    FontTextureRebuildCallback* OwnCallback()
    {
        return static_cast<FontTextureRebuildCallback*>(CorlibDelegateCreate(
            gKavexClassSlot<FontTextureRebuildCallback>, m_Listener, FindKavexMethod(gKavexClassSlot<FontRebuildListener>, "OnOwnRebuild")));
    }
    // Calls the static method as script code would, with the font as its argument. The result is
    // the name of the exception raised, or an empty string when there was none.
    static std::string Rebuild(QuarnEngine::Font* font)
    {
        return Call<QuarnEngine::Font>(nullptr, "InvokeTextureRebuilt_Internal", {font});
    }

    KavexObject* m_Listener = nullptr;
};

// The event's subscribers come first and the font's own callback second. The stages of the test
// are nobody listening, both listening, no font, and the callback alone after the subscriber is
// removed.
TEST_F(FontScriptTest, RebuildRunsTheSubscribersBeforeTheFontsOwnCallback)
{
    QuarnEngine::Font* font = Managed(MakeFixedTestFont());
    EXPECT_EQ(Rebuild(font), "");
    EXPECT_TRUE(gFontLog.empty());

    FontTextureRebuiltHandler* subscriber = Subscriber();
    QuarnEngine::Font::add_textureRebuilt(subscriber);
    // Stored straight into the font's field, through the barrier because it is a managed reference
    // inside a managed object.
    KavexGCWriteBarrier(&font->m_FontTextureRebuildCallback, OwnCallback());
    EXPECT_EQ(Rebuild(font), "");
    EXPECT_EQ(gFontLog, (std::vector<std::string>{"subscriber", "own"}));

    // A missing font reaches the subscribers, then fails before the own callback.
    gFontLog.clear();
    EXPECT_EQ(Rebuild(nullptr), "NullReferenceException");
    EXPECT_EQ(gFontLog, (std::vector<std::string>{"subscriber without a font"}));

    gFontLog.clear();
    QuarnEngine::Font::remove_textureRebuilt(subscriber);
    EXPECT_EQ(Rebuild(font), "");
    EXPECT_EQ(gFontLog, (std::vector<std::string>{"own"}));
}

// Here the announcement starts in native code. The plain "subscriber" entry shows that the native
// font was passed on as a managed one, since a null font would log another text, and the single
// entry shows that the texture was rebuilt once.
TEST_F(FontScriptTest, DynamicFontTextureRebuildReachesTheSubscribers)
{
    TextRendering::Font* native = MakeDynamicTestFont(16);
    FontTextureRebuiltHandler* subscriber = Subscriber();
    QuarnEngine::Font::add_textureRebuilt(subscriber);
    // Fixes the limit up to which the texture may grow, so the outcome does not depend on the
    // graphics device. The 0 set afterwards lifts the override for later tests.
    TextRendering::SetDynamicFontTextureLimitOverrideForTests(4096);
    std::u16string text;
    // Codes 33 to 126, which is 94 characters; the space at 32 has nothing to draw.
    for (char16_t c = 33; c < 127; ++c)
        text.push_back(c);
    // Every printable character at size 60 overflows the first texture.
    EXPECT_TRUE(TextRendering::RequestCharactersInTexture(native->GetImpl(), reinterpret_cast<const uint16_t*>(text.data()),
                                                          int32_t(text.size()), 60, 0, nullptr, 0, 1.0f));
    TextRendering::SetDynamicFontTextureLimitOverrideForTests(0);
    QuarnEngine::Font::remove_textureRebuilt(subscriber);
    EXPECT_EQ(gFontLog, (std::vector<std::string>{"subscriber"}));
}

// Two threads add 50 handlers each to the same event. If one thread's update overwrote the
// other's, fewer than 100 entries would be logged.
TEST_F(FontScriptTest, SubscriptionsFromSeveralThreadsAreAllKept)
{
    constexpr int kPerThread = 50;
    std::vector<FontTextureRebuiltHandler*> handlers;
    for (int i = 0; i < 2 * kPerThread; ++i)
        handlers.push_back(Subscriber());
    std::atomic<int> ready{0};
    auto subscribe = [&](int first) {
        // A thread must be attached to the runtime before it touches managed objects. The handlers
        // themselves were all made earlier on the main thread.
        KavexThreadAttach(KavexDomainGet());
        ready.fetch_add(1);
        // Each thread waits until both have been counted, so their additions overlap instead of
        // running one after the other.
        while (ready.load() < 2)
        {
        }
        // The first thread takes handlers 0 to 49 and the second 50 to 99, so no handler is added
        // twice.
        for (int i = first; i < first + kPerThread; ++i)
            QuarnEngine::Font::add_textureRebuilt(handlers[size_t(i)]);
    };
    std::thread a(subscribe, 0), b(subscribe, kPerThread);
    a.join();
    b.join();
    EXPECT_EQ(Rebuild(Managed(MakeFixedTestFont())), "");
    EXPECT_EQ(gFontLog.size(), size_t(2 * kPerThread));
    // The event is static, so a subscription left behind would be called in later tests as well.
    // The second rebuild confirms that nothing remains.
    for (FontTextureRebuiltHandler* handler : handlers)
        QuarnEngine::Font::remove_textureRebuilt(handler);
    gFontLog.clear();
    EXPECT_EQ(Rebuild(Managed(MakeFixedTestFont())), "");
    EXPECT_TRUE(gFontLog.empty());
}

// A fixed font counts a character as present only if its table has it at the font's own size, 10,
// and at style 0. The two entries added differ from that in one point each: 200 has size 20, and
// 201 has size 10 but style 1.
TEST_F(FontScriptTest, FixedFontAnswersFromItsTableAtItsOwnSizeAndStyleZero)
{
    TextRendering::Font* native = MakeFixedTestFont();
    TextRendering::CharacterInfo other;
    other.index = 200;
    other.size = 20;
    native->GetImpl().m_CharacterRects.push_back(other);
    other.index = 201;
    other.size = 10;
    other.style = 1;
    native->GetImpl().m_CharacterRects.push_back(other);
    // The entries were pushed straight into the table, so the set used for lookups has to be
    // rebuilt to include them.
    native->GetImpl().RebuildLookupSet();
    QuarnEngine::Font* font = Managed(native);
    EXPECT_FALSE(font->get_dynamic());
    EXPECT_EQ(font->get_fontSize(), 10);
    EXPECT_TRUE(font->HasCharacter(u'A'));
    EXPECT_FALSE(font->HasCharacter(char16_t(200))); // another size only
    EXPECT_FALSE(font->HasCharacter(char16_t(201))); // another style only
    EXPECT_FALSE(font->HasCharacter(char16_t(0x2014)));

    // The same question to a dynamic font, which has no fixed table to answer from.
    QuarnEngine::Font* dynamic = Managed(MakeDynamicTestFont());
    EXPECT_TRUE(dynamic->get_dynamic());
    EXPECT_TRUE(dynamic->HasCharacter(u'A'));
}

// Allocating the object does not run its constructor, so the constructor is called separately and
// must bind a native font. Once that native font is destroyed the managed object lives on, and
// every member tried must raise instead of reading freed memory.
TEST_F(FontScriptTest, ConstructedFontIsBoundAndADestroyedOneRaises)
{
    KavexObject* made = KavexObjectNew(gKavexClassSlot<QuarnEngine::Font>);
    ASSERT_EQ(Call<QuarnEngine::Font>(made, ".ctor", {}), "");
    auto* font = static_cast<QuarnEngine::Font*>(made);
    ASSERT_NE(font->m_CachedPtr, nullptr);
    EXPECT_EQ(font->get_material(), nullptr);

    DestroySingleObject(static_cast<::Object*>(font->m_CachedPtr));
    for (const char* member : {"get_fontSize", "get_dynamic", "get_material"})
        EXPECT_EQ(Call<QuarnEngine::Font>(made, member, {}, nullptr, 1), "NullReferenceException") << member;
    // Value arguments are passed by address, so the character needs a variable.
    char16_t c = u'A';
    EXPECT_EQ(Call<QuarnEngine::Font>(made, "HasCharacter", {&c}, nullptr, 1), "NullReferenceException");
}
} // namespace
} // namespace TextScriptTests
