// Sprite geometry and texture coordinates, atlas binding and the per-frame
// late binding of atlases through the managed atlas manager.
#include <string>
#include <vector>
#include "Runtime/2D/Sprite.h"
#include "Runtime/2D/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlasManager.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "managed/CoreModule/CoreSpriteTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/Runtime/Graphics/GraphicsScriptTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace SpriteAtlasManagerTests
{
inline constexpr const char kSpriteListenerImage[] = "SpriteListenerTests.dll";

// Registers the internal calls for every test of this program.
void RegisterSpriteTestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
// Static storage runs this entry's constructor before main, so it exists before any fixture starts
// the managed runtime.
StaticInitCleanupEntry gSpriteTestInternalCallsStaticInit(&RegisterSpriteTestInternalCalls, nullptr, 10);

// The listeners are static and have no instance to write to, so they record into these globals.
// SetUp empties them, otherwise the counts checked by one test would include calls made in an
// earlier one.
std::vector<std::string> gRequestedTags;
std::vector<QuarnEngine::U2D::SpriteAtlas*> gRegisteredAtlases;
// Must be set before the update that triggers HandAtlas, which reads it at call time. SetUp puts
// it back to null.
QuarnEngine::U2D::SpriteAtlas* gAtlasToHand = nullptr;

// Holds static methods only, so delegates to them are created with a null target. The parameter
// lists must match the delegate types: tag and callback for a request, the atlas alone for a
// registration.
struct AtlasListener : KavexObject
{
    static void HandAtlas(KavexString* tag, QuarnEngine::U2D::AtlasLoadedCallback* callback)
    {
        // The tag is copied into a std::string, so the record does not depend on how long the
        // managed string lives.
        gRequestedTags.push_back(Scripting::ScriptingStringToCoreString(tag).c_str());
        // The callback takes one argument, hence an array of one pointer. It runs before HandAtlas
        // returns, so the atlas is handed over while the update is still asking for the tag.
        void* arguments[] = {gAtlasToHand};
        CorlibDelegateInvoke(callback, arguments);
    }
    static void Fail(KavexString*, QuarnEngine::U2D::AtlasLoadedCallback*)
    {
        // Raises without calling the callback, so the requested tag gets no atlas and has to stay
        // queued.
        CorlibRaise("InvalidOperationException", "no atlas here");
    }
    static void Registered(QuarnEngine::U2D::SpriteAtlas* atlas) { gRegisteredAtlases.push_back(atlas); }
    static void FailRegistered(QuarnEngine::U2D::SpriteAtlas*) { CorlibRaise("InvalidOperationException", "listener broke"); }
};
} // namespace SpriteAtlasManagerTests

// The image, namespace and class names here have to equal the ones ListenerMethod looks up, and
// the method strings are the ones tests pass to ListenForRequests and ListenForRegistrations.
KX_CLASS(SpriteAtlasManagerTests::kSpriteListenerImage, "SpriteTests", "AtlasListener",
         SpriteAtlasManagerTests::AtlasListener, KavexObject)
    kx.StaticMethod<&SpriteAtlasManagerTests::AtlasListener::HandAtlas>("HandAtlas");
    kx.StaticMethod<&SpriteAtlasManagerTests::AtlasListener::Fail>("Fail");
    kx.StaticMethod<&SpriteAtlasManagerTests::AtlasListener::Registered>("Registered");
    kx.StaticMethod<&SpriteAtlasManagerTests::AtlasListener::FailRegistered>("FailRegistered");
KX_END()

