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
#include "tests/Runtime/Serialize/TransferFunctions/ObjectRoundTrip.h"
#include "Runtime/2D/Common/SpriteUser.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/SpookyHashV2.h"
#include <cstring>
#include <utility>

namespace SpriteAtlasManagerTests
{
// Drives sprites, atlases and the atlas manager both directly and through managed events, whose
// listeners are static methods of a small class in an image of its own. A sprite that needs a
// missing atlas queues its tag and waits. SpriteAtlasManagerUpdate raises the request event for
// the queued tags, the listener answers through a callback, and registering the atlas binds the
// waiting sprites. Listeners leave their results in globals, so the fixture resets those and the
// manager before a test and detaches its handlers after it. The last tests cover the stored form
// and the key hash.
inline constexpr const char kSpriteListenerImage[] = "SpriteListenerTests.dll";

// Registers the internal calls for every test of this program.
void RegisterSpriteTestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
// The static entry gets the registration run at start-up, so no test or fixture has to call it.
StaticInitCleanupEntry gSpriteTestInternalCallsStaticInit(&RegisterSpriteTestInternalCalls, nullptr, 10);

// Tags in the order the listener was asked for them, which lets the tests check both order and
// repeats.
std::vector<std::string> gRequestedTags;
std::vector<QuarnEngine::U2D::SpriteAtlas*> gRegisteredAtlases;
// What HandAtlas passes to the callback. While it is null the listener still answers, just with no
// atlas.
QuarnEngine::U2D::SpriteAtlas* gAtlasToHand = nullptr;

struct AtlasListener : KavexObject
{
    // Answers before it returns, so an atlas handed over here is registered while the request
    // event is still running.
    static void HandAtlas(KavexString* tag, QuarnEngine::U2D::AtlasLoadedCallback* callback)
    {
        gRequestedTags.push_back(Scripting::ScriptingStringToCoreString(tag).c_str());
        // The array holds one entry per callback parameter, here the managed atlas reference
        // itself.
        void* arguments[] = {gAtlasToHand};
        CorlibDelegateInvoke(callback, arguments);
    }
    // Raises without using the callback, so the request stays unanswered.
    static void Fail(KavexString*, QuarnEngine::U2D::AtlasLoadedCallback*)
    {
        CorlibRaise("InvalidOperationException", "no atlas here");
    }
    static void Registered(QuarnEngine::U2D::SpriteAtlas* atlas) { gRegisteredAtlases.push_back(atlas); }
    static void FailRegistered(QuarnEngine::U2D::SpriteAtlas*) { CorlibRaise("InvalidOperationException", "listener broke"); }
};
} // namespace SpriteAtlasManagerTests

// Binds the C++ functions to the names by which ListenerMethod finds them. Image, namespace, class
// and method strings must match those lookups exactly.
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

// Texture coordinates are quotients of pixels and texture size, so they are compared with a
// margin, while pixel values are compared exactly.
constexpr float kUVTolerance = 1e-6f;

