// A custom render texture's own steps on the null device: zone batches and
// wrapped copies, the whole-texture zone, the second buffer, material
// changes and the uses between custom render textures.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Runtime/Graphics/CustomRenderTextureTestSupport.h"

namespace CustomRenderTextureStepTests
{
// Gives the tests a way to add a use by hand; unlike the manager tests' double, it keeps the real
// time step, zone preparation and change handling.
class UsingTexture final : public CustomRenderTexture
{
public:
    using CustomRenderTexture::CustomRenderTexture;
    void Use(CustomRenderTexture& other) { AddUsedTexture(other); }
};

struct Group
{
    // The part of a zone group these tests compare. The pass is the one written on the group's
    // first zone, so it can be -1.
    int32_t pass, count;
    bool swap;
    bool operator==(const Group&) const = default;
};

class CustomRenderTextureStepTest : public CustomRenderTextureTestBase
{
protected:
    static UsingTexture* MakeCustom(const char* name = "Custom", int32_t side = 8)
    {
        // The steps are tested by calling them on the texture directly. With the default side of
        // 8, a shift by one texture width in pixel space is a shift by 8.
        auto* texture = static_cast<UsingTexture*>(ProduceObjectOfClass<UsingTexture>(kMemBaseObject, kCreateRegistered));
        texture->AllocateAndAssignInstanceID();
        texture->SetRenderTextureDesc(Desc(side, side, 1, 0));
        texture->AwakeFromLoad(4);
        texture->SetName(name);
        return texture;
    }
    static Material* MaterialReading(std::initializer_list<const Object*> textures)
    {
        Material* material = Material::CreateMaterial(CreateRuntimeShader("Test/CustomSteps", 1), 0);
        int32_t slot = 0;
        // There are two property names, so callers pass at most two textures. An empty list gives
        // a material that reads none.
        for (const Object* texture : textures)
            material->AddSavedTexture(PropertyIDFromName(slot++ == 0 ? "_First" : "_Second"), texture->GetInstanceID());
        return material;
    }
    static std::vector<Group> Groups(const CustomRenderTexture& texture)
    {
        std::vector<Group> groups;
        for (const CustomRenderTextureZoneGroup& group : texture.m_ZoneGroups)
            groups.push_back({group.pass, group.zoneCount, group.swapBefore});
        return groups;
    }
    static std::vector<int32_t> QueuedInitialisations(const CustomRenderTexture& texture)
    {
        // Other textures may be waiting in the same queue, so it is filtered by address. The size
        // of the result tells how often this texture was queued.
        std::vector<int32_t> ids;
        for (const CustomRenderTexture* queued : CustomRenderTextureManager::Get()->GetInitializeQueue())
            if (queued == &texture)
                ids.push_back(queued->GetInstanceID());
        return ids;
    }
};

TEST_F(CustomRenderTextureStepTest, ZonesFormGroupsOfAtMostSixteenSplitBySwapsAndPasses)
{
    struct Case
    {
        const char* what;
        // A group is cut at 16 zones, so twenty give 16 and 4. A zone that needs a swap opens a
        // new group, and later zones of the same pass may join it, which is why the second case
        // ends in a group of 2 and not in two groups of 1.
        std::vector<std::pair<int32_t, bool>> zones; // pass, needs swap
        std::vector<Group> expected;
    };
    const std::vector<std::pair<int32_t, bool>> twenty(20, {-1, false});
    const Case cases[] = {
        {"twenty of one pass", twenty, {{-1, 16, false}, {-1, 4, false}}},
        {"a swap starts its own group",
         {{-1, false}, {-1, false}, {-1, true}, {-1, false}},
         {{-1, 2, false}, {-1, 2, true}}},
        {"the default pass matches -1, another does not", {{-1, false}, {2, false}, {1, false}, {1, false}},
         {{-1, 2, false}, {1, 2, false}}},
    };
    UsingTexture* texture = MakeCustom();
    // Makes -1 and 2 the same pass, so in the last case those two zones share a group, which keeps
    // the -1 of its first zone.
    texture->m_ShaderPass = 2;
    for (const Case& c : cases)
    {
        std::vector<CustomRenderTextureZone> zones;
        for (const auto& [pass, swap] : c.zones)
            zones.push_back({{0.5f, 0.5f, 0.5f}, {0.1f, 0.1f, 1.0f}, 0.0f, pass, swap});
        // Handing over zones leaves them to be prepared by the next time step. A delta of zero
        // runs that step without moving the clock.
        texture->SetUpdateZones(zones.data(), zones.size());
        texture->UpdateTime(0.0f);
        EXPECT_FALSE(texture->m_ZonesDirty);
        EXPECT_EQ(Groups(*texture), c.expected) << c.what;
        ASSERT_EQ(texture->m_ZonePrimitiveIDs.size(), zones.size()) << c.what;
        // Without wrapping, a zone's ID is its index in the list, counted on across groups: the
        // last of twenty has 19, not 3.
        EXPECT_EQ(texture->m_ZonePrimitiveIDs.back(), float(zones.size() - 1)) << c.what;
    }
}

TEST_F(CustomRenderTextureStepTest, WrappingZonesAddCopiesShiftedByTheTexture)
{
    struct Case
    {
        int32_t space;
        Vector3f center, size;
        // A zone that crosses an edge is repeated one texture size away. Centre 0.95 with size 0.2
        // reaches 1.05, so a copy goes to -0.05. One that crosses two edges needs three copies,
        // the third for the corner. In pixels 7.6 + 0.8 = 8.4 passes 8, and the copy lands at
        // -0.4. A zone wholly inside gets none.
        std::vector<std::pair<float, float>> copies;
    };
    const Case cases[] = {
        {CustomRenderTexture::kZoneSpaceNormalized, {0.95f, 0.5f, 0.5f}, {0.2f, 0.2f, 1.0f}, {{-0.05f, 0.5f}}},
        {CustomRenderTexture::kZoneSpaceNormalized, {0.05f, 0.95f, 0.5f}, {0.2f, 0.2f, 1.0f},
         {{1.05f, 0.95f}, {0.05f, -0.05f}, {1.05f, -0.05f}}},
        {CustomRenderTexture::kZoneSpacePixel, {7.6f, 4.0f, 0.5f}, {1.6f, 1.6f, 1.0f}, {{-0.4f, 4.0f}}},
        {CustomRenderTexture::kZoneSpaceNormalized, {0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 1.0f}, {}},
    };
    UsingTexture* texture = MakeCustom();
    texture->m_WrapUpdateZones = true;
    for (const Case& c : cases)
    {
        texture->m_ZoneSpace = c.space;
        const CustomRenderTextureZone zone{c.center, c.size, 0.25f, -1, false};
        texture->SetUpdateZones(&zone, 1);
        texture->PrepareUpdateZones();
        // The zone itself comes first and its copies follow, hence the i + 1 below. The size is
        // asserted so that indexing stays within the arrays.
        ASSERT_EQ(texture->m_ZoneCenters.size(), 1 + c.copies.size()) << c.center.x << "," << c.center.y;
        for (size_t i = 0; i < c.copies.size(); ++i)
        {
            EXPECT_NEAR(texture->m_ZoneCenters[i + 1].x, c.copies[i].first, 1e-5f);
            EXPECT_NEAR(texture->m_ZoneCenters[i + 1].y, c.copies[i].second, 1e-5f);
            // A copy is the same zone drawn elsewhere, so it keeps the rotation and the primitive
            // ID of its original.
            EXPECT_EQ(texture->m_ZoneSizesAndRotations[i + 1].w, 0.25f);
            EXPECT_EQ(texture->m_ZonePrimitiveIDs[i + 1], 0.0f);
        }
        // Copies count as zones of the group: the corner case makes a single group of 4.
        EXPECT_EQ(Groups(*texture), (std::vector<Group>{{-1, int32_t(1 + c.copies.size()), false}}));
    }
}

TEST_F(CustomRenderTextureStepTest, NoZonesUpdateTheWholeTexture)
{
    struct Case
    {
        int32_t space;
        // The whole texture as one zone: its centre and full size, in pixels 4 and 8 for a side of
        // 8. Depth stays at 0.5 and 1 in both spaces, and the rotation in w is 0.
        Vector4f center, size;
    };
    const Case cases[] = {
        {CustomRenderTexture::kZoneSpacePixel, {4.0f, 4.0f, 0.5f, 0.0f}, {8.0f, 8.0f, 1.0f, 0.0f}},
        {CustomRenderTexture::kZoneSpaceNormalized, {0.5f, 0.5f, 0.5f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        // A new texture for each case, since the time adds up over calls and must read exactly 0.5
        // after one.
        UsingTexture* texture = MakeCustom();
        texture->m_ZoneSpace = c.space;
        texture->UpdateTime(0.5f);
        EXPECT_EQ(texture->m_TimeSinceLastUpdate, 0.5f);
        // Nothing has created the texture explicitly, so the time step must see to that before
        // anything is drawn into it.
        EXPECT_TRUE(texture->IsCreated());
        ASSERT_EQ(texture->m_ZoneCenters.size(), 1u);
        EXPECT_EQ(texture->m_ZoneCenters[0], c.center);
        EXPECT_EQ(texture->m_ZoneSizesAndRotations[0], c.size);
        EXPECT_EQ(texture->m_ZonePrimitiveIDs[0], 0.0f);
        EXPECT_EQ(Groups(*texture), (std::vector<Group>{{-1, 1, false}}));
    }
}

TEST_F(CustomRenderTextureStepTest, ADoubleBufferedTextureKeepsASecondBufferOfItsShape)
{
    UsingTexture* texture = MakeCustom("Water");
    texture->m_DoubleBuffered = true;
    texture->UpdateTime(0.0f);
    RenderTexture* second = texture->m_SecondBuffer.Resolve();
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetName(), "Water_2");
    EXPECT_TRUE(second->IsCreated());
    // Updates go to the second buffer while the texture stays readable.
    EXPECT_EQ(texture->GetDrawTarget(), second);
    // The ID is kept as well as the pointer, because the object is destroyed later in the test and
    // the pointer must not be used after that.
    const int32_t firstID = second->GetInstanceID();

    texture->UpdateTime(0.0f);
    EXPECT_EQ(texture->m_SecondBuffer.GetInstanceID(), firstID) << "same shape: kept";

    // Release comes before the resize, as a render texture's size is fixed while it is created.
    // The next step creates it again at 16 and finds that the second buffer no longer matches.
    texture->Release();
    texture->SetWidth(16);
    texture->UpdateTime(0.0f);
    RenderTexture* replaced = texture->m_SecondBuffer.Resolve();
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced->GetInstanceID(), firstID);
    EXPECT_EQ(replaced->GetDataWidth(), 16);
    EXPECT_EQ(PPtr<RenderTexture>::FromInstanceID(firstID).Resolve(), nullptr) << "the old one is released";

    // Switching the mode off must also drop the buffer, and the draw target falls back to the
    // texture itself.
    texture->m_DoubleBuffered = false;
    texture->UpdateTime(0.0f);
    EXPECT_EQ(texture->m_SecondBuffer.Resolve(), nullptr);
    EXPECT_EQ(texture->GetDrawTarget(), texture);
}

TEST_F(CustomRenderTextureStepTest, AChangedMaterialRecordsItsStateRewiresTheUsesAndQueuesOneInitialisation)
{
    UsingTexture* texture = MakeCustom();
    UsingTexture* read = MakeCustom("Read");
    UsingTexture* initial = MakeCustom("Initial");
    UsingTexture* later = MakeCustom("Later");
    Material* update = MaterialReading({read});
    Material* init = MaterialReading({initial});
    texture->m_Material = PPtr<Material>(update);
    texture->m_InitMaterial = PPtr<Material>(init);
    texture->m_InitSource = CustomRenderTexture::kInitSourceMaterial;

    texture->UpdateTime(0.0f);
    // The hashes are what the next step compares against to notice a change, so both must be
    // recorded even though one initialisation covers the two.
    EXPECT_EQ(texture->m_MaterialHash, update->ComputeContentHash());
    EXPECT_EQ(texture->m_InitMaterialHash, init->ComputeContentHash());
    // Uses are gathered from both materials, one texture from each, and are kept on both sides:
    // the textures read also list this one as their user.
    EXPECT_EQ(texture->GetUsedTextures().size(), 2u);
    EXPECT_EQ(read->GetUsingTextures().size(), 1u);
    EXPECT_EQ(initial->GetUsingTextures().size(), 1u);
    EXPECT_EQ(QueuedInitialisations(*texture).size(), 1u);

    texture->UpdateTime(0.0f);
    EXPECT_EQ(QueuedInitialisations(*texture).size(), 1u) << "nothing changed";

    // The initialisation material changes: the update material's use of
    // "read" goes, "later" comes in.
    init->AddSavedTexture(PropertyIDFromName("_First"), later->GetInstanceID());
    // Both materials now read the same texture, so the set of uses shrinks to one: it holds a
    // texture once, however many materials read it. The links back from "read" and "initial" must
    // go too.
    update->AddSavedTexture(PropertyIDFromName("_First"), later->GetInstanceID());
    texture->UpdateTime(0.0f);
    EXPECT_EQ(texture->m_InitMaterialHash, init->ComputeContentHash());
    EXPECT_EQ(texture->GetUsedTextures().size(), 1u);
    EXPECT_TRUE(read->GetUsingTextures().empty());
    EXPECT_TRUE(initial->GetUsingTextures().empty());
    EXPECT_EQ(later->GetUsingTextures().size(), 1u);
    // The manager's Update is never called here, so the first request is still waiting, and the
    // second change must not add another beside it.
    EXPECT_EQ(QueuedInitialisations(*texture).size(), 1u) << "queued once";

    UsingTexture* realtime = MakeCustom("Realtime");
    // A realtime initialisation is not queued on request, but the hash is still recorded;
    // otherwise the same change would be found again at each step.
    realtime->m_InitMode = CustomRenderTexture::kModeRealtime;
    realtime->m_Material = PPtr<Material>(MaterialReading({}));
    realtime->UpdateTime(0.0f);
    EXPECT_NE(realtime->m_MaterialHash, 0u);
    EXPECT_TRUE(QueuedInitialisations(*realtime).empty());
}

TEST_F(CustomRenderTextureStepTest, TheFullUseSetHoldsEachTextureOnceThroughACircle)
{
    UsingTexture* a = MakeCustom("A");
    UsingTexture* b = MakeCustom("B");
    UsingTexture* c = MakeCustom("C");
    UsingTexture* d = MakeCustom("D");
    // The uses form the circle a, c, a, with b as a second way to c and d as a dead end.
    a->Use(*b);
    a->Use(*c);
    b->Use(*c);
    c->Use(*a);
    c->Use(*d);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    // Textures are listed in the order they are first reached: b, c, then a and d through c. The
    // start itself appears because the circle leads back to it, and the walk must stop there and
    // not go round again.
    a->CollectAllUsedTextureIDs(ids);
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()),
              (std::vector<int32_t>{b->GetInstanceID(), c->GetInstanceID(), a->GetInstanceID(), d->GetInstanceID()}));
    ids.clear();
    // d uses nothing, so its set is empty: a texture is not in its own set unless a circle leads
    // back to it.
    d->CollectAllUsedTextureIDs(ids);
    EXPECT_TRUE(ids.empty());

    // c is linked in both directions, used by a and b and using a and d. Destroying it must cut
    // both kinds of link, leaving a with b alone and d with no user.
    DestroySingleObject(c);
    EXPECT_EQ(a->GetUsedTextures().size(), 1u) << "a destroyed texture leaves every list";
    EXPECT_TRUE(d->GetUsingTextures().empty());
}
} // namespace CustomRenderTextureStepTests