namespace SpriteAtlasManagerTests
{
using QuarnEngine::U2D::AtlasRegisteredHandler;
using QuarnEngine::U2D::AtlasRequestedHandler;
using QuarnEngine::U2D::SpriteAtlasManager;

// An absolute tolerance in texture coordinates. One texel of a 256 wide texture is about 0.0039,
// so an error of a single texel still fails by a wide margin.
constexpr float kUVTolerance = 1e-6f;

// The atlas manager and its two events are shared by the whole process, so the fixture clears the
// manager before and after each test and takes back every handler it added.
class SpriteAtlasTest : public GraphicsScriptTest
{
protected:
    void SetUp() override
    {
        GraphicsScriptTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kSpriteListenerImage, 0}});
        GetSpriteAtlasManager().Clear();
        gRequestedTags.clear();
        gRegisteredAtlases.clear();
        gAtlasToHand = nullptr;
    }
    void TearDown() override
    {
        // A handler left on the event would answer requests made by the next test, and the test
        // that expects a warning for a missing listener would fail.
        for (AtlasRequestedHandler* handler : m_Requested)
            SpriteAtlasManager::remove_atlasRequested(handler);
        for (AtlasRegisteredHandler* handler : m_Registered)
            SpriteAtlasManager::remove_onAtlasRegistered(handler);
        GetSpriteAtlasManager().Clear();
        GraphicsScriptTest::TearDown();
    }

    static KavexMethod* ListenerMethod(const char* name)
    {
        KavexClass* listener = KavexClassFromName(KavexFindImage(kSpriteListenerImage), "SpriteTests", "AtlasListener");
        return FindKavexMethod(listener, name);
    }
    void ListenForRequests(const char* method)
    {
        // The null target goes with a static method. The same delegate object is added to the
        // event and stored, so that TearDown can remove exactly what was added.
        auto* handler = static_cast<AtlasRequestedHandler*>(
            CorlibDelegateCreate(gKavexClassSlot<AtlasRequestedHandler>, nullptr, ListenerMethod(method)));
        SpriteAtlasManager::add_atlasRequested(handler);
        m_Requested.push_back(handler);
    }
    void ListenForRegistrations(const char* method)
    {
        auto* handler = static_cast<AtlasRegisteredHandler*>(
            CorlibDelegateCreate(gKavexClassSlot<AtlasRegisteredHandler>, nullptr, ListenerMethod(method)));
        SpriteAtlasManager::add_onAtlasRegistered(handler);
        m_Registered.push_back(handler);
    }

    Texture2D* NewTexture(int32_t width, int32_t height)
    {
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        // EXPECT rather than ASSERT, because the fatal gtest macros return without a value and
        // cannot be used in a function that returns a pointer.
        EXPECT_TRUE(texture->InitializeStorage(width, height, 4, 0, 1, 1));
        return texture;
    }
    // A 100 x 50 sprite drawn from (12, 8, 90, 40) of a 256 x 128 texture,
    // trimmed by (4, 6) on the lower sides, with border (4, 6, 8, 10).
    Sprite* NewTrimmedSprite(Texture2D* texture)
    {
        // The texture may be null. The sprite rectangle starts at (10, 20) and the texture
        // rectangle at (12, 8), so code that mixed up the two would give visibly different
        // coordinates.
        Sprite* sprite = NewRegisteredObject<Sprite>();
        sprite->SetRect(Rectf(10.0f, 20.0f, 100.0f, 50.0f));
        sprite->SetBorder(Vector4f(4.0f, 6.0f, 8.0f, 10.0f));
        SpriteRenderData& data = sprite->GetRenderData();
        data.texture = PPtr<Texture2D>(texture);
        data.textureRect = Rectf(12.0f, 8.0f, 90.0f, 40.0f);
        data.textureRectOffset = Vector2f(4.0f, 6.0f);
        return sprite;
    }
    // A sprite packed under the tag whose atlas is not loaded yet.
    Sprite* NewWaitingSprite(const char* tag, uint64_t key)
    {
        Sprite* sprite = NewRegisteredObject<Sprite>();
        // Tag and key have to be set before the request, which receives nothing but the sprite and
        // queues it by its tag.
        sprite->SetAtlasPacking(tag, key);
        GetSpriteAtlasManager().RequestLateBinding(*sprite);
        return sprite;
    }
    SpriteAtlas* NewAtlas(const char* tag, uint64_t key)
    {
        // The atlas is created but not registered. Its one entry has a rectangle starting at x =
        // 64, which the waiting sprites are not given, so finding it in a sprite's drawing data
        // shows that the data came from the atlas.
        SpriteAtlas* atlas = NewRegisteredObject<SpriteAtlas>();
        atlas->SetTag(tag);
        atlas->AddRenderData(key).textureRect = Rectf(64.0f, 0.0f, 90.0f, 40.0f);
        return atlas;
    }
    static QuarnEngine::U2D::SpriteAtlas* ManagedAtlas(SpriteAtlas* atlas)
    {
        // The cast is unchecked and relies on the wrapper being of the atlas's managed type. Tests
        // compare these pointers directly, so the manager has to hand listeners the same wrapper
        // object.
        return static_cast<QuarnEngine::U2D::SpriteAtlas*>(Scripting::ScriptingWrapperFor(atlas));
    }

    std::vector<AtlasRequestedHandler*> m_Requested;
    std::vector<AtlasRegisteredHandler*> m_Registered;
};

void ExpectVector4Near(const Vector4f& actual, const Vector4f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kUVTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kUVTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kUVTolerance) << what;
    EXPECT_NEAR(actual.w, expected.w, kUVTolerance) << what;
}