class SpriteAtlasTest : public GraphicsScriptTest
{
protected:
    void SetUp() override
    {
        GraphicsScriptTest::SetUp();
        // The listener image must be started along with the engine images, because ListenerMethod
        // looks the class up in it.
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kSpriteListenerImage, 0}});
        GetSpriteAtlasManager().Clear();
        gRequestedTags.clear();
        gRegisteredAtlases.clear();
        gAtlasToHand = nullptr;
    }
    void TearDown() override
    {
        // The events are static and outlast the fixture, so a handler left attached would also be
        // called in later tests.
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
        // The listener is a static method, so the delegate is created with a null target.
        auto* handler = static_cast<AtlasRequestedHandler*>(
            CorlibDelegateCreate(gKavexClassSlot<AtlasRequestedHandler>, nullptr, ListenerMethod(method)));
        SpriteAtlasManager::add_atlasRequested(handler);
        // Kept because TearDown needs the same delegate object to detach it again.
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
        // EXPECT is used since a gtest ASSERT returns without a value and cannot stand in a method
        // that returns a pointer.
        EXPECT_TRUE(texture->InitializeStorage(width, height, 4, 0, 1, 1));
        return texture;
    }
    // A 100 x 50 sprite drawn from (12, 8, 90, 40) of a 256 x 128 texture,
    // trimmed by (4, 6) on the lower sides, with border (4, 6, 8, 10).
    Sprite* NewTrimmedSprite(Texture2D* texture)
    {
        // The rectangle's own origin (10, 20) enters none of the expected values; its size 100 x
        // 50, the trim and the border do.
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
        // Tag and key are set first, because the late binding request files the sprite under its
        // tag.
        sprite->SetAtlasPacking(tag, key);
        GetSpriteAtlasManager().RequestLateBinding(*sprite);
        return sprite;
    }
    SpriteAtlas* NewAtlas(const char* tag, uint64_t key)
    {
        SpriteAtlas* atlas = NewRegisteredObject<SpriteAtlas>();
        atlas->SetTag(tag);
        // The number stands for a full key with that local ID and a default GUID. The rectangle
        // differs from that of NewTrimmedSprite, so a test can tell that a sprite draws from the
        // atlas. The atlas is not registered here; tests do that or leave it to the listener.
        atlas->AddRenderData(key).textureRect = Rectf(64.0f, 0.0f, 90.0f, 40.0f);
        return atlas;
    }
    static QuarnEngine::U2D::SpriteAtlas* ManagedAtlas(SpriteAtlas* atlas)
    {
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
    // The far corner is origin plus size: 12 + 90 = 102 and 8 + 40 = 48. The inner set's far
    // corner also takes off border and trim: 12 + 100 - 8 - 4 = 100 and 8 + 50 - 10 - 6 = 42. Its
    // near corner equals the outer one because the left and bottom borders equal the trim.
    ExpectVector4Near(sprite->GetOuterUVs(), Vector4f(12.0f / 256, 8.0f / 128, 102.0f / 256, 48.0f / 128), "outer");
    // (T.x + left - O.x, T.y + bottom - O.y, T.x + R.w - right - O.x, T.y + R.h - top - O.y) over the texture.
    ExpectVector4Near(sprite->GetInnerUVs(), Vector4f(12.0f / 256, 8.0f / 128, 100.0f / 256, 42.0f / 128), "inner");
    // Left and bottom are the trim itself; right is 100 - 4 - 90 = 6 and top is 50 - 6 - 40 = 4.
    EXPECT_EQ(sprite->GetPadding(), Vector4f(4.0f, 6.0f, 6.0f, 4.0f));

    // The multiplier scales the pixel rectangle before the division, so 12 becomes 24 and 102
    // becomes 204, over an unchanged texture size.
    sprite->GetRenderData().downscaleMultiplier = 2.0f;
    ExpectVector4Near(sprite->GetOuterUVs(), Vector4f(24.0f / 256, 16.0f / 128, 204.0f / 256, 96.0f / 128), "downscaled");

    sprite->SetPivot(Vector2f(0.5f, 0.5f));
    EXPECT_EQ(sprite->GetPivotInPixels(), Vector2f(50.0f, 25.0f));
    sprite->SetPixelsToUnits(10.0f);
    sprite->SetOffset(Vector2f(20.0f, -10.0f));
    // Pivot (50, 25) and offset (20, -10) are in pixels, at 10 pixels per unit. In x that gives (0
    // - 50 - 20) / 10 = -7 to (100 - 50 - 20) / 10 = 3, in y (0 - 25 + 10) / 10 = -1.5 to (50 - 25
    // + 10) / 10 = 3.5. The depth is a fixed 0.1 to either side.
    const AABB bounds = sprite->GetBounds();
    EXPECT_EQ(bounds.GetMin(), Vector3f(-7.0f, -1.5f, -0.1f));
    EXPECT_EQ(bounds.GetMax(), Vector3f(3.0f, 3.5f, 0.1f));
}

