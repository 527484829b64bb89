// A light's shared record on its own: defaults, the consistency check and
// derived values through the record's members, copies with their own events
// and extra data, and the last release on another thread.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "tests/Runtime/Camera/LightTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace SharedLightDataTests
{
// Checks a light's record by writing its fields directly, calling one of its update or check
// methods and reading back what changed. Records mostly come from NewRecord, whose handle owns the
// one reference a record starts with, so any further Retain in a test has to be matched by hand.
// The fixture adds textures for the cookie cases. The last two tests work without a handle,
// because there the order in which the references are dropped is the thing being tested.
constexpr char kSquareCookieMessage[] = "Spotlight cookies must be square (width and height must be equal)";

// The handle gives back a reference instead of deleting, so it frees the record only when no other
// reference is left.
struct RecordReleaser
{
    void operator()(SharedLightData* record) const { record->Release(); }
};
using RecordHandle = std::unique_ptr<SharedLightData, RecordReleaser>;

// The handle takes over the starting reference without a Retain; a Retain here would leave the
// count at 1 after the handle had gone.
RecordHandle NewRecord()
{
    return RecordHandle(NewThreadShared<SharedLightData>(kMemRenderer, __FILE__, __LINE__));
}

class SharedLightDataTest : public LightWorldTest
{
protected:
    // InitializeStorage is checked with EXPECT, so a failure is reported but the texture is still
    // returned to the caller.
    Texture2D* MakeTexture(int32_t width, int32_t height)
    {
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        texture->Reset();
        EXPECT_TRUE(texture->InitializeStorage(width, height, kTexFormatRGBA32, 0, 1, 1));
        return texture;
    }
};

TEST_F(SharedLightDataTest, ANewRecordHoldsTheDefaultsAndTheSpotTermsOfThirtyDegrees)
{
    RecordHandle record = NewRecord();
    EXPECT_EQ(record->GetRefCount(), 1);
    EXPECT_EQ(record->type, kLightPoint);
    EXPECT_EQ(record->spotAngle, 30.0f);
    EXPECT_NEAR(record->innerSpotAngle, GetDefaultInnerSpotAngle(30.0f), 1e-5f);
    // The inner cone is 2 atan(0.71875 tan(half angle)). For 30 degrees tan 15 is 0.26795, times
    // 0.71875 gives 0.19259, and twice its arc tangent is about 21.8 degrees.
    EXPECT_NEAR(GetDefaultInnerSpotAngle(30.0f), 2.0f * std::atan(0.71875f * std::tan(15.0f * 3.14159265f / 180.0f)) * 180.0f / 3.14159265f, 1e-4f);
    EXPECT_EQ(record->bakingOutput.probeOcclusionLightIndex, -1);
    EXPECT_EQ(record->bakingOutput.lightmapBakeType, kLightBakeRealtimeOnly);
    EXPECT_EQ(record->bakingOutput.mixedLightingMode, 2);
    EXPECT_FALSE(record->bakingOutput.isBaked);
    // The comparison is by bytes, so even a negative zero in either matrix would fail it.
    EXPECT_EQ(std::memcmp(&record->localToWorld, &Matrix4x4f::identity, sizeof(Matrix4x4f)), 0);
    EXPECT_EQ(std::memcmp(&record->worldToLocal, &Matrix4x4f::identity, sizeof(Matrix4x4f)), 0);
    EXPECT_EQ(record->finalColor, ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(record->GetLightEvents().GetEventCount(), kLightEventCount);
    EXPECT_EQ(record->GetExtraData(), nullptr);
    record->Precalc();
    // Both terms use half the spot angle: for 30 degrees, 1 / tan 15 is 3.7320508 and 1 / cos 15
    // is 1.0352762.
    EXPECT_NEAR(record->cotanHalfSpotAngle, 3.7320508f, 1e-6f);
    EXPECT_NEAR(record->invCosHalfSpotAngle, 1.0352762f, 1e-6f);
}

TEST_F(SharedLightDataTest, TheConsistencyCheckClampsAnglesAndTheNearPlaneByRange)
{
    // The spot angle is held within 1 to 179 degrees and the inner angle is cut to the spot angle.
    // The near plane rows fit a floor of the smaller of 0.1 and a hundredth of the range: range 50
    // gives 0.1, range 5 gives 0.05. The range itself is the ceiling, so 12 becomes 10.
    const struct
    {
        const char* what;
        float spot, inner, range, nearPlane;
        float expectedSpot, expectedInner, expectedNear;
    } cases[] = {
        {"spot 0.5", 0.5f, 0.0f, 10.0f, 0.2f, 1.0f, 0.0f, 0.2f},
        {"spot 180", 180.0f, 10.0f, 10.0f, 0.2f, 179.0f, 10.0f, 0.2f},
        {"inner above spot", 30.0f, 45.0f, 10.0f, 0.2f, 30.0f, 30.0f, 0.2f},
        {"near 0.01, range 50", 30.0f, 20.0f, 50.0f, 0.01f, 30.0f, 20.0f, 0.1f},
        {"near 0.01, range 5", 30.0f, 20.0f, 5.0f, 0.01f, 30.0f, 20.0f, 0.05f},
        {"near 12", 30.0f, 20.0f, 10.0f, 12.0f, 30.0f, 20.0f, 10.0f},
    };
    for (const auto& c : cases)
    {
        RecordHandle record = NewRecord();
        record->type = kLightSpot;
        record->spotAngle = c.spot;
        record->innerSpotAngle = c.inner;
        record->range = c.range;
        record->shadows.nearPlane = c.nearPlane;
        record->CheckConsistency();
        EXPECT_EQ(record->spotAngle, c.expectedSpot) << c.what;
        EXPECT_EQ(record->innerSpotAngle, c.expectedInner) << c.what;
        // The raised near plane may come out of a multiplication, so it is compared within a few
        // float steps, while the angles must match exactly.
        EXPECT_FLOAT_EQ(record->shadows.nearPlane, c.expectedNear) << c.what;
    }
}

TEST_F(SharedLightDataTest, AWideSpotCookieIsReportedOncePerCheckAndAFlatPointCookieSilently)
{
    Texture2D* wide = MakeTexture(256, 128);
    Texture2D* square = MakeTexture(64, 64);
    // A spot light loses the 256 x 128 cookie with a message, a point light loses a flat texture
    // without one, and a spot light keeps the 64 x 64 one.
    const struct
    {
        int32_t type;
        Texture2D* cookie;
        bool kept;
        size_t messages;
    } cases[] = {{kLightSpot, wide, false, 1}, {kLightPoint, square, false, 0}, {kLightSpot, square, true, 0}};
    for (const auto& c : cases)
    {
        RecordHandle record = NewRecord();
        record->type = c.type;
        // The record names its cookie by instance ID, with 0 for none; the texture itself is
        // looked up when the binding is updated.
        record->cookie = c.cookie->GetInstanceID();
        ScopedLogCapture capture;
        record->CheckConsistency();
        // The first check has already cleared a rejected cookie, so the second finds none and adds
        // no message. That is why the wide case expects 1 and not 2.
        record->CheckConsistency();
        EXPECT_EQ(record->cookie != 0, c.kept) << c.type;
        EXPECT_EQ(capture.CountContaining(kSquareCookieMessage), c.messages) << c.type;
        // The binding is refreshed after the checks so that it follows their outcome: a cleared
        // cookie must leave texture ID 0 and dimension 0.
        record->UpdateCookieBinding();
        EXPECT_EQ(record->hasCookie, c.kept);
        EXPECT_EQ(record->cookieTexture.textureID, c.kept ? c.cookie->GetTextureID() : 0u);
        EXPECT_EQ(record->cookieTexture.dimension, c.kept ? int32_t(kTexDim2D) : 0);
    }
}

TEST_F(SharedLightDataTest, FinalColourAndAreaRangeFollowTheSettings)
{
    RecordHandle record = NewRecord();
    record->color = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    record->intensity = 2.0f;
    // With true the colour is made linear first and then scaled: 0.5 becomes 0.21404, times 2 is
    // 0.42808. Alpha is scaled but not converted, giving 2.
    record->UpdateFinalColor(true);
    EXPECT_NEAR(record->finalColor.r, 0.42808f, 1e-5f);
    EXPECT_NEAR(record->finalColor.g, 0.42808f, 1e-5f);
    EXPECT_NEAR(record->finalColor.b, 0.42808f, 1e-5f);
    EXPECT_FLOAT_EQ(record->finalColor.a, 2.0f);
    // With false the intensity is applied before the conversion: 0.5 times 2 is 1, which stays 1
    // in linear space.
    record->UpdateFinalColor(false);
    EXPECT_FLOAT_EQ(record->finalColor.r, 1.0f) << "intensity inside the conversion";

    // The rectangle adds half its diagonal to the range: 3 x 4 has diagonal 5, so 5 + 2.5 = 7.5.
    // The disc adds half of x only, 5 + 1 = 6, and its y of 9 plays no part. A point light's value
    // is left as it was.
    const struct
    {
        int32_t type;
        Vector2f area;
        float expected;
    } areas[] = {{kLightRectangle, Vector2f(3, 4), 7.5f}, {kLightDisc, Vector2f(2, 9), 6.0f}, {kLightPoint, Vector2f(3, 4), 1.25f}};
    for (const auto& c : areas)
    {
        record->type = c.type;
        record->range = 5.0f;
        record->areaSize = c.area;
        // One record serves all the rows, so each row sets this again; the point row then shows
        // that the value was not written.
        record->areaRange = 1.25f;
        record->UpdateAreaBoundingRange();
        EXPECT_FLOAT_EQ(record->areaRange, c.expected) << c.type;
    }
}

TEST_F(SharedLightDataTest, ResetRestoresTheDefaultsAndFreesTheExtraData)
{
    RecordHandle record = NewRecord();
    unsigned char extra[SharedLightData::kExtraDataSize] = {7};
    record->instanceID = 42;
    record->intensity = 5.0f;
    record->type = kLightDisc;
    record->SetExtraData(extra);
    record->Reset();
    EXPECT_EQ(record->intensity, 1.0f);
    EXPECT_EQ(record->type, kLightPoint);
    EXPECT_EQ(record->instanceID, 42) << "the owner stays";
    EXPECT_EQ(record->GetExtraData(), nullptr);
}

TEST_F(SharedLightDataTest, ACopyHasOneReferenceAndItsOwnEventsAndExtraData)
{
    RecordHandle source = NewRecord();
    // Two more references bring the source to 3, so a count of 1 on the copy shows that the count
    // is not copied with the fields.
    source->Retain();
    source->Retain();
    unsigned char extra[SharedLightData::kExtraDataSize];
    for (size_t i = 0; i < sizeof(extra); ++i)
        extra[i] = static_cast<unsigned char>(i);
    source->SetExtraData(extra);
    source->intensity = 3.0f;
    RecordHandle copy(NewThreadShared<SharedLightData>(kMemRenderer, __FILE__, __LINE__, *source));
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(copy->intensity, 3.0f);
    EXPECT_NE(&copy->GetLightEvents(), &source->GetLightEvents());
    EXPECT_EQ(copy->GetLightEvents().GetEventCount(), kLightEventCount);
    ASSERT_NE(copy->GetExtraData(), nullptr);
    EXPECT_NE(copy->GetExtraData(), source->GetExtraData());
    EXPECT_EQ(std::memcmp(copy->GetExtraData(), extra, sizeof(extra)), 0);
    // Dropping the source's block must not touch the copy's, which a shared pointer would fail.
    source->SetExtraData(nullptr);
    EXPECT_EQ(std::memcmp(copy->GetExtraData(), extra, sizeof(extra)), 0) << "the copy keeps its block";
    // These match the two Retain calls above; the source's handle drops the last reference.
    source->Release();
    source->Release();
}

TEST_F(SharedLightDataTest, TheLastReleaseOnAWorkerFreesTheRecordThere)
{
    // A raw pointer is used because a handle would release the record once more after the worker
    // had freed it.
    SharedLightData* record = NewThreadShared<SharedLightData>(kMemRenderer, __FILE__, __LINE__);
    unsigned char extra[SharedLightData::kExtraDataSize] = {1, 2, 3};
    record->SetExtraData(extra);
    record->Retain();
    std::thread worker([record] {
        // The record starts this test with two references. The worker waits until the main thread
        // has dropped one, so its own Release is sure to be the last. Without the wait the main
        // thread might free the record instead.
        while (record->GetRefCount() != 1)
            std::this_thread::yield();
        record->Release();
    });
    record->Release();
    worker.join();
}

TEST_F(SharedLightDataTest, ALightDestroyedWhileAJobHoldsItsRecordLeavesTheRecordWhole)
{
    Light* light = NewRegisteredObject<Light>();
    // GetSharedData gives a const record, while setting extra data and retaining need a mutable
    // one. The reference stays valid past the light's end only because of the Retain below.
    SharedLightData& held = const_cast<SharedLightData&>(light->GetSharedData());
    unsigned char extra[SharedLightData::kExtraDataSize] = {9};
    held.SetExtraData(extra);
    held.Retain();
    DestroySingleObject(light);
    // The light's own reference went with it, leaving just the one taken here.
    EXPECT_EQ(held.GetRefCount(), 1);
    EXPECT_EQ(held.GetLightEvents().GetEventCount(), kLightEventCount);
    ASSERT_NE(held.GetExtraData(), nullptr);
    EXPECT_EQ(static_cast<const unsigned char*>(held.GetExtraData())[0], 9);
    // This is the last reference, so the record must not be used after this line.
    held.Release();
}
} // namespace SharedLightDataTests
