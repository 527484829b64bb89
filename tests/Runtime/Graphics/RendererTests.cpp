// Renderers: material slots and their instancing, custom property sheets,
// shadow flags, sorting keys, static batching, the identity transform and the
// bounds colliders read; line and trail widths with their copy-on-write
// parameters; line positions.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/ScriptBindings/RendererScriptBindings.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace RendererTests
{
// Every test runs with the world playing, because taking a material instance outside play mode
// logs a warning that would upset the counts of captured messages.
class RendererTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first and, in TearDown, the base runs last, so the error shader is
        // forgotten while the base fixture is still set up.
        ObjectModelTest::SetUp();
        ForgetBuiltinErrorShaderForTests();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        ForgetBuiltinErrorShaderForTests();
        ObjectModelTest::TearDown();
    }

    // Builds a game object with a transform first and the renderer second. The game object is
    // never activated here, so a renderer made this way has the scene handle -1.
    template <class T>
    static T* MakeRenderer()
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        T* renderer = NewRegisteredObject<T>();
        go->AddComponentInternal(renderer);
        return renderer;
    }
    // The name matters to the instancing tests, because a copy is named after its source: "Rock"
    // becomes "Rock (Instance)".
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
    renderer->SetMaterial(rock->GetInstanceID(), 0);
    renderer->SetMaterial(moss->GetInstanceID(), 1);

    // The first read copies the slot's material, puts the copy into the slot and records the
    // renderer as its owner. Later reads find an instance this renderer owns and return the same
    // pointer, so repeated reads do not pile up copies.
    Material* first = renderer->GetOrCreateMaterialInstance(0, false);
    Material* second = renderer->GetOrCreateMaterialInstance(1, false);
    EXPECT_STREQ(first->GetName(), "Rock (Instance)");
    EXPECT_STREQ(second->GetName(), "Moss (Instance)");
    EXPECT_EQ(first->GetOwnerRendererID(), renderer->GetInstanceID());
    EXPECT_EQ(renderer->ResolveMaterial(0), first) << "the instance replaces the shared material";
    EXPECT_EQ(renderer->GetOrCreateMaterialInstance(0, false), first);
    EXPECT_EQ(renderer->GetOrCreateMaterialInstance(1, false), second);
    // The copy uses the very shader object of its source; the shader itself is not duplicated.
    EXPECT_EQ(first->GetShader(), rock->GetShader());
}

TEST_F(RendererTest, AnInstancePastTheSlotsGrowsTheListAndIsOfTheDefaultMaterial)
{
    LineRenderer* renderer = MakeRenderer<LineRenderer>();
    Material* rock = MakeMaterial("Rock");
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(rock->GetInstanceID(), 0);
    // Slot 3 of a one-slot list makes the list grow to 3 + 1 = 4 slots. Slot 0 keeps its material,
    // slots 1 and 2 are filled with id 0, and slot 3 receives the new instance.
    Material* instance = renderer->GetOrCreateMaterialInstance(3, false);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(renderer->GetMaterialCount(), 4);
    EXPECT_EQ(renderer->GetMaterial(0), rock->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterial(1), 0);
    EXPECT_EQ(renderer->GetMaterial(2), 0);
    EXPECT_EQ(renderer->GetMaterial(3), instance->GetInstanceID());
    // The result must be a copy: handing out the default material itself would let one renderer's
    // changes reach every other user of it.
    EXPECT_NE(instance, GetDefaultMaterial());
    // The default material uses the error shader in this set-up, which is where the name of the
    // instance comes from.
    EXPECT_EQ(instance->GetShader(), LoadErrorShader());
    EXPECT_STREQ(instance->GetName(), "Internal-ErrorShader.shader (Instance)");
    EXPECT_EQ(instance->GetOwnerRendererID(), renderer->GetInstanceID());
}