TEST_F(SpriteAtlasTest, WithoutATextureBothCoordinateSetsCoverTheWholeTexture)
{
    Sprite* sprite = NewTrimmedSprite(nullptr);
    const Vector4f whole(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(sprite->GetOuterUVs(), whole);
    EXPECT_EQ(sprite->GetInnerUVs(), whole);
    Texture2D* texture = NewTexture(64, 64);
    sprite->GetRenderData().texture = PPtr<Texture2D>(texture);
    // The sprite still stores the reference, but it now resolves to no texture and must act like
    // the null one above.
    DestroySingleObject(texture);
    EXPECT_EQ(sprite->GetOuterUVs(), whole) << "a reference that no longer resolves";
}

TEST_F(SpriteAtlasTest, CanBindToNeedsALiveSpriteWhoseKeyTheAtlasHolds)
{
    SpriteAtlas* atlas = NewAtlas("ui", 7);
    Sprite* packed = NewRegisteredObject<Sprite>();
    packed->SetAtlasPacking("ui", 7);
    Sprite* other = NewRegisteredObject<Sprite>();
    // Same tag but key 8, which the atlas lacks: a matching tag alone is not enough to bind.
    other->SetAtlasPacking("ui", 8);
    QuarnEngine::U2D::SpriteAtlas* script = ManagedAtlas(atlas);
    auto* packedWrapper = static_cast<QuarnEngine::Sprite*>(Scripting::ScriptingWrapperFor(packed));
    EXPECT_TRUE(script->CanBindTo(packedWrapper));
    EXPECT_FALSE(script->CanBindTo(static_cast<QuarnEngine::Sprite*>(Scripting::ScriptingWrapperFor(other))));
    EXPECT_FALSE(script->CanBindTo(nullptr));
    // The managed wrapper stays reachable after its native sprite is gone, so the call has to cope
    // with a wrapper that has nothing behind it.
    DestroySingleObject(packed);
    EXPECT_FALSE(script->CanBindTo(packedWrapper)) << "a destroyed sprite";
}

TEST_F(SpriteAtlasTest, WithoutAListenerTheTagsStayQueuedUntilTheNextRequest)
{
    // Two sprites share a tag, so it is queued twice and has to be merged into one before asking.
    NewWaitingSprite("ui", 1);
    NewWaitingSprite("ui", 2);
    NewWaitingSprite("props", 3);
    ScopedLogCapture capture;
    // One warning covers two distinct tags, because the update gives up at the first tag nobody
    // listens for.
    SpriteAtlasManagerUpdate();
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "SpriteAtlasManager.atlasRequested wasn't listened to while props requested.")
        << "asked in byte order, stopping at the first unheard tag";
    EXPECT_EQ(capture.Entry(0).logType, LogType::Warning);
    const dynamic_array<core::string>& queued = GetSpriteAtlasManager().GetQueuedTags();
    ASSERT_EQ(queued.size(), 2u) << "duplicates go, the tags stay";
    EXPECT_STREQ(queued[0].c_str(), "props");
    EXPECT_STREQ(queued[1].c_str(), "ui");

    capture.Clear();
    // Tags alone in the queue do not cause another round; that takes a new request, so the warning
    // does not come back each frame.
    SpriteAtlasManagerUpdate();
    EXPECT_EQ(capture.Count(), 0u) << "nothing new was requested";

    // A new request asks for every kept tag again.
    ListenForRequests("HandAtlas");
    // No atlas has been set to hand over, so the listener answers null, and that is still enough
    // to take the tags off the queue.
    NewWaitingSprite("tiles", 4);
    SpriteAtlasManagerUpdate();
    EXPECT_EQ(gRequestedTags, (std::vector<std::string>{"props", "tiles", "ui"}));
    EXPECT_TRUE(GetSpriteAtlasManager().GetQueuedTags().empty());
}