TEST_F(SpriteAtlasTest, CoordinatesPaddingAndBoundsFollowTheTrimmedRectangle)
{
    Sprite* sprite = NewTrimmedSprite(NewTexture(256, 128));
    // The order is left, bottom, right, top. The far corner is 12 + 90 = 102 and 8 + 40 = 48
    // texels, each divided by the texture size.
    ExpectVector4Near(sprite->GetOuterUVs(), Vector4f(12.0f / 256, 8.0f / 128, 102.0f / 256, 48.0f / 128), "outer");
    // (T.x + left - O.x, T.y + bottom - O.y, T.x + R.w - right - O.x, T.y + R.h - top - O.y) over the texture.
    ExpectVector4Near(sprite->GetInnerUVs(), Vector4f(12.0f / 256, 8.0f / 128, 100.0f / 256, 42.0f / 128), "inner");
    // Left and bottom padding are the trim offset itself; the rest is what remains of the full
    // size: 100 - 90 - 4 = 6 on the right and 50 - 40 - 6 = 4 at the top.
    EXPECT_EQ(sprite->GetPadding(), Vector4f(4.0f, 6.0f, 6.0f, 4.0f));

    // The multiplier scales the texel corners before the division by the texture size, so 12
    // becomes 24 and 102 becomes 204.
    sprite->GetRenderData().downscaleMultiplier = 2.0f;
    ExpectVector4Near(sprite->GetOuterUVs(), Vector4f(24.0f / 256, 16.0f / 128, 204.0f / 256, 96.0f / 128), "downscaled");

    sprite->SetPivot(Vector2f(0.5f, 0.5f));
    EXPECT_EQ(sprite->GetPivotInPixels(), Vector2f(50.0f, 25.0f));
    sprite->SetPixelsToUnits(10.0f);
    // The offset adds to the pivot: (50, 25) + (20, -10) = (70, 15) pixels. At 10 pixels per unit
    // the minimum is (-7, -1.5) and the maximum (100 - 70, 50 - 15) / 10 = (3, 3.5). The full 100
    // x 50 rectangle counts here, not the trimmed one.
    sprite->SetOffset(Vector2f(20.0f, -10.0f));
    const AABB bounds = sprite->GetBounds();
    EXPECT_EQ(bounds.GetMin(), Vector3f(-7.0f, -1.5f, -0.1f));
    EXPECT_EQ(bounds.GetMax(), Vector3f(3.0f, 3.5f, 0.1f));
}

