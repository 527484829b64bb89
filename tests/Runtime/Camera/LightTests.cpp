// Lights: clamped intensity and range, the area range, copy-on-write shared
// data, the light manager's change notices and the consistency rules.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Light.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace LightTests
{
// The listener is a plain function without a context argument, so it records into this
// namespace-level list. The pointers are not owned, and SetUp empties the list because it outlives
// a test.
std::vector<Light*> gChangedLights;
void RecordChangedLight(Light& light)
{
    gChangedLights.push_back(&light);
}

class LightTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        gChangedLights.clear();
        AddLightChangedListener(&RecordChangedLight);
    }
    // The listener is removed before the base teardown, so notices raised while objects go away
    // are not recorded and the next SetUp does not add it a second time.
    void TearDown() override
    {
        RemoveLightChangedListener(&RecordChangedLight);
        ObjectModelTest::TearDown();
    }
};

// Negative values and NaN are both stored as 0. Five rows with two setters give ten notices, so a
// set that leaves the value as it was, such as -1 after -2, still notifies.
TEST_F(LightTest, NegativeIntensityAndRangeBecomeZero)
{
    Light* light = NewRegisteredObject<Light>();
    const struct
    {
        float set, intensity, range;
    } cases[] = {{-2.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {3.5f, 3.5f, 3.5f}, {NAN, 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        light->SetIntensity(c.set);
        light->SetRange(c.set);
        if (std::isnan(c.intensity))
            EXPECT_TRUE(std::isnan(light->GetIntensity()));
        else
            EXPECT_EQ(light->GetIntensity(), c.intensity) << c.set;
        EXPECT_EQ(light->GetRange(), c.range) << c.set;
    }
    EXPECT_EQ(gChangedLights.size(), 10u);
    EXPECT_EQ(gChangedLights.front(), light);
}

// For area lights GetRange adds to the stored range: sqrt(2) * 0.5 for this rectangle and 0.5 for
// this disc. Passing a range that was read back to SetRange would therefore grow it, from 4 to
// about 4.71 for the rectangle.
TEST_F(LightTest, AreaLightsReadTheAreaRangeAndSetTheOtherOne)
{
    Light* light = NewRegisteredObject<Light>();
    const struct
    {
        int32_t type;
        float areaRange;
    } cases[] = {{kLightRectangle, 4.0f + std::sqrt(2.0f) * 0.5f}, {kLightDisc, 4.5f}};
    for (const auto& c : cases)
    {
        light->SetLightType(c.type);
        light->SetRange(4.0f);
        EXPECT_FLOAT_EQ(light->GetRange(), c.areaRange) << c.type;
        EXPECT_EQ(light->GetSharedData().range, 4.0f);
    }
    light->SetLightType(kLightSpot);
    EXPECT_EQ(light->GetRange(), 4.0f);
}

// The first write gives the writer its own record. That leaves the original as the last user of
// the old one, so neither light counts as shared afterwards.
TEST_F(LightTest, SharedDataIsCopiedBeforeAChange)
{
    Light* original = NewRegisteredObject<Light>();
    Light* copy = NewRegisteredObject<Light>();
    copy->ShareDataWith(*original);
    EXPECT_TRUE(copy->IsDataShared());
    copy->SetIntensity(7.0f);
    EXPECT_FALSE(copy->IsDataShared());
    EXPECT_FALSE(original->IsDataShared());
    EXPECT_EQ(original->GetIntensity(), 1.0f);
    EXPECT_EQ(copy->GetIntensity(), 7.0f);
}

// The check may write to the record, so it unshares even when, as here, the spot angle is already
// fine and stays at 30.
TEST_F(LightTest, ConsistencyHoldsTheSpotAngleAndTheCookieSize)
{
    Light* light = NewRegisteredObject<Light>();
    Light* twin = NewRegisteredObject<Light>();
    twin->ShareDataWith(*light);
    light->CheckConsistency();
    EXPECT_FALSE(twin->IsDataShared()) << "the check unshares first";
    EXPECT_EQ(light->GetSpotAngle(), 30.0f);
}
TEST_F(LightTest, CookieSizeIsCheckedAfterStoringAndNotifiesOncePerCall)
{
    Light* light = NewRegisteredObject<Light>();
    Light* twin = NewRegisteredObject<Light>();
    twin->ShareDataWith(*light);
    const struct
    {
        float set, kept;
    } cases[] = {{-2.0f, 0.0f}, {10.0f, 10.0f}, {0.5f, 0.5f}};
    // Counts one notice per call, including the first, where the shared record is also copied.
    size_t notices = 0;
    for (const auto& c : cases)
    {
        light->SetCookieSize(c.set);
        EXPECT_EQ(light->GetCookieSize(), c.kept) << c.set;
        EXPECT_EQ(gChangedLights.size(), ++notices) << c.set;
    }
    // NaN passes through the cookie size check unchanged, unlike intensity and range, which turn
    // it into 0.
    light->SetCookieSize(NAN);
    EXPECT_TRUE(std::isnan(light->GetCookieSize()));
    EXPECT_EQ(twin->GetCookieSize(), 10.0f) << "the sharing light keeps its own size";
    EXPECT_EQ(gChangedLights.back(), light);
}
} // namespace LightTests