TEST_F(SpriteAtlasTest, AListenerThatRegistersBindsTheWaitingSpritesOnce)
{
    Sprite* first = NewWaitingSprite("ui", 7);
    Sprite* second = NewWaitingSprite("ui", 7);
    SpriteAtlas* atlas = NewAtlas("ui", 7);
    // Must be set before the update, because the listener reads it at the moment it is asked.
    gAtlasToHand = ManagedAtlas(atlas);
    ListenForRequests("HandAtlas");
    ListenForRegistrations("Registered");

    ScopedLogCapture capture;
    // One call runs the whole chain: request event, callback, registration, binding of both
    // sprites and the registration event.
    SpriteAtlasManagerUpdate();
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(gRequestedTags, std::vector<std::string>{"ui"}) << "asked once for the duplicated tag";
    ASSERT_EQ(gRegisteredAtlases.size(), 1u);
    EXPECT_EQ(gRegisteredAtlases[0], gAtlasToHand);
    EXPECT_TRUE(GetSpriteAtlasManager().GetQueuedTags().empty());
    // A bound tag loses its waiting list altogether, so the lookup gives null and not an empty
    // list.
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
    SpriteAtlasManagerUpdate();
    // Both texts must turn up once: the message of the exception itself and the manager's own line
    // naming the event that failed.
    EXPECT_EQ(capture.CountContaining("no atlas here"), 1u);
    EXPECT_EQ(capture.CountContaining("Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback."), 1u);
    EXPECT_EQ(GetSpriteAtlasManager().GetQueuedTags().size(), 1u) << "asked again next frame";

    // A failing registration listener is reported; the registration stands.
    capture.Clear();
    ListenForRegistrations("FailRegistered");
    SpriteAtlas* atlas = NewAtlas("ui", 7);
    // Registration is called directly here and reports success even though its listener throws.
    // The sprite left waiting by the first half is taken off the waiting list as well.
    EXPECT_TRUE(GetSpriteAtlasManager().Register(atlas->GetInstanceID()));
    EXPECT_EQ(capture.CountContaining("listener broke"), 1u);
    EXPECT_EQ(capture.CountContaining("Sprite Atlas : Exception triggering SpriteAtlasManager.onAtlasRegistered callback."), 1u);
    EXPECT_EQ(GetSpriteAtlasManager().FindWaitingSprites("ui"), nullptr);
    EXPECT_FALSE(GetSpriteAtlasManager().Register(0)) << "an atlas that does not resolve";
}

// Counts the notices a sprite sends to its users: one when its data changes, one when it goes
// away.
struct RefreshCounter : SpriteUser
{
    int refreshed = 0;
    int forgotten = 0;
    void ForgetSprite() override { ++forgotten; }
    void RefreshSprite() override { ++refreshed; }
};

TEST_F(SpriteAtlasTest, SeveralAtlasesUnderTheTagsBindTheLowestInstanceIDWithAWarning)
{
    SpriteAtlas* first = NewAtlas("ui", 7);
    SpriteAtlas* second = NewAtlas("ui", 7);
    // Instance IDs need not rise in creation order, so the pair is sorted here and first holds the
    // lower ID from now on.
    if (second->GetInstanceID() < first->GetInstanceID())
        std::swap(first, second);
    // Registering the higher ID first and then repeating it tests the ordering and the removal of
    // duplicates together. The repeated call returns true as well.
    for (SpriteAtlas* atlas : {second, first, second})
        EXPECT_TRUE(GetSpriteAtlasManager().Register(atlas->GetInstanceID()));
    const dynamic_array<int32_t>* registered = GetSpriteAtlasManager().FindRegisteredAtlases("ui");
    ASSERT_NE(registered, nullptr);
    ASSERT_EQ(registered->size(), 2u) << "registering twice keeps one entry";
    EXPECT_EQ((*registered)[0], first->GetInstanceID()) << "ascending";

    Sprite* sprite = NewRegisteredObject<Sprite>();
    sprite->SetName("Hero");
    sprite->SetAtlasPacking("ui", 7);
    ScopedLogCapture capture;
    EXPECT_EQ(GetSpriteAtlasManager().FindAtlasForSprite(*sprite), first);
    ASSERT_EQ(capture.Count(), 1u);
    // The message writes each matching atlas's tag followed by a comma, hence the two equal tags
    // and the trailing comma.
    EXPECT_EQ(capture.Entry(0).message, "Sprite Hero matches more than one atlases (ui,ui,). Default to first atlas.");
    EXPECT_EQ(capture.Entry(0).logType, LogType::Warning);
}

