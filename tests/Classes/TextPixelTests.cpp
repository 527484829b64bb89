// Real pixels of text: a scene the content builder makes (a camera with its
// GUI layer clearing to a solid colour, a white GUI text "Quarn" on the
// built-in font, anchored at its centre in the middle of the screen), with
// the game's own built-in font, text shader and glyph texture, played
// headless by the built quarn-player on Mesa's software rasteriser: white
// letters show inside the text's box and nothing but the clear colour
// outside it.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "tests/Classes/ContentScenePixelSupport.h"

namespace
{
constexpr int kTextPixelFontSize = 32;

const char* const kTextPixelManifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json"},
        {"name": "level0", "source": "level0.json"},
        {"name": "quarn default resources", "source": "defaultresources.json",
         "shaders": [{"id": 10101, "source": "shaders/GUI-TextShader.shader.json"}]}
    ]
})";

const char* const kTextPixelManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

const char* const kTextPixelPreload = R"([{"id": 1, "class": "PreloadData", "fields": {"m_Assets": []}}])";

// The middle of the screen, the block's centre on it (anchor 4).
const std::string kTextPixelLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}, {"component": {"ref": 4}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -5}}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100, "field of view": 60}},
    {"id": 4, "class": "GUILayer", "fields": {"m_GameObject": {"ref": 1}, "m_Enabled": 1}},
    {"id": 10, "class": "GameObject", "fields": {"m_Name": "Title", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 11}}, {"component": {"ref": 12}}]}},
    {"id": 11, "class": "Transform", "fields": {"m_GameObject": {"ref": 10}, "m_LocalPosition": {"x": 0.5, "y": 0.5, "z": 0}}},
    {"id": 12, "class": "GUIText", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1, "m_Text": "Quarn", "m_Anchor": 4,
        "m_Alignment": 1, "m_FontSize": )" + std::to_string(kTextPixelFontSize) +
                                    R"(, "m_Color": {"rgba": 4294967295}, "m_PixelCorrect": true}}
])";

using TextPixelTest = ContentScenePixelTest;

TEST_F(TextPixelTest, TheBuiltinFontDrawsWhiteLettersInsideTheTextsBoxOnly)
{
    const std::string fontObjects = BuiltinFontObjects();
    const std::string textShader = GameContentFile("shaders/GUI-TextShader.shader.json");
    ASSERT_FALSE(fontObjects.empty());
    ASSERT_FALSE(textShader.empty());
    const std::string data = BuildScene({{"manifest.json", kTextPixelManifest},
                                         {"globalgamemanagers.json", kTextPixelManagers},
                                         {"globalgamemanagers.assets.json", kTextPixelPreload},
                                         {"level0.json", kTextPixelLevel},
                                         {"defaultresources.json", fontObjects},
                                         {"shaders/GUI-TextShader.shader.json", textShader}});
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(Screenshot(data, picture));

    // The anchor point in pixels, y up; five letters are at most a font
    // size wide each, one line at most twice the font size high.
    const float anchorX = std::floor(float(picture.width) * 0.5f + 0.5f);
    const float anchorY = std::floor(float(picture.height) * 0.5f + 0.5f);
    const float halfWidth = 5.0f * kTextPixelFontSize * 0.5f, halfHeight = float(kTextPixelFontSize);
    size_t whiteInside = 0, clearInside = 0, strayOutside = 0;
    for (uint32_t row = 0; row < picture.height; ++row)
        for (uint32_t x = 0; x < picture.width; ++x)
        {
            const uint8_t* pixel = picture.pixels.data() + (size_t(row) * picture.width + x) * 4;
            const float cx = float(x) + 0.5f, cy = float(picture.height - 1 - row) + 0.5f;
            const bool inside = std::fabs(cx - anchorX) <= halfWidth && std::fabs(cy - anchorY) <= halfHeight;
            const bool clear = std::abs(pixel[0] - 51) <= 2 && std::abs(pixel[1] - 102) <= 2 && std::abs(pixel[2] - 153) <= 2;
            if (inside && pixel[0] >= 245 && pixel[1] >= 245 && pixel[2] >= 245)
                ++whiteInside;
            if (inside && clear)
                ++clearInside;
            if (!inside && !clear)
                ++strayOutside;
        }
    EXPECT_GT(whiteInside, 100u) << "the letters' strokes are white";
    EXPECT_GT(clearInside, whiteInside) << "letters, not filled glyph quads";
    EXPECT_EQ(strayOutside, 0u);
}
} // namespace