TEST_F(RendererTest, WritingASlotPastTheCountIsRefusedWithAnError)
{
    LineRenderer* renderer = MakeRenderer<LineRenderer>();
    Material* rock = MakeMaterial("Rock");
    renderer->SetMaterialCount(1);
    ScopedLogCapture capture;
    // With one slot, 1 is the first index past the end, 5 lies well past it and -1 lies below the
    // range. Each refused write logs one error, which gives the three entries counted below.
    for (const int32_t slot : {1, 5, -1})
        renderer->SetMaterial(rock->GetInstanceID(), slot);
    EXPECT_EQ(renderer->GetMaterialCount(), 1) << "nothing grows";
    // Slot 0 is still empty, so a refused write is not redirected to a valid slot.
    EXPECT_EQ(renderer->GetMaterial(0), 0);
    ASSERT_EQ(capture.Count(), 3u);
    EXPECT_EQ(capture.Entry(0).message, "Material slot 1 is out of range: the renderer has 1 material slots.");
    EXPECT_EQ(capture.Entry(0).instanceID, renderer->GetInstanceID());
    // A write inside the range still works after the refusals and adds no fourth entry.
    renderer->SetMaterial(rock->GetInstanceID(), 0);
    EXPECT_EQ(renderer->ResolveMaterial(0), rock);
    EXPECT_EQ(capture.Count(), 3u);
}

TEST_F(RendererTest, MaterialsAreReadyOnceLoadedAndBuilt)
{
    LineRenderer* renderer = MakeRenderer<LineRenderer>();
    Material* rock = MakeMaterial("Rock");
    // Both slots hold id 0 after this, and such slots are passed over by the readiness check.
    renderer->SetMaterialCount(2);
    EXPECT_TRUE(renderer->AreMaterialsReady()) << "empty slots do not count";
    renderer->SetMaterial(rock->GetInstanceID(), 0);
    EXPECT_TRUE(renderer->AreMaterialsReady());
    // Clearing the properties drops the shared data that was built, so a loaded material can still
    // be unready.
    rock->ClearProperties();
    EXPECT_FALSE(renderer->AreMaterialsReady()) << "shared data not built";
    // Acquiring builds the data again and returns a reference. The test gives its reference back
    // at once, and the material stays ready because the data it built remains with it.
    rock->AcquireSharedData()->Release();
    EXPECT_TRUE(renderer->AreMaterialsReady());
    // A nonzero id that resolves to no material is treated differently from id 0: the slot is
    // meant to hold something, so the renderer has to wait for it.
    renderer->SetMaterial(987654, 1);
    EXPECT_FALSE(renderer->AreMaterialsReady()) << "an id that is not loaded";
}

TEST_F(RendererTest, ShrinkingTheMaterialsReleasesTheirPropertySheets)
{
    LineRenderer* renderer = MakeRenderer<LineRenderer>();
    renderer->SetMaterialCount(3);
    ShaderPropertySheet* sheets[3];
    for (int32_t slot = 0; slot < 3; ++slot)
    {
        sheets[slot] = renderer->GetPerMaterialCustomPropertiesForWriting(slot);
        ASSERT_NE(sheets[slot], nullptr);
        // The extra reference keeps each sheet alive after the renderer lets go, so that its count
        // can still be read. Every sheet now counts 2: one for the renderer and one for the test.
        sheets[slot]->AddRef();
    }
    // Going from three slots to one drops the sheets of slots 1 and 2, whose counts fall from 2 to
    // 1, while the sheet of slot 0 stays at 2.
    renderer->SetMaterialCount(1);
    EXPECT_EQ(renderer->GetPerMaterialCustomPropertyCount(), 1);
    EXPECT_EQ(sheets[0]->GetReferenceCount(), 2);
    EXPECT_EQ(sheets[1]->GetReferenceCount(), 1) << "only the test's reference is left";
    EXPECT_EQ(sheets[2]->GetReferenceCount(), 1);
    // The test's own references go back here; for sheets 1 and 2 they are the last ones.
    for (ShaderPropertySheet* sheet : sheets)
        sheet->Release();

    // Growing keeps an empty list empty.
    LineRenderer* plain = MakeRenderer<LineRenderer>();
    // Per-material sheets are made when a slot is first written, so adding slots to a renderer
    // that has none must not create any entries.
    plain->SetMaterialCount(4);
    EXPECT_EQ(plain->GetPerMaterialCustomPropertyCount(), 0);
}

