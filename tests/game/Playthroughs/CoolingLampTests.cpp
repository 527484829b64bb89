// The plant's cooling lamp in the player's pictures: at the point where the
// camera sees the lamp's centre, its colour follows the cooling state.
#include <cmath>
#include "tests/game/Playthroughs/PlaythroughSupport.h"
#include "tests/Support/PNGReader.h"
#include "tests/game/Playthroughs/SceneContentSupport.h"

namespace
{
using namespace SceneContent;

// The screen pixel (from the top left) of the cooling lamp's centre, seen by
// the scene's camera: an unrotated camera with its field of view, both at
// the top of the scene's hierarchy.
bool CoolingLampPixel(const std::string& source, int& x, int& y, std::string& error)
{
    JsonValue scene;
    if (!ReadSceneSource(source, "Plant.json", scene, error))
        return false;
    const JsonValue* lamp = ComponentOf(scene, "CoolingLamp", "Transform");
    const JsonValue* cameraTransform = ComponentOf(scene, "Main Camera", "Transform");
    const JsonValue* camera = ComponentOf(scene, "Main Camera", "Camera");
    // The two positions go into the projection as they stand, with no parent's transform applied
    // and no camera rotation passed along. A lamp that has a parent or a camera that has a
    // rotation field is therefore refused, since the pixel worked out would be the wrong one.
    if (!lamp || !cameraTransform || !camera || Fields(lamp)->Find("m_Father") || Fields(cameraTransform)->Find("m_LocalRotation"))
    {
        error = "the plant scene has no top-level cooling lamp and unrotated camera";
        return false;
    }
    double screenX = 0.0, screenY = 0.0;
    const double fieldOfView = Number(Fields(camera), "m_FieldOfView", nullptr, 60.0);
    ProjectToScreen(LocalPosition(lamp), LocalPosition(cameraTransform), fieldOfView, screenX, screenY);
    // Floor rather than a bare cast, which rounds towards zero: -0.4 would become 0 and pass for
    // the first column, while floor gives -1, which the caller's range check rejects.
    x = static_cast<int>(std::floor(screenX));
    y = static_cast<int>(std::floor(screenY));
    return true;
}

TEST_F(PlaythroughTest, CoolingLampIsOrangeWhileCoolingWorksNearBlackAfterTheBreakdownAndBlueAfterUpgrade7)
{
    int x = 0, y = 0;
    std::string error;
    ASSERT_TRUE(CoolingLampPixel(m_Source, x, y, error)) << error;
    // Must hold before the casts to unsigned below, where -1 would turn into 4294967295.
    ASSERT_TRUE(x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) << x << ", " << y;

    struct Shot
    {
        int frame;
        int cooling;
        uint8_t color[3];
        int tolerance;
    };
    // Cooling is 0 in both later shots, so only the colour tells the upgraded lamp from the broken
    // one. The tolerance is per channel: 3 with 8 accepts 0 to 11, 121 with 2 accepts 119 to 123.
    const Shot shots[] = {{1000, 1, {255, 121, 0}, 2}, {1090, 0, {3, 3, 3}, 8}, {1110, 0, {0, 121, 255}, 2}};
    std::vector<std::string> arguments = {"--seed", "1", "--input", Script("level12-lamp.txt")};
    for (const Shot& shot : shots)
        arguments.insert(arguments.end(), {"--screenshot-at", std::to_string(shot.frame), m_Root + "/lamp" + std::to_string(shot.frame) + ".png"});
    const PlaythroughRun run = Play(arguments, FreshDataHome());
    ExpectCleanRun(run);
    ExpectEveryControlReached(run);
    const PlaythroughFrame* beforeUpgrade = run.At(1099);
    ASSERT_NE(beforeUpgrade, nullptr) << run.child.output;
    for (const Shot& shot : shots)
    {
        const PlaythroughFrame* observed = run.At(shot.frame);
        ASSERT_NE(observed, nullptr) << "frame " << shot.frame << "\n" << run.child.output;
        EXPECT_EQ(observed->cooling, shot.cooling) << "frame " << shot.frame;
        PNGPicture picture;
        ASSERT_TRUE(ReadPNGForTests(m_Root + "/lamp" + std::to_string(shot.frame) + ".png", picture, error)) << error;
        // The pixel was worked out for this screen size, so a picture of another size would be
        // read at the wrong place.
        ASSERT_EQ(picture.width, static_cast<uint32_t>(kScreenWidth));
        ASSERT_EQ(picture.height, static_cast<uint32_t>(kScreenHeight));
        const uint8_t* pixel = picture.Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], shot.color[c], shot.tolerance) << "frame " << shot.frame << ", channel " << c << " at " << x << ", " << y;
    }
    // Frame 1110 needs no null check here, as the loop has already asserted it. The comparison is
    // exact, so nothing but the purchase may change the money between frames 1099 and 1110.
    EXPECT_EQ(run.At(1110)->money, beforeUpgrade->money - 1500.0f) << "upgrade 7 was bought";
}
} // namespace
