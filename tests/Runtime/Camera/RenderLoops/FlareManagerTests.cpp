// Flare records: freed records are reused, and each camera that shows
// flares keeps one brightness per record.
#include <gtest/gtest.h>
#include "Runtime/Camera/RenderLoops/FlareManager.h"

namespace FlareManagerTests
{
// Makes a pointer from a bare number, with no object behind it. This works only while the manager
// treats cameras and transforms as identities to store and compare; reading through one would
// touch an invalid address.
template <class T>
T* Fake(uintptr_t value)
{
    return reinterpret_cast<T*>(value);
}

TEST(FlareManagerTest, FreedRecordsAreReusedAndEveryCameraKeepsABrightnessPerRecord)
{
    FlareManager flares;
    const Camera& early = *Fake<Camera>(0x100);
    const Camera& late = *Fake<Camera>(0x200);
    // One camera joins before the records exist and one after, which covers both ways a brightness
    // list gets its length.
    flares.AddCamera(early);
    EXPECT_EQ(flares.AddFlare(), 0);
    EXPECT_EQ(flares.AddFlare(), 1);
    const Flare& fresh = flares.GetFlares()[1];
    // A new record starts with both layer masks full and a fade speed of 3; these hold until its
    // first UpdateFlare.
    EXPECT_EQ(fresh.fadeSpeed, 3.0f);
    EXPECT_EQ(fresh.layerMask, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.ignoreLayers, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.used, 1);
    EXPECT_EQ(flares.GetCameraBrightness(early)->size(), 2u) << "a new record reaches cameras already there";
    flares.AddCamera(late);
    EXPECT_EQ(*flares.GetCameraBrightness(late), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(flares.GetCameraBrightness(*Fake<Camera>(0x300)), nullptr) << "a camera without flares";

    // The values all differ, so two arguments stored in each other's fields would be caught.
    flares.UpdateFlare(1, 55, Fake<Transform>(0x40), true, ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f), 1u << 3, 6u, 0.7f, 2.0f);
    flares.UpdateFlare(5, 55, nullptr, false, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 0, 0, 0.0f, 0.0f); // unknown: ignored
    const Flare& updated = flares.GetFlares()[1];
    EXPECT_EQ(updated.flareAsset, 55);
    EXPECT_EQ(updated.transform, Fake<Transform>(0x40));
    EXPECT_EQ(updated.directional, 1);
    EXPECT_EQ(updated.layerMask, 8u);
    EXPECT_EQ(updated.ignoreLayers, 6u);
    EXPECT_EQ(updated.brightness, 0.7f);
    EXPECT_EQ(updated.fadeSpeed, 2.0f);

    flares.DeleteFlare(0);
    flares.DeleteFlare(-1);
    // A freed record stays in its place, marked unused and without its transform, so the indices
    // of the other flares remain valid.
    EXPECT_EQ(flares.GetFlares()[0].used, 0);
    EXPECT_EQ(flares.GetFlares()[0].transform, nullptr);
    EXPECT_EQ(flares.AddFlare(), 0) << "the freed record comes back";
    EXPECT_EQ(flares.GetFlares().size(), 2u);
    // With no freed record left the list grows, which is why the camera added again below has
    // three values.
    EXPECT_EQ(flares.AddFlare(), 2);

    flares.AddCamera(late); // an existing entry starts over
    EXPECT_EQ(flares.GetCameraBrightness(late)->size(), 3u);
    flares.RemoveCamera(late);
    EXPECT_EQ(flares.GetCameraBrightness(late), nullptr);
    EXPECT_NE(flares.GetCameraBrightness(early), nullptr);
}
} // namespace FlareManagerTests