TEST_F(RendererTest, SharedCustomPropertiesAreCopiedBeforeWriting)
{
    LineRenderer* renderer = MakeRenderer<LineRenderer>();
    ShaderPropertySheet* own = renderer->GetCustomPropertiesForWriting();
    ASSERT_NE(own, nullptr);
    // A count of 1 means that nobody else can see the change, so no copy is needed.
    EXPECT_EQ(renderer->GetCustomPropertiesForWriting(), own) << "the only holder writes in place";
    own->SetFloat(PropertyIDFromName("_Glow"), 2.0f);
    // This stands for a second holder, such as a render node waiting to be drawn. With the count
    // at 2, the next request for writing must return a new sheet, or the holder would see values
    // change under it.
    own->AddRef();
    ShaderPropertySheet* copy = renderer->GetCustomPropertiesForWriting();
    EXPECT_NE(copy, own);
    EXPECT_EQ(own->GetReferenceCount(), 1) << "the renderer let go of the shared one";
    // The copy starts with the values already set, so a caller that changes one property does not
    // lose the others.
    EXPECT_TRUE(copy->HasProperty(PropertyIDFromName("_Glow")));
    own->Release();
}

TEST_F(RendererTest, ANodeTakesTheSheetsWithOneReferenceEachAndNoCallbacks)
{
    LineRenderer* renderer = MakeRenderer<LineRenderer>();
    Material* rock = MakeMaterial("Rock");
    renderer->SetMaterialCount(3);
    renderer->SetMaterial(rock->GetInstanceID(), 0);
    ShaderPropertySheet* wide = renderer->GetCustomPropertiesForWriting();
    // Slot 1 alone gets a sheet of its own; slots 0 and 2 stay without one and have to fall back
    // to the renderer-wide sheet.
    ShaderPropertySheet* second = renderer->GetPerMaterialCustomPropertiesForWriting(1);
    {
        // The queue lives in this inner block so that its destruction, which releases the
        // references held by the nodes, happens before the final counts are read.
        RenderNodeQueue queue(kMemTempJobAlloc);
        // Node 0 is left alone and the renderer fills node 1, which shows that the index in the
        // context decides where the data goes.
        queue.GetNodes().resize(2);
        PerThreadPageAllocator pages(queue.GetAllocator());
        RenderNodeAddContext context;
        context.nodeIndex = 1;
        context.allocator = &pages;
        // The value is wider than the node's field: the low 16 bits are kept, so 0x010203 arrives
        // as 0x0203.
        context.lodFade = 0x010203u;
        // A leftover callback is planted here to prove that filling the node resets it, since
        // nodes can hold values from an earlier use.
        queue.GetNodes()[1].drawCallback = [](const RenderNode*, uint32_t, uint32_t, int32_t) {};
        // The base operation: a line adds no node of its own before its geometry is prepared.
        ASSERT_EQ(renderer->Renderer::AddAsRenderNode(queue, context), 1);
        const RenderNode& node = queue.GetNodes()[1];
        EXPECT_EQ(node.instanceID, renderer->GetInstanceID());
        EXPECT_EQ(node.baseRenderer, renderer);
        EXPECT_EQ(node.lodFade, 0x0203);
        EXPECT_EQ(node.drawCallback, nullptr) << "concrete renderers set their own";
        ASSERT_TRUE(node.perSubMeshBlocks);
        ASSERT_EQ(node.subMeshBlockCount, 3);
        EXPECT_EQ(node.GetPropertyBlock(0), wide) << "an empty entry takes the renderer-wide sheet";
        EXPECT_EQ(node.GetPropertyBlock(1), second);
        EXPECT_EQ(node.GetPropertyBlock(2), wide);
        // The renderer holds one reference and the node adds one for each entry: slots 0 and 2
        // bring the wide sheet to 3, and slot 1 brings the other to 2.
        EXPECT_EQ(wide->GetReferenceCount(), 3);
        EXPECT_EQ(second->GetReferenceCount(), 2);
        ASSERT_EQ(node.materialCount, 3);
        EXPECT_EQ(node.materials[0].data->ownerMaterialID, rock->GetInstanceID());
        EXPECT_EQ(node.materials[1].customRenderQueue, -1) << "an empty slot draws the default material";
    }
    EXPECT_EQ(wide->GetReferenceCount(), 1) << "clearing the queue gave the references back";
    EXPECT_EQ(second->GetReferenceCount(), 1);
}

