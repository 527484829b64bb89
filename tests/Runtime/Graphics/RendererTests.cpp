// Renderers: material slots and their instancing, shadow flags and sorting;
// line and trail widths with their copy-on-write parameters; line positions.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/ScriptBindings/RendererScriptBindings.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace RendererTests
{
class RendererTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        ForgetBuiltinErrorShaderForTests();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        ForgetBuiltinErrorShaderForTests();
        ObjectModelTest::TearDown();
    }

    template <class T>
    static T* MakeRenderer()
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        T* renderer = NewRegisteredObject<T>();
        go->AddComponentInternal(renderer);
        return renderer;
    }
    static Material* MakeMaterial(const char* name)
    {
        Material* material = Material::CreateMaterial(CreateRuntimeShader("Lit", 1), 0);
        material->SetName(name);
        return material;
    }
};

TEST_F(RendererTest, ReadingTheMaterialsInstancesEachSlotOnce)
{
    LineRenderer* renderer = MakeRenderer<LineRenderer>();
    Material* rock = MakeMaterial("Rock");
    Material* moss = MakeMaterial("Moss");
    renderer->SetMaterialCount(2);
    renderer->SetMaterialInstanceID(0, rock->GetInstanceID());
    renderer->SetMaterialInstanceID(1, moss->GetInstanceID());

    Material* first = renderer->GetAndAssignInstantiatedMaterial(0, false);
    Material* second = renderer->GetAndAssignInstantiatedMaterial(1, false);
    EXPECT_STREQ(first->GetName(), "Rock (Instance)");
    EXPECT_STREQ(second->GetName(), "Moss (Instance)");
    EXPECT_EQ(first->GetOwnerRendererID(), renderer->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterial(0), first) << "the instance replaces the shared material";
    EXPECT_EQ(renderer->GetAndAssignInstantiatedMaterial(0, false), first);
    EXPECT_EQ(renderer->GetAndAssignInstantiatedMaterial(1, false), second);
    EXPECT_EQ(first->GetShader(), rock->GetShader());
}

TEST_F(RendererTest, AnEmptySlotYieldsAnInstanceOfTheDefaultMaterial)
{
    LineRenderer* renderer = MakeRenderer<LineRenderer>();
    renderer->SetMaterialCount(1);
    Material* instance = renderer->GetAndAssignInstantiatedMaterial(0, false);
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, GetDefaultMaterial());
    EXPECT_EQ(instance->GetShader(), LoadErrorShader());
    EXPECT_STREQ(instance->GetName(), "Internal-ErrorShader.shader (Instance)");
    // Past the list: it grows to hold the new instance.
    renderer->GetAndAssignInstantiatedMaterial(2, false);
    EXPECT_EQ(renderer->GetMaterialCount(), 3);
}

TEST_F(RendererTest, EditModeInstancingWarnsOfTheLeak)
{
    SetIsWorldPlaying(false);
    LineRenderer* renderer = MakeRenderer<LineRenderer>();
    renderer->SetMaterialCount(1);
    renderer->SetMaterialInstanceID(0, MakeMaterial("Rock")->GetInstanceID());
    ScopedLogCapture capture;
    renderer->GetAndAssignInstantiatedMaterial(0, false);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message.rfind("Instantiating material due to calling renderer.material during edit mode.", 0), 0u);
    renderer->GetAndAssignInstantiatedMaterial(0, false);
    EXPECT_EQ(capture.Count(), 1u) << "an own instance is not copied again";
}

TEST_F(RendererTest, ShadowFlagsKeepTheirBits)
{
    TrailRenderer* renderer = MakeRenderer<TrailRenderer>();
    const struct
    {
        int32_t set, stored;
    } cases[] = {{5, 1}, {3, 3}, {0, 0}, {-1, 3}};
    for (const auto& c : cases)
    {
        renderer->SetShadowCastingMode(c.set);
        EXPECT_EQ(renderer->GetShadowCastingMode(), c.stored) << c.set;
        EXPECT_EQ(renderer->GetFlags() & ~0x1C0u, 0u) << "only bits 6-8";
    }
    renderer->SetReceiveShadows(false);
    EXPECT_FALSE(renderer->GetReceiveShadows());
    EXPECT_EQ(renderer->GetShadowCastingMode(), 3);
    EXPECT_EQ(renderer->GetSceneHandle(), -1);
}

