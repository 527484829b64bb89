// The animated properties of line, trail and sprite renderers.
#include <gtest/gtest.h>
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/Mesh/SpriteRenderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "tests/Runtime/Graphics/AnimationModuleRecorder.h"
#include "tests/Runtime/Graphics/LineRendererTestSupport.h"

namespace RendererAnimationBindingTests
{
class RendererAnimationBindingTest : public LineWorldTest
{
protected:
    void SetUp() override
    {
        SetKinoraAnimation(&m_Module);
        LineWorldTest::SetUp();
    }
    void TearDown() override
    {
        LineWorldTest::TearDown();
        ResetKinoraAnimationForTests();
    }
    AnimationModuleRecorder m_Module;
};

TEST_F(RendererAnimationBindingTest, WidthMultipliersAreStoredAsGiven)
{
    LineRenderer* line = MakeLineType<LineRenderer>();
    TrailRenderer* trail = MakeLineType<TrailRenderer>("Trail");
    const struct
    {
        BaseRenderer* renderer;
        Object* target;
        const Type* type;
        int32_t kind;
    } cases[] = {{line, line, LineRenderer::GetClassType(), 29}, {trail, trail, TrailRenderer::GetClassType(), 30}};
    for (const auto& c : cases)
    {
        int32_t kind = 0;
        IAnimationBinding* binding = m_Module.Find(c.type, kind);
        ASSERT_NE(binding, nullptr) << c.kind;
        EXPECT_EQ(kind, c.kind);
        BoundCurve curve;
        ASSERT_TRUE(AnimationModuleRecorder::Bind(*binding, c.target, "m_Parameters.widthMultiplier", false, curve));
        EXPECT_FALSE(AnimationModuleRecorder::Bind(*binding, c.target, "m_Parameters.widthMultiplier", true, curve));
        AnimationModuleRecorder::Bind(*binding, c.target, "m_Parameters.widthMultiplier", false, curve);
        binding->SetFloatValue(curve, -2.0f);
        EXPECT_EQ(binding->GetFloatValue(curve), -2.0f) << c.kind;
    }
    EXPECT_EQ(line->GetParameters().widthMultiplier, -2.0f);
    EXPECT_EQ(trail->GetParameters().widthMultiplier, -2.0f);
}

TEST_F(RendererAnimationBindingTest, TheSpriteBindsOnlyAsAnObjectReference)
{
    int32_t kind = 0;
    IAnimationBinding* binding = m_Module.Find(SpriteRenderer::GetClassType(), kind);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(kind, 23);
    SpriteRenderer* sprite = NewRegisteredObject<SpriteRenderer>();
    BoundCurve curve;
    EXPECT_FALSE(AnimationModuleRecorder::Bind(*binding, sprite, "m_Sprite", false, curve));
    EXPECT_FALSE(AnimationModuleRecorder::Bind(*binding, sprite, "m_sprite", true, curve));
    EXPECT_FALSE(AnimationModuleRecorder::Bind(*binding, sprite, "m_Color", true, curve));
    ASSERT_TRUE(AnimationModuleRecorder::Bind(*binding, sprite, "m_Sprite", true, curve));
    EXPECT_EQ(binding->GetBindingValueType(GenericBinding{}), kAnimationBindObjectReference);
    binding->SetObjectReferenceValue(curve, 1234);
    EXPECT_EQ(sprite->GetSpriteInstanceID(), 1234);
    EXPECT_EQ(binding->GetObjectReferenceValue(curve), 1234);
    EXPECT_EQ(binding->GetFloatValue(curve), 0.0f);
}
} // namespace RendererAnimationBindingTests