TEST_F(SpriteAtlasTest, AnUnloadedAtlasIsSkippedAndPurgedOnTheNextUpdate)
{
    SpriteAtlas* gone = NewAtlas("ui", 7);
    SpriteAtlas* kept = NewAtlas("ui", 7);
    GetSpriteAtlasManager().Register(gone->GetInstanceID());
    GetSpriteAtlasManager().Register(kept->GetInstanceID());
    // The manager stores instance IDs, so the destroyed atlas's entry stays in the list but no
    // longer resolves.
    DestroySingleObject(gone);
    Sprite* sprite = NewRegisteredObject<Sprite>();
    sprite->SetAtlasPacking("ui", 7);
    ScopedLogCapture capture;
    EXPECT_EQ(GetSpriteAtlasManager().FindAtlasForSprite(*sprite), kept);
    // A single live match remains, so the warning about several atlases must not appear.
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(GetSpriteAtlasManager().FindRegisteredAtlases("ui")->size(), 2u) << "purged lazily";
    SpriteAtlasManagerUpdate();
    EXPECT_EQ(GetSpriteAtlasManager().FindRegisteredAtlases("ui")->size(), 1u);

    DestroySingleObject(kept);
    // A failed lookup has a side effect: it puts the sprite on the waiting list, so the tag can be
    // requested again.
    EXPECT_EQ(GetSpriteAtlasManager().FindAtlasForSprite(*sprite), nullptr);
    ASSERT_NE(GetSpriteAtlasManager().FindWaitingSprites("ui"), nullptr) << "the sprite waits for the tag again";
    capture.Clear();
    SpriteAtlasManagerUpdate();
    // Once the last ID under a tag is purged, the lookup gives null, not an empty list.
    EXPECT_EQ(GetSpriteAtlasManager().FindRegisteredAtlases("ui"), nullptr) << "an emptied tag goes";
}

TEST_F(SpriteAtlasTest, LoadingBindsToARegisteredAtlasAndCopiesItsEntry)
{
    Texture2D* page = NewTexture(512, 256);
    // This entry under the number 0 is a second one beside the full key below, so the sprite has
    // to be matched by its whole key.
    SpriteAtlas* atlas = NewAtlas("ui", 0);
    SpriteRenderDataKey key;
    key.guid = GUID(1, 2, 3, 4);
    // A negative local ID shows that the sign survives the lookup.
    key.localID = -9;
    SpriteAtlasData& entry = atlas->AddRenderData(key);
    entry.texture = PPtr<Texture2D>(page);
    entry.textureRect = Rectf(64.0f, 32.0f, 90.0f, 40.0f);
    entry.textureRectOffset = Vector2f(1.0f, 2.0f);
    entry.atlasRectOffset = Vector2f(64.0f, 32.0f);
    entry.uvTransform = Vector4f(100.0f, 114.0f, 100.0f, 52.0f);
    entry.downscaleMultiplier = 0.5f;
    // A further bit beside the packed flag shows that the whole settings word is copied.
    entry.settingsRaw = kSpritePackedBit | (1u << 12);
    // The atlas must be registered before the sprite loads, because loading looks for it among the
    // registered ones.
    GetSpriteAtlasManager().Register(atlas->GetInstanceID());

    Sprite* sprite = NewRegisteredObject<Sprite>();
    sprite->SetAtlasPacking("ui", 0);
    sprite->SetRenderDataKey(key);
    RefreshCounter user;
    sprite->AddUser(user);
    // The coordinates are generated ahead of loading, so the dirty flags checked further down come
    // from the binding.
    sprite->GetRenderData().GenerateUVs(true, nullptr, nullptr);
    sprite->AwakeFromLoad(0);
    EXPECT_EQ(sprite->GetBoundAtlasInstanceID(), atlas->GetInstanceID());
    EXPECT_EQ(user.refreshed, 1);
    const SpriteRenderData& data = sprite->GetRenderData();
    EXPECT_EQ(data.GetTexture(), page);
    EXPECT_EQ(data.textureRect, entry.textureRect);
    EXPECT_EQ(data.textureRectOffset, entry.textureRectOffset);
    EXPECT_EQ(data.atlasRectOffset, entry.atlasRectOffset);
    EXPECT_EQ(data.uvTransform, entry.uvTransform);
    EXPECT_EQ(data.downscaleMultiplier, 0.5f);
    EXPECT_EQ(data.settingsRaw, entry.settingsRaw);
    // The copied rectangle and transform make the earlier coordinates and buffers stale, so both
    // must be marked for rebuilding.
    EXPECT_TRUE(data.AreUVsDirty() && data.AreBuffersDirty());
    EXPECT_NE(sprite->GetSpriteID(), 0u);

    // Destroying the sprite tells its user and breaks the link, so neither is left pointing at the
    // other.
    DestroySingleObject(sprite);
    EXPECT_EQ(user.forgotten, 1);
    EXPECT_FALSE(user.IsLinkedToSprite());
}