TEST_F(RendererTest, SortingLayersOutOfRangeOrUnknownGiveZero)
{
    TrailRenderer* renderer = MakeRenderer<TrailRenderer>();
    EXPECT_EQ(renderer->GetSortingLayerID(), 0u) << "no tag manager";
    TagManager* tags = NewRegisteredObject<TagManager>();
    tags->EnsureDefaultSortingLayer();
    SetManagerAtIndex(kManagerTagManager, tags);
    renderer->SetSortingLayerValue(3);
    EXPECT_EQ(renderer->GetSortingLayerID(), 0u);
    EXPECT_EQ(RendererScriptBindings::GetLayerValueFromID(0), 0);
    EXPECT_EQ(RendererScriptBindings::GetLayerValueFromID(77), 0) << "no layer has it";
    renderer->SetSortingOrder(-7);
    EXPECT_EQ(renderer->GetSortingOrder(), -7);
}

TEST_F(RendererTest, WidthsWriteTheirKeysAndTheFirstKeyIsMadeWhenMissing)
{
    LineRenderer* line = MakeRenderer<LineRenderer>();
    ASSERT_EQ(line->GetParameters().widthCurve.GetKeyCount(), 1);
    line->SetEndWidth(0.25f);
    ASSERT_EQ(line->GetParameters().widthCurve.GetKeyCount(), 2);
    EXPECT_EQ(line->GetParameters().widthCurve.GetKey(1).time, 1.0f);
    EXPECT_EQ(line->GetParameters().widthCurve.GetKey(1).value, 0.25f);
    line->SetEndWidth(0.5f);
    EXPECT_EQ(line->GetParameters().widthCurve.GetKeyCount(), 2) << "the last key takes it";
    EXPECT_EQ(line->GetParameters().widthCurve.GetKey(1).value, 0.5f);
    line->SetStartWidth(2.0f);
    EXPECT_EQ(line->GetParameters().widthCurve.GetKey(0).value, 2.0f);

    // A curve without keys: the start width adds the first key at time 0.
    LineParameters* bare = NewThreadShared<LineParameters>(kMemRenderer, __FILE__, __LINE__);
    bare->widthCurve.RemoveKeys(0, 1);
    bare->widthMultiplier = 2.0f;
    SetLineStartWidth(bare, 3.0f);
    ASSERT_EQ(bare->widthCurve.GetKeyCount(), 1);
    EXPECT_EQ(bare->widthCurve.GetKey(0).time, 0.0f);
    EXPECT_EQ(bare->widthCurve.GetKey(0).value, 1.5f);
    bare->Release();
}

TEST_F(RendererTest, SharedLineDataIsCopiedBeforeAChange)
{
    LineRenderer* original = MakeRenderer<LineRenderer>();
    original->SetPositionCount(2);
    LineRenderer* copy = MakeRenderer<LineRenderer>();
    copy->ShareWith(*original);
    EXPECT_TRUE(copy->AreParametersShared());
    copy->SetStartWidth(4.0f);
    EXPECT_FALSE(copy->AreParametersShared());
    EXPECT_EQ(original->GetParameters().widthCurve.GetKey(0).value, 1.0f);

    EXPECT_TRUE(copy->ArePositionsShared());
    copy->SetPosition(1, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(copy->ArePositionsShared());
    EXPECT_EQ(original->GetPosition(1), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(copy->GetPosition(1), Vector3f(1.0f, 2.0f, 3.0f));
}

TEST_F(RendererTest, PositionCountAndIndexErrorsLog)
{
    LineRenderer* line = MakeRenderer<LineRenderer>();
    ScopedLogCapture capture;
    line->SetPositionCount(3);
    line->ClearBoundsDirty();
    line->SetPositionCount(-3);
    EXPECT_EQ(line->GetPositionCount(), 0);
    EXPECT_TRUE(line->AreBoundsDirty());
    line->SetPositionCount(2);
    line->SetPosition(2, Vector3f(1.0f, 1.0f, 1.0f));
    line->SetPosition(-1, Vector3f(1.0f, 1.0f, 1.0f));
    ASSERT_EQ(capture.Count(), 3u);
    EXPECT_EQ(capture.Entry(0).message, "LineRenderer.SetPositionsCount: Vertex count can't be set to negative value!");
    EXPECT_EQ(capture.Entry(1).message, "LineRenderer.SetPosition index out of bounds!");
    EXPECT_EQ(capture.Entry(2).instanceID, line->GetInstanceID());
    EXPECT_EQ(line->GetPosition(1), Vector3f(0.0f, 0.0f, 0.0f));
}

TEST_F(RendererTest, TrailTimeIsStoredUnchecked)
{
    TrailRenderer* trail = MakeRenderer<TrailRenderer>();
    trail->SetTime(-2.0f);
    EXPECT_EQ(trail->GetTime(), -2.0f);
    trail->SetEndWidth(0.1f);
    EXPECT_EQ(trail->GetParameters().widthCurve.GetKeyCount(), 2);
}
} // namespace RendererTests
