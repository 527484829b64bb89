// Render-texture formats to graphics formats, with the read/write mode and the
// project's colour space, and the depth-stencil formats of depth classes.
#include <gtest/gtest.h>
#include <initializer_list>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/RenderTextureFormat.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Lets tests overwrite the global caps and the player settings, then puts both back. The base
// setup runs first and the base teardown last, so the fixture's own work on managers and objects
// sits between the two.
class RenderTextureFormatTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // A full copy, because the tests write to both defaultFormats and formatUsages.
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        GetGraphicsCaps() = m_SavedCaps;
        if (m_Settings)
        {
            // m_Settings is still null in a test that didn't call UseColorSpace. Otherwise the
            // manager slot is emptied before the object goes, so that the slot is not left
            // pointing at destroyed settings.
            SetManagerAtIndex(kManagerPlayerSettings, nullptr);
            DestroySingleObject(m_Settings);
        }
        ObjectModelTest::TearDown();
    }

    void UseColorSpace(int32_t colorSpace)
    {
        // The first call creates and registers the settings. Later calls only overwrite the field,
        // so a test can switch colour space in a loop and teardown still has one object to
        // destroy.
        if (!m_Settings)
        {
            m_Settings = NewRegisteredObject<PlayerSettings>();
            m_Settings->Reset();
            SetManagerAtIndex(kManagerPlayerSettings, m_Settings);
        }
        m_Settings->m_ActiveColorSpace = colorSpace;
    }

    // Only these formats can be rendered to.
    static void SupportRenderingTo(std::initializer_list<uint32_t> formats)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        // Clearing first drops what the previous case allowed, since one test calls this for
        // several cases in a row.
        for (uint32_t& usages : caps.formatUsages)
            usages = 0;
        for (uint32_t format : formats)
            caps.formatUsages[format] = 1u << kGraphicsFormatUsageRender;
    }

    PlayerSettings* m_Settings = nullptr;
    GraphicsCaps m_SavedCaps;
};

TEST_F(RenderTextureFormatTest, FormatsMapToTheirLinearOrSRGBGraphicsFormat)
{
    // Formats 7 and 9 take their answer from these two caps entries: the planted 88 and 99 come
    // back whether sRGB is set or not.
    GetGraphicsCaps().defaultFormats[kDefaultFormatLDR] = 88;
    GetGraphicsCaps().defaultFormats[kDefaultFormatHDR] = 99;
    struct Case
    {
        int32_t format;
        bool sRGB;
        int32_t expected;
    };
    const Case cases[] = {
        {0, true, 4}, {0, false, 8}, {1, true, 142}, {1, false, 142}, {7, true, 88}, {7, false, 88}, {9, true, 99},
        {9, false, 99}, {20, true, 57}, {20, false, 59}, {26, true, 85}, {27, false, 84}, {28, true, 21},
        // Scripts can pass anything: outside the table the answer is None.
        {29, false, 0}, {29, true, 0}, {-1, false, 0}, {1000000, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetGraphicsFormatFromRenderTextureFormat(c.format, c.sRGB), uint32_t(c.expected)) << c.format << " " << c.sRGB;
}

TEST_F(RenderTextureFormatTest, ModeTwoIsSRGBModeOneNeverAndModeZeroFollowsTheColorSpace)
{
    // Without player settings the colour space is not linear.
    EXPECT_EQ(GetGraphicsFormatForRenderTexture(0, kRenderTextureReadWriteDefault), 8);
    // Mode 0 is the one mode whose result changes with the colour space: 4 in space 1 and 8 in
    // space 0.
    const int32_t cases[][3] = {
        // colour space, mode, graphics format of RenderTextureFormat 0
        {1, 0, 4}, {0, 0, 8}, {1, 1, 8}, {0, 1, 8}, {1, 2, 4}, {0, 2, 4},
    };
    for (const auto& c : cases)
    {
        UseColorSpace(c[0]);
        EXPECT_EQ(GetGraphicsFormatForRenderTexture(0, c[1]), c[2]) << c[0] << " " << c[1];
    }
}

TEST_F(RenderTextureFormatTest, DepthClassesTakeTheFirstSupportedCandidate)
{
    // Class 2 tries 92 before 94; the others try 90, 92 and 94 in turn.
    const struct
    {
        std::initializer_list<uint32_t> supported;
        int32_t depthClass;
        int32_t expected;
    } cases[] = {
        {{94}, 1, 94}, {{94}, 2, 94}, {{94}, 3, 94}, {{94}, 0, 0},
        {{90, 92, 94}, 1, 90}, {{90, 92, 94}, 2, 92}, {{92, 94}, 1, 92},
        {{}, 1, 0}, {{}, 2, 0}, {{90}, 2, 0},
    };
    for (const auto& c : cases)
    {
        // With 90, 92 and 94 supported, class 1 gives 90 and class 2 gives 92. With 90 alone class
        // 2 gives 0, as 90 is not among its candidates, and class 0 gives 0 even though 94 is
        // supported.
        SupportRenderingTo(c.supported);
        EXPECT_EQ(GetDepthStencilFormatForDepthClass(c.depthClass), c.expected) << c.depthClass;
    }
}
} // namespace