TEST_F(SpriteAtlasTest, WithoutATextureBothCoordinateSetsCoverTheWholeTexture)
{
    // With no texture there is no size to divide by, so border and trimming are ignored and both
    // sets fall back to the unit square.
    Sprite* sprite = NewTrimmedSprite(nullptr);
    const Vector4f whole(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(sprite->GetOuterUVs(), whole);
    EXPECT_EQ(sprite->GetInnerUVs(), whole);
    Texture2D* texture = NewTexture(64, 64);
    sprite->GetRenderData().texture = PPtr<Texture2D>(texture);
    DestroySingleObject(texture);
    EXPECT_EQ(sprite->GetOuterUVs(), whole) << "a reference that no longer resolves";
}

TEST_F(SpriteAtlasTest, CanBindToNeedsALiveSpriteWhoseKeyTheAtlasHolds)
{
    SpriteAtlas* atlas = NewAtlas("ui", 7);
    Sprite* packed = NewRegisteredObject<Sprite>();
    packed->SetAtlasPacking("ui", 7);
    Sprite* other = NewRegisteredObject<Sprite>();
    // Same tag as the atlas but key 8, which the atlas does not hold: a matching tag is not enough
    // to bind.
    other->SetAtlasPacking("ui", 8);
    QuarnEngine::U2D::SpriteAtlas* script = ManagedAtlas(atlas);
    // Fetched while the sprite is alive, because the last check needs a wrapper whose native
    // object has since been destroyed.
    auto* packedWrapper = static_cast<QuarnEngine::Sprite*>(Scripting::ScriptingWrapperFor(packed));
    EXPECT_TRUE(script->CanBindTo(packedWrapper));
    EXPECT_FALSE(script->CanBindTo(static_cast<QuarnEngine::Sprite*>(Scripting::ScriptingWrapperFor(other))));
    EXPECT_FALSE(script->CanBindTo(nullptr));
    DestroySingleObject(packed);
    EXPECT_FALSE(script->CanBindTo(packedWrapper)) << "a destroyed sprite";
}

TEST_F(SpriteAtlasTest, WithoutAListenerEveryFrameWarnsOnceAndKeepsTheQueue)
{
    NewWaitingSprite("ui", 1);
    NewWaitingSprite("ui", 2);
    NewWaitingSprite("props", 3);
    ScopedLogCapture capture;
    // The second frame shows that the first one left the tags queued. The capture is cleared each
    // time so that the count is per frame; the single warning names the first tag, and props gets
    // none of its own.
    for (int frame = 0; frame < 2; ++frame)
    {
        capture.Clear();
        SpriteAtlasManagerUpdate();
        ASSERT_EQ(capture.Count(), 1u) << frame;
        EXPECT_EQ(capture.Entry(0).message, "SpriteAtlasManager.atlasRequested wasn't listened to while ui requested.");
        EXPECT_EQ(capture.Entry(0).logType, LogType::Warning);
    }
    const dynamic_array<core::string>& queued = GetSpriteAtlasManager().GetQueuedTags();
    ASSERT_EQ(queued.size(), 2u) << "duplicates go, the tags stay";
    EXPECT_STREQ(queued[0].c_str(), "ui");
    EXPECT_STREQ(queued[1].c_str(), "props");
}

TEST_F(SpriteAtlasTest, AListenerThatRegistersBindsTheWaitingSpritesOnce)
{
    Sprite* first = NewWaitingSprite("ui", 7);
    Sprite* second = NewWaitingSprite("ui", 7);
    SpriteAtlas* atlas = NewAtlas("ui", 7);
    // One update runs the whole chain: the request reaches HandAtlas, its callback registers the
    // atlas, the registration listener is told, and both waiting sprites are bound.
    gAtlasToHand = ManagedAtlas(atlas);
    ListenForRequests("HandAtlas");
    ListenForRegistrations("Registered");

    ScopedLogCapture capture;
    SpriteAtlasManagerUpdate();
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(gRequestedTags, std::vector<std::string>{"ui"}) << "asked once for the duplicated tag";
    ASSERT_EQ(gRegisteredAtlases.size(), 1u);
    EXPECT_EQ(gRegisteredAtlases[0], gAtlasToHand);
    EXPECT_TRUE(GetSpriteAtlasManager().GetQueuedTags().empty());
    EXPECT_EQ(GetSpriteAtlasManager().FindWaitingSprites("ui"), nullptr);
    const dynamic_array<int32_t>* registered = GetSpriteAtlasManager().FindRegisteredAtlases("ui");
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->size(), 1u);
    for (Sprite* sprite : {first, second})
    {
        EXPECT_EQ(sprite->GetBoundAtlasInstanceID(), atlas->GetInstanceID());
        EXPECT_EQ(sprite->GetRenderDataForDrawing().textureRect, Rectf(64.0f, 0.0f, 90.0f, 40.0f)) << "drawn from the atlas";
    }
    SpriteAtlasManagerUpdate();
    EXPECT_EQ(gRequestedTags.size(), 1u) << "nothing left to ask";
}

TEST_F(SpriteAtlasTest, ListenerExceptionsAreLoggedWithTheirMessage)
{
    NewWaitingSprite("ui", 7);
    ListenForRequests("Fail");
    ScopedLogCapture capture;
    // The tag stays queued after the exception, and two messages are logged: the exception's own
    // text and the line naming the event.
    SpriteAtlasManagerUpdate();
    EXPECT_EQ(capture.CountContaining("no atlas here"), 1u);
    EXPECT_EQ(capture.CountContaining("Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback."), 1u);
    EXPECT_EQ(GetSpriteAtlasManager().GetQueuedTags().size(), 1u) << "asked again next frame";

    // A failing registration listener is reported; the registration stands.
    capture.Clear();
    ListenForRegistrations("FailRegistered");
    SpriteAtlas* atlas = NewAtlas("ui", 7);
    // Registers directly, without an update, so the failing request listener still attached plays
    // no part. The waiting list for the tag is gone afterwards although the registration listener
    // threw.
    EXPECT_TRUE(GetSpriteAtlasManager().Register(atlas->GetInstanceID()));
    EXPECT_EQ(capture.CountContaining("listener broke"), 1u);
    EXPECT_EQ(capture.CountContaining("Sprite Atlas : Exception triggering SpriteAtlasManager.onAtlasRegistered callback."), 1u);
    EXPECT_EQ(GetSpriteAtlasManager().FindWaitingSprites("ui"), nullptr);
    EXPECT_FALSE(GetSpriteAtlasManager().Register(0)) << "an atlas that does not resolve";
}
} // namespace SpriteAtlasManagerTests
