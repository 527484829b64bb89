// The GI environment: data handed over by scripts (size checked, empty
// clears), the sky rendered when the ambient settings changed, and a sky
// that cannot be rendered sent without data and not tried again until the
// settings change or the environment is invalidated.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GI/GIInputHashes.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Shaders/Material.h"
#include "tests/Runtime/GI/Realtime/GIRuntimeStepTestSupport.h"

namespace GIEnvironmentTests
{
class GIEnvironmentTest : public GIRuntimeStepTest
{
protected:
    void SetUp() override
    {
        GIRuntimeStepTest::SetUp();
        LoadScene();
        Solver().FlushAndWait();
        System().SetMarked(false);
    }
    AtlasedSystem& System() { return *m_Manager->systemsByGuid[kStepSystemKit]; }
    // Whether a mark-all request reached the solver since the last look.
    bool TakeMarkAll()
    {
        Solver().FlushAndWait();
        const bool marked = System().IsMarked();
        System().SetMarked(false);
        return marked;
    }
};

TEST_F(GIEnvironmentTest, ScriptDataOfTheRightSizeIsSentAndSolvedAfreshOtherSizesAreRefused)
{
    EXPECT_EQ(m_Manager->GetEnvironmentResolution(), 8u);
    std::vector<float> texels(24 * 8 * 8);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = (i % 4 == 1) ? 0.75f : 0.0f;
    EXPECT_FALSE(m_Manager->SetEnvironmentData(texels.data(), texels.size() - 1)) << "1535 floats";
    EXPECT_EQ(m_Manager->environmentBuffer, nullptr) << "nothing changed";
    EXPECT_EQ(m_Manager->environmentHash, Hash128());
    EXPECT_FALSE(TakeMarkAll());

    ASSERT_TRUE(m_Manager->SetEnvironmentData(texels.data(), texels.size())) << "1536 floats";
    EXPECT_TRUE(TakeMarkAll());
    EXPECT_TRUE(Solver().HasEnvironment());
    EXPECT_FLOAT_EQ(Solver().GetEnvironmentMean()[1], 0.75f);
    EXPECT_EQ(m_Manager->environmentHash, m_Manager->GetCurrentEnvironmentHash());
    EXPECT_NE(m_Manager->environmentHash, Hash128());

    EXPECT_TRUE(m_Manager->SetEnvironmentData(nullptr, 0));
    EXPECT_EQ(m_Manager->environmentHash, Hash128()) << "empty clears what was sent";
}

TEST_F(GIEnvironmentTest, TheSkyIsRenderedWhenTheAmbientChangedAndOnlyThen)
{
    m_Manager->UpdateEnvironment();
    EXPECT_TRUE(TakeMarkAll());
    ASSERT_TRUE(Solver().HasEnvironment());
    EXPECT_FLOAT_EQ(Solver().GetEnvironmentMean()[0], GammaToLinearSpace(0.5f)) << "the flat grey, linear";
    m_Manager->UpdateEnvironment();
    EXPECT_FALSE(TakeMarkAll()) << "the same settings";

    m_RenderSettings->m_AmbientSkyColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    m_Manager->UpdateEnvironment();
    EXPECT_TRUE(TakeMarkAll());
    EXPECT_FLOAT_EQ(Solver().GetEnvironmentMean()[0], 0.0f);

    // Realtime environment lighting off: the hash is zero and no data goes.
    GI().m_EnvironmentLightingMode = 1;
    m_Settings->InstallAsCurrent();
    EXPECT_EQ(m_Manager->GetCurrentEnvironmentHash(), Hash128());
    m_Manager->UpdateEnvironment();
    EXPECT_TRUE(TakeMarkAll());
    EXPECT_FALSE(Solver().HasEnvironment());
}

TEST_F(GIEnvironmentTest, ASkyThatCannotBeRenderedIsSentWithoutDataAndTriedAgainOnlyWhenInvalidated)
{
    // A skybox material with no temporary targets to render into.
    m_RenderSettings->m_AmbientMode = kAmbientModeSkybox;
    m_RenderSettings->SetSkyboxMaterial(NewRegisteredObject<Material>());
    m_Manager->UpdateEnvironment();
    EXPECT_TRUE(TakeMarkAll());
    EXPECT_FALSE(Solver().HasEnvironment());
    const Hash128 stored = m_Manager->environmentHash;
    EXPECT_EQ(stored, m_Manager->GetCurrentEnvironmentHash()) << "kept, so it is not tried again";
    m_Manager->UpdateEnvironment();
    EXPECT_FALSE(TakeMarkAll());

    m_Manager->InvalidateEnvironment();
    m_Manager->ApplyLoadingRequests();
    m_Manager->UpdateEnvironment();
    EXPECT_TRUE(TakeMarkAll()) << "invalidated";
    m_RenderSettings->m_AmbientIntensity = 2.0f;
    m_Manager->UpdateEnvironment();
    EXPECT_TRUE(TakeMarkAll()) << "the sky settings changed";
}
}