TEST_F(RendererTest, AfterLoadTheStaticBatchRangeIsClampedToTheMaterials)
{
    LineRenderer* renderer = MakeRenderer<LineRenderer>();
    renderer->SetMaterialCount(2);
    // The range asks for five sub-meshes although the renderer has two materials. The consistency
    // check lowers the count to 2 and leaves the first sub-mesh at 1.
    renderer->SetStaticBatchInfo(1, 5);
    renderer->CheckConsistency();
    EXPECT_EQ(renderer->GetRendererData().staticBatchSubMeshCount, 2);
    EXPECT_EQ(renderer->GetRendererData().staticBatchFirstSubMesh, 1);
    // The setter clamps by itself; no further consistency check is called for the count to drop
    // from 2 to 1.
    renderer->SetMaterialCount(1);
    EXPECT_EQ(renderer->GetRendererData().staticBatchSubMeshCount, 1) << "a smaller count clamps too";
}

TEST_F(RendererTest, SortingKeysBiasLayerAndOrder)
{
    const struct
    {
        // The key holds the layer in its upper 16 bits and the order in its lower 16, each with
        // 0x8000 added. Layer -1 becomes 0x7fff and order -32768 becomes 0, giving 0x7fff0000, so
        // unsigned comparison sorts negative values first and lets the layer outweigh the order.
        int16_t layer, order;
        uint32_t key;
    } cases[] = {{-1, -32768, 0x7fff0000u}, {0, 0, 0x80008000u}, {1, 32767, 0x8001ffffu}, {0, -1, 0x80007fffu}};
    TrailRenderer* renderer = MakeRenderer<TrailRenderer>();
    EXPECT_EQ(static_cast<uint32_t>(renderer->GetRendererData().sortingKey), 0x80008000u);
    for (const auto& c : cases)
    {
        // Both setters run before the key is read, so nothing of the previous case is left in
        // either half.
        renderer->SetSortingLayerValue(c.layer);
        renderer->SetSortingOrder(c.order);
        EXPECT_EQ(static_cast<uint32_t>(renderer->GetRendererData().sortingKey), c.key) << c.layer << " " << c.order;
    }
}

TEST_F(RendererTest, TheCurrentSortingOrderChangesNothing)
{
    TrailRenderer* renderer = MakeRenderer<TrailRenderer>();
    renderer->SetSortingOrder(4);
    // In a group: a real change has the membership looked at again (no group exists, so it ends).
    renderer->SetSortingGroupID(7);
    // The order is already 4, so the setter must leave before it touches the group. Changing it to
    // 5 below goes the whole way and clears the group id.
    renderer->SetSortingOrder(4);
    EXPECT_EQ(renderer->GetSortingGroupID(), 7u) << "no sorting-group update for the same order";
    renderer->SetSortingOrder(5);
    EXPECT_EQ(renderer->GetSortingGroupID(), kNoSortingGroupID);
    EXPECT_EQ(static_cast<uint32_t>(renderer->GetRendererData().sortingKey), 0x80008005u);
}

// Above the kind in the low bits, 0x40540 is made of bit 6 for shadow casting, bit 8 for
// receiving, bit 10 for motion vectors and bit 18 for the dynamic occludee.
TEST_F(RendererTest, FlagsStartWithTheRendererDefaults)
{
    TrailRenderer* renderer = MakeRenderer<TrailRenderer>();
    // Trail kind 5; shadows 1, received, motion vectors 1, dynamic occludee; the trail clears both probe usages.
    EXPECT_EQ(renderer->GetFlags(), 5u | 0x40540u);
    EXPECT_EQ(renderer->GetRendererKind(), kRendererTrail);
    EXPECT_EQ(renderer->GetRendererData().renderingLayerMask, 1u);
    EXPECT_TRUE(renderer->GetEnabled());
    EXPECT_TRUE(renderer->IsRenderingAllowed());
}