TEST_F(SpriteAtlasTest, TheStoredFormReadsBackEveryEntry)
{
    SpriteAtlas* atlas = NewAtlas("props", 3);
    atlas->SetName("Props");
    Sprite* packed = NewRegisteredObject<Sprite>();
    atlas->AddPackedSprite(packed, "crate");
    SpriteRenderDataKey key;
    key.guid = GUID(9, 8, 7, 6);
    // Bit 40 does not fit in 32 bits, so a local ID cut short on the way would no longer find its
    // entry.
    key.localID = 1ll << 40;
    atlas->AddRenderData(key).settingsRaw = 0xfffff00fu;
    const std::vector<uint8_t> bytes = WriteObjectBytes(*atlas);

    TypeTree tree(kMemTypeTree);
    // The tree describes the stored layout. The tolerant reader takes it along with the bytes,
    // while the plain reader gets the bytes alone.
    BuildObjectTypeTree(*atlas, tree, sizeof(SpriteAtlas));
    // Both readers get the same bytes and must give the same result, each into a new atlas so that
    // nothing carries over from the first pass.
    for (bool tolerant : {false, true})
    {
        SpriteAtlas* copy = NewRegisteredObject<SpriteAtlas>();
        if (tolerant)
            ReadObjectTolerant(*copy, tree.Root(), bytes);
        else
            ASSERT_TRUE(ReadObjectBytes(*copy, bytes));
        EXPECT_STREQ(copy->GetName(), "Props") << tolerant;
        EXPECT_EQ(copy->GetTag(), atlas->GetTag()) << tolerant;
        // Two entries: the one NewAtlas added under 3 and the one with the full key.
        ASSERT_EQ(copy->GetRenderDataMap().size(), 2u) << tolerant;
        const SpriteAtlasData* read = copy->FindRenderData(key);
        ASSERT_NE(read, nullptr) << tolerant;
        EXPECT_EQ(read->settingsRaw, 0xfffff00fu) << tolerant;
        // Only the local ID is set, which is the full form of the number 3 given to NewAtlas.
        SpriteRenderDataKey three;
        three.localID = 3;
        ASSERT_NE(copy->FindRenderData(three), nullptr) << tolerant;
        EXPECT_EQ(copy->FindRenderData(three)->textureRect, Rectf(64.0f, 0.0f, 90.0f, 40.0f)) << tolerant;
        ASSERT_EQ(copy->GetPackedSprites().size(), 1u) << tolerant;
        // The packed sprite is stored as a reference, so the copy points at the same sprite object
        // and not at a duplicate.
        EXPECT_EQ(copy->GetPackedSprites()[0].GetInstanceID(), packed->GetInstanceID()) << tolerant;
        // Names and packed sprites are parallel lists: entry 0 of one belongs to entry 0 of the
        // other.
        EXPECT_STREQ(copy->GetPackedSpriteNames()[0].c_str(), "crate") << tolerant;
    }
}

TEST(SpriteRenderDataKeyTest, KeysHashTheirBytesWithSpookyHash)
{
    SpriteRenderDataKey key;
    key.guid = GUID(0x01020304u, 5, 6, 0xffffffffu);
    key.localID = -2;
    // The hash input is the 16 GUID bytes followed by the 8 bytes of the local ID, 24 in all, in
    // memory order. Changing the order or adding padding would change the hashes.
    uint8_t bytes[24];
    memcpy(bytes, key.guid.data, 16);
    memcpy(bytes + 16, &key.localID, 8);
    uint64_t first = 0, second = 0;
    SpookyHash::Hash128(bytes, sizeof(bytes), &first, &second);
    // The key's hash is the low 32 bits of the first of the two 64-bit results; the second is not
    // used.
    EXPECT_EQ(HashSpriteRenderDataKey(key), uint32_t(first));
    SpriteRenderDataKey other = key;
    // Only the last field differs, so equal hashes here would suggest that the local ID is left
    // out.
    other.localID = -3;
    EXPECT_NE(HashSpriteRenderDataKey(key), HashSpriteRenderDataKey(other));
}
} // namespace SpriteAtlasManagerTests