TEST_F(RendererTest, EditModeInstancingWarnsOfTheLeak)
{
    // This undoes the playing state that SetUp switched on, as the warning is given in edit mode.
    SetIsWorldPlaying(false);
    LineRenderer* renderer = MakeRenderer<LineRenderer>();
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(MakeMaterial("Rock")->GetInstanceID(), 0);
    ScopedLogCapture capture;
    renderer->GetOrCreateMaterialInstance(0, false);
    ASSERT_EQ(capture.Count(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the rest of the message may vary.
    EXPECT_EQ(capture.Entry(0).message.rfind("Instantiating material due to calling renderer.material during edit mode.", 0), 0u);
    renderer->GetOrCreateMaterialInstance(0, false);
    EXPECT_EQ(capture.Count(), 1u) << "an own instance is not copied again";
}

TEST_F(RendererTest, ShadowFlagsKeepTheirBits)
{
    TrailRenderer* renderer = MakeRenderer<TrailRenderer>();
    const struct
    {
        // The mode is stored in two bits: 5 is binary 101 and leaves 1, while -1 has every bit set
        // and leaves 3.
        int32_t set, stored;
    } cases[] = {{5, 1}, {3, 3}, {0, 0}, {-1, 3}};
    // All flags outside the two casting bits are remembered, so that spilling into a neighbouring
    // setting is noticed in each case.
    const uint32_t others = renderer->GetFlags() & ~0xC0u;
    for (const auto& c : cases)
    {
        renderer->SetShadowCastingMode(c.set);
        EXPECT_EQ(renderer->GetShadowCastingMode(), static_cast<uint32_t>(c.stored)) << c.set;
        EXPECT_EQ(renderer->GetFlags() & ~0xC0u, others) << "only bits 6-7";
    }
    // The last case left the casting mode at 3, and switching off receiving must not disturb it.
    renderer->SetReceiveShadows(false);
    EXPECT_FALSE(renderer->GetReceiveShadows());
    EXPECT_EQ(renderer->GetShadowCastingMode(), 3u);
    EXPECT_EQ(renderer->GetSceneHandle(), -1) << "the game object is not active";
}

TEST_F(RendererTest, SortingLayersOutOfRangeOrUnknownGiveZero)
{
    TrailRenderer* renderer = MakeRenderer<TrailRenderer>();
    EXPECT_EQ(renderer->GetSortingLayerID(), 0u) << "no tag manager";
    TagManager* tags = NewRegisteredObject<TagManager>();
    tags->EnsureDefaultSortingLayer();
    SetManagerAtIndex(kManagerTagManager, tags);
    // The tag manager was given just its default layer, so the value 3 points past the list and
    // the lookup answers 0 instead of reading beyond it.
    renderer->SetSortingLayerValue(3);
    EXPECT_EQ(renderer->GetSortingLayerID(), 0u);
    EXPECT_EQ(RendererScriptBindings::GetLayerValueFromID(0), 0);
    // The opposite lookup, from id to value, also falls back to 0 when nothing matches.
    EXPECT_EQ(RendererScriptBindings::GetLayerValueFromID(77), 0) << "no layer has it";
    renderer->SetSortingOrder(-7);
    EXPECT_EQ(renderer->GetSortingOrder(), -7);
}

TEST_F(RendererTest, WidthsWriteTheirKeysAndTheFirstKeyIsMadeWhenMissing)
{
    LineRenderer* line = MakeRenderer<LineRenderer>();
    ASSERT_EQ(line->GetParameters().widthCurve.GetKeyCount(), 1);
    // A new line has one width key, so the end width cannot overwrite a last key without changing
    // the start as well. A second key is added at time 1, and later calls change that one.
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
    // Removing the single default key leaves the curve empty, the case in which there is no first
    // key to overwrite.
    bare->widthCurve.RemoveKeys(0, 1);
    // The key stores the width divided by the multiplier: 3.0 / 2.0 = 1.5, so curve and multiplier
    // together give the requested 3.0 again.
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
    // Parameters and positions are both shared from here on, but each is split off separately when
    // it is first changed.
    copy->ShareWith(*original);
    EXPECT_TRUE(copy->AreParametersShared());
    copy->SetStartWidth(4.0f);
    EXPECT_FALSE(copy->AreParametersShared());
    EXPECT_EQ(original->GetParameters().widthCurve.GetKey(0).value, 1.0f);

    // The width change above copied the parameters alone; the positions stay shared until one of
    // them is written.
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
    // A negative count logs an error and also empties the line, so the three positions set before
    // are gone.
    line->SetPositionCount(-3);
    EXPECT_EQ(line->GetPositionCount(), 0);
    line->SetPositionCount(2);
    // With two positions, 2 is the first index past the end and -1 lies below the range. Together
    // with the negative count that makes three errors.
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
    // No range is enforced, so a negative time comes back exactly as it was set.
    trail->SetTime(-2.0f);
    EXPECT_EQ(trail->GetTime(), -2.0f);
    // Trails treat the width curve as lines do: the first end width adds a second key.
    trail->SetEndWidth(0.1f);
    EXPECT_EQ(trail->GetParameters().widthCurve.GetKeyCount(), 2);
}
} // namespace RendererTests
