// The particle renderer component: its fresh settings, the consistency
// clamps, its stored form (version 6) and the upgrades of older data, what
// clears the cached vertex layout, the mesh count, the play state's hold on
// the renderer scene, camera visibility passed to the system, and the mask
// interaction property.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/StoredObjectRoundTrip.h"

namespace ParticleSystemRendererTests
{
using namespace ParticleSystemTestSupport;

// Covers the particle renderer component: its data block, how that block is stored and read, and
// its dealings with the renderer scene and the particle system. Typically a test changes fields
// through GetData or a setter, runs one operation and looks at the same data again. Serialization
// is tested two ways: bytes laid out by hand are compared with what the renderer writes, and older
// layouts are read to see the upgrades. A cached layout hash of 0 means that the layout has to be
// built again.
class ParticleRendererTest : public ParticleWorldTest
{
protected:
    ParticleSystemRenderer* NewRenderer() { return NewRegisteredObject<ParticleSystemRenderer>(); }

    ParticleSystemRenderer* SystemWithRenderer(ParticleSystem*& system)
    {
        system = NewSystem();
        ParticleSystemRenderer* renderer = NewRenderer();
        system->GetGameObject().AddComponentInternal(renderer);
        return renderer;
    }
};

std::vector<uint8_t> StreamsOf(const ParticleSystemRendererData& d)
{
    // The count stops at the end marker, 46, and the extra 1 takes the marker into the result.
    // Even a full list of 46 streams has its marker inside the array, at index 46.
    return std::vector<uint8_t>(d.m_VertexStreams, d.m_VertexStreams + CountParticleVertexStreams(d.m_VertexStreams) + 1);
}

TEST_F(ParticleRendererTest, AFreshRendererHasTheDefaultSettingsAndLoadingGivesItTwoMaterialSlots)
{
    ParticleSystemRenderer* renderer = NewRenderer();
    EXPECT_EQ(renderer->GetRendererKind(), kRendererParticleSystem);
    EXPECT_EQ(renderer->GetShadowCastingMode(), 0u);
    EXPECT_FALSE(renderer->GetReceiveShadows());
    EXPECT_EQ(renderer->GetFlags() & kRendererProbeUsageMask, 0u);
    const ParticleSystemRendererData& d = renderer->GetData();
    EXPECT_EQ(d.m_RenderMode, kParticleRenderModeBillboard);
    EXPECT_EQ(d.m_SortMode, kParticleSortModeNone);
    EXPECT_EQ(d.m_MinParticleSize, 0.0f);
    EXPECT_EQ(d.m_MaxParticleSize, 0.5f);
    EXPECT_EQ(d.m_LengthScale, 2.0f);
    EXPECT_EQ(d.m_NormalDirection, 1.0f);
    EXPECT_TRUE(d.m_EnableGPUInstancing && d.m_ApplyActiveColorSpace && d.m_AllowRoll);
    EXPECT_FALSE(d.m_UseCustomVertexStreams);
    EXPECT_EQ(StreamsOf(d), (std::vector<uint8_t>{0, 1, 3, 4, 46}));
    // The slot count grows in steps: a reset leaves one material slot and loading raises it to
    // two, the second being the trail's.
    renderer->AfterReset();
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    renderer->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(renderer->GetMaterialCount(), 2);
}

TEST_F(ParticleRendererTest, CheckConsistencyClampsSizesNormalAndFlip)
{
    struct Case
    {
        float min, max, normal;
        Vector3f flip;
        float wantMin, wantMax, wantNormal;
        Vector3f wantFlip;
    };
    // Each row gives the inputs, then the same values after the clamp. In the second the maximum
    // 0.2 lies under the minimum 0.3, and it is the maximum that is raised. The normal and the
    // flip components are held to 0..1, so 1.5 becomes 1 and -0.5 becomes 0.
    const Case cases[] = {
        {-1.0f, 0.2f, 0.5f, Vector3f(0, 0, 0), 0.0f, 0.2f, 0.5f, Vector3f(0, 0, 0)},
        {0.3f, 0.2f, 1.5f, Vector3f(-0.5f, 0.25f, 2.0f), 0.3f, 0.3f, 1.0f, Vector3f(0.0f, 0.25f, 1.0f)},
        {0.0f, 1.0f, -2.0f, Vector3f(1, 1, 1), 0.0f, 1.0f, 0.0f, Vector3f(1, 1, 1)},
    };
    ParticleSystemRenderer* renderer = NewRenderer();
    for (const Case& c : cases)
    {
        ParticleSystemRendererData& d = renderer->GetData();
        d.m_MinParticleSize = c.min;
        d.m_MaxParticleSize = c.max;
        d.m_NormalDirection = c.normal;
        d.m_Flip = c.flip;
        renderer->CheckConsistency();
        EXPECT_EQ(d.m_MinParticleSize, c.wantMin);
        EXPECT_EQ(d.m_MaxParticleSize, c.wantMax);
        EXPECT_EQ(d.m_NormalDirection, c.wantNormal);
        EXPECT_EQ(d.m_Flip.x, c.wantFlip.x);
        EXPECT_EQ(d.m_Flip.y, c.wantFlip.y);
        EXPECT_EQ(d.m_Flip.z, c.wantFlip.z);
    }
}

// The particle renderer's own bytes, after the renderer's.
struct StoredTail
{
    // Values are appended back to back with no padding, so whoever builds a fixture has to put in
    // the alignment bytes by hand.
    std::vector<uint8_t> bytes;
    template <class T>
    void Put(T value)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
};

TEST_F(ParticleRendererTest, TheBinaryFormIsTheFieldsInOrderAndReadsBackEqual)
{
    ParticleSystemRenderer* renderer = NewRenderer();
    Mesh* mesh = NewRegisteredObject<Mesh>();
    ParticleSystemRendererData& d = renderer->GetData();
    d.m_RenderMode = kParticleRenderModeMesh;
    d.m_SortMode = kParticleSortModeYoungestInFront;
    const float floats[8] = {0.1f, 0.7f, 0.25f, 0.5f, 3.0f, -1.0f, 0.75f, 0.125f};
    // One copy fills eight float fields in a row, starting at m_MinParticleSize. It depends on
    // them being declared next to each other in the order in which they are stored.
    std::memcpy(&d.m_MinParticleSize, floats, sizeof(floats));
    d.m_RenderAlignment = kParticleRenderSpaceFacing;
    d.m_Pivot = Vector3f(1, 2, 3);
    d.m_Flip = Vector3f(0.5f, 0, 1);
    d.m_UseCustomVertexStreams = true;
    d.m_AllowRoll = false;
    // The two 7s behind the end marker must not reach the stored form, so the fixture below lists
    // three streams.
    const uint8_t streams[] = {0, 3, 4, 46, 7, 7};
    std::memcpy(d.m_VertexStreams, streams, sizeof(streams));
    renderer->SetMeshInstanceID(2, mesh->GetInstanceID());
    renderer->SetMaskInteraction(2);

    StoredTail fixture;
    // Render mode 4 and sort mode 3 take 16 bits each, so the floats that follow start at byte 4
    // without padding.
    fixture.Put<uint16_t>(4);
    fixture.Put<uint16_t>(3);
    for (float f : floats)
        fixture.Put(f);
    fixture.Put<int32_t>(3);
    for (float f : {1.0f, 2.0f, 3.0f, 0.5f, 0.0f, 1.0f})
        fixture.Put(f);
    // Four one-byte flags fill a word. The one switched off above, m_AllowRoll, is the last.
    for (uint8_t b : {1, 1, 1, 0})
        fixture.Put(b);
    fixture.Put<int32_t>(3); // the streams before the end marker
    // Streams 0, 3 and 4, then one zero byte that brings the list up to a multiple of four.
    for (uint8_t b : {0, 3, 4, 0})
        fixture.Put(b);
    // An empty slot is stored like a filled one, with a zero id, so the four slots take 4 * 12 =
    // 48 bytes whatever they hold.
    for (int slot = 0; slot < 4; ++slot)
    {
        fixture.Put<int32_t>(slot == 2 ? mesh->GetInstanceID() : 0);
        fixture.Put<int64_t>(0);
    }
    fixture.Put<int32_t>(2);

    const dynamic_array<uint8_t> written = WriteStoredObject(*renderer);
    ASSERT_GE(written.size(), fixture.bytes.size());
    // Compared from the end, since the base renderer's fields come first and their length does not
    // matter here. The tail itself is 128 bytes.
    EXPECT_EQ(std::vector<uint8_t>(written.end() - fixture.bytes.size(), written.end()), fixture.bytes);

    ParticleSystemRenderer* read = NewRenderer();
    // A non-zero hash set beforehand, so that the 0 expected after the read has to come from the
    // read.
    read->GetData().m_LayoutHash = 5;
    ReadStoredObject(*read, written);
    const ParticleSystemRendererData& r = read->GetData();
    EXPECT_EQ(r.m_RenderMode, 4);
    EXPECT_EQ(r.m_SortMode, 3);
    EXPECT_EQ(std::memcmp(&r.m_MinParticleSize, floats, sizeof(floats)), 0);
    EXPECT_EQ(r.m_RenderAlignment, 3);
    EXPECT_EQ(r.m_Pivot.z, 3.0f);
    EXPECT_EQ(r.m_Flip.x, 0.5f);
    EXPECT_TRUE(r.m_UseCustomVertexStreams);
    EXPECT_FALSE(r.m_AllowRoll);
    EXPECT_EQ(StreamsOf(r), (std::vector<uint8_t>{0, 3, 4, 46}));
    EXPECT_EQ(read->GetMeshInstanceID(2), mesh->GetInstanceID());
    EXPECT_EQ(read->GetMaskInteraction(), 2);
    EXPECT_EQ(r.m_LayoutHash, 0u) << "a read rebuilds the layout";

    // A list without its end marker in its first 46 entries is stored as 46 streams.
    for (int i = 0; i < kParticleStreamListBytes; ++i)
        d.m_VertexStreams[i] = static_cast<uint8_t>(i % 46);
    // The loop wrote values from 0 to 45, so no entry equals the marker 46, and this puts an
    // ordinary value where the marker would stand. The read is expected to take 46 streams and set
    // the marker at index 46 itself.
    d.m_VertexStreams[46] = 12;
    const dynamic_array<uint8_t> full = WriteStoredObject(*renderer);
    ReadStoredObject(*read, full);
    EXPECT_EQ(CountParticleVertexStreams(r.m_VertexStreams), 46);
    EXPECT_EQ(r.m_VertexStreams[45], 45);
    EXPECT_EQ(r.m_VertexStreams[46], 46);
}

// An older stored form: the fields the upgrades look at.
struct OlderRenderer
{
    int32_t version = 6;
    uint16_t renderMode = 0;
    Vector3f pivot = Vector3f(0, 0, 0);
    bool instancing = true;
    bool colorSpace = true;
    // The two with... flags decide whether a field is written at all, because its absence is a
    // case of its own: version 2 without a mask ends up with the list 0, 1, 3, 4, 5.
    bool withMask = false;
    int32_t mask = 0;
    dynamic_array<uint8_t> streams{kMemTempAlloc};
    bool withStreams = false;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(renderMode, "m_RenderMode");
        transfer.Transfer(pivot, "m_Pivot");
        transfer.Transfer(instancing, "m_EnableGPUInstancing");
        transfer.Transfer(colorSpace, "m_ApplyActiveColorSpace");
        transfer.Align();
        if (withStreams)
            transfer.Transfer(streams, "m_VertexStreams");
        if (withMask)
            transfer.Transfer(mask, "m_VertexStreamMask");
    }
};

TEST_F(ParticleRendererTest, TheTolerantReadUpgradesOlderVersions)
{
    struct Case
    {
        const char* what;
        int32_t version;
        uint16_t renderMode;
        Vector3f pivot;
        bool withMask;
        int32_t mask;
        Vector3f wantPivot;
        int32_t wantAlignment;
        bool wantInstancing, wantColorSpace, wantCustom;
        // Mask 9 is bits 0 and 3 and gives streams 0 and 3, so in 1 + 8 + 64 the last bit accounts
        // for both 10 and 11. In version 1 mask 9 also turns custom streams on, while 27 gives the
        // list 0, 1, 3, 4, 5 and leaves them off.
        std::vector<uint8_t> wantStreams;
    };
    const std::vector<uint8_t> kDefault{0, 1, 3, 4, 46};
    // The upgrades add up with age. Version 5 loses colour space, version 4 instancing as well; at
    // version 3 a stretched renderer also has its pivot halved, (1, 2) to (0.5, 1), and a mesh
    // renderer gets alignment 2.
    const Case cases[] = {
        {"v6 as stored", 6, 1, Vector3f(1, 2, 0), false, 0, Vector3f(1, 2, 0), 0, true, true, false, kDefault},
        {"v3 stretch halves the pivot", 3, 1, Vector3f(1, 2, 0), false, 0, Vector3f(0.5f, 1, 0), 0, false, false, false, kDefault},
        {"v3 mesh aligns locally", 3, 4, Vector3f(1, 2, 0), false, 0, Vector3f(1, 2, 0), 2, false, false, false, kDefault},
        {"v4 drops instancing and colour space", 4, 0, Vector3f(0, 0, 0), false, 0, Vector3f(0, 0, 0), 0, false, false, false, kDefault},
        {"v5 drops colour space", 5, 0, Vector3f(0, 0, 0), false, 0, Vector3f(0, 0, 0), 0, true, false, false, kDefault},
        {"v2 without a mask", 2, 0, Vector3f(0, 0, 0), false, 0, Vector3f(0, 0, 0), 0, false, false, false, {0, 1, 3, 4, 5, 46}},
        {"v2 mask 1+8+64", 2, 0, Vector3f(0, 0, 0), true, 1 + 8 + 64, Vector3f(0, 0, 0), 0, false, false, false, {0, 3, 10, 11, 46}},
        {"v1 mask 27", 1, 0, Vector3f(0, 0, 0), true, 27, Vector3f(0, 0, 0), 0, false, false, false, {0, 1, 3, 4, 5, 46}},
        {"v1 another mask", 1, 0, Vector3f(0, 0, 0), true, 9, Vector3f(0, 0, 0), 0, false, false, true, {0, 3, 46}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Instancing and colour space stay at their default of true, so a false result comes from
        // the upgrade and not from the stored value.
        OlderRenderer stored;
        stored.version = c.version;
        stored.renderMode = c.renderMode;
        stored.pivot = c.pivot;
        stored.withMask = c.withMask;
        stored.mask = c.mask;
        ParticleSystemRenderer* renderer = NewRenderer();
        ReadStoredLayout(*renderer, stored, "ParticleSystemRenderer");
        const ParticleSystemRendererData& d = renderer->GetData();
        EXPECT_EQ(d.m_Pivot.x, c.wantPivot.x);
        EXPECT_EQ(d.m_Pivot.y, c.wantPivot.y);
        EXPECT_EQ(d.m_RenderAlignment, c.wantAlignment);
        EXPECT_EQ(d.m_EnableGPUInstancing, c.wantInstancing);
        EXPECT_EQ(d.m_ApplyActiveColorSpace, c.wantColorSpace);
        EXPECT_EQ(d.m_UseCustomVertexStreams, c.wantCustom);
        EXPECT_EQ(StreamsOf(d), c.wantStreams);
    }
}

TEST_F(ParticleRendererTest, AStoredListLongerThan46KeepsItsFirst46WithOneWarning)
{
    OlderRenderer stored;
    stored.withStreams = true;
    // The values wrap at 40 and so miss the end marker 46, which would cut the list short. Entry
    // 45 holds 45 - 40 = 5.
    for (int i = 0; i < 60; ++i)
        stored.streams.push_back(static_cast<uint8_t>(i % 40));
    ParticleSystemRenderer* renderer = NewRenderer();
    ScopedLogCapture capture;
    ReadStoredLayout(*renderer, stored, "ParticleSystemRenderer");
    const ParticleSystemRendererData& d = renderer->GetData();
    EXPECT_EQ(CountParticleVertexStreams(d.m_VertexStreams), 46);
    EXPECT_EQ(d.m_VertexStreams[45], 5);
    EXPECT_EQ(d.m_VertexStreams[46], 46);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "The vertex stream list of 60 entries keeps its first 46");
    EXPECT_EQ(capture.Entry(0).instanceID, renderer->GetInstanceID());
}

TEST_F(ParticleRendererTest, TheLayoutHashIsClearedByMaterialSlotZeroAndByAReadThatChangesTheRenderMode)
{
    ParticleSystemRenderer* renderer = NewRenderer();
    renderer->SetMaterialCount(2);
    renderer->UpdateVertexLayout(false, nullptr);
    const uint32_t hash = renderer->GetData().m_LayoutHash;
    ASSERT_NE(hash, 0u);
    renderer->SetMaterial(0, 1);
    EXPECT_EQ(renderer->GetData().m_LayoutHash, hash) << "the trail material";
    // Setting slot 0 clears the hash even with id 0, so the reset does not wait for a real
    // material.
    renderer->SetMaterial(0, 0);
    EXPECT_EQ(renderer->GetData().m_LayoutHash, 0u);

    // A remap that changes nothing keeps the layout; a read that changes the
    // render mode clears it, whatever the list.
    renderer->UpdateVertexLayout(false, nullptr);
    // Hands back the id it was given, so the remap visits the references and changes none of them.
    struct SameIDs : GenerateIDFunctor
    {
        int32_t MapInstanceID(int32_t id, uint32_t) override { return id; }
    } same;
    PPtrRemapTransfer remap;
    remap.SetGenerateIDFunctor(&same);
    renderer->VirtualTransfer(remap);
    EXPECT_NE(renderer->GetData().m_LayoutHash, 0u);
    ParticleSystemRenderer* mesh = NewRenderer();
    mesh->GetData().m_RenderMode = kParticleRenderModeMesh;
    ASSERT_EQ(renderer->GetData().m_RenderMode, 0);
    ReadStoredObject(*renderer, WriteStoredObject(*mesh));
    EXPECT_EQ(renderer->GetData().m_LayoutHash, 0u);
}

TEST_F(ParticleRendererTest, EveryResolvingMeshSlotCounts)
{
    ParticleSystemRenderer* renderer = NewRenderer();
    Mesh* mesh = NewRegisteredObject<Mesh>();
    renderer->SetMeshInstanceID(2, mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetMeshCount(), 1);
    // Slot 2 is the one that was filled, yet its mesh sits at cache index 0, so a slot number is
    // no index into the cache.
    EXPECT_EQ(renderer->GetData().m_CachedMeshes[0], mesh) << "packed at the front";
    renderer->SetMeshInstanceID(3, 123456);
    EXPECT_EQ(renderer->GetMeshCount(), 1) << "a slot that resolves to nothing";
    // Deletion alone has to empty the cache; GetMeshCount is not called again before the next look
    // at it.
    DestroySingleObject(mesh);
    EXPECT_EQ(renderer->GetData().m_CachedMeshes[0], nullptr) << "a deleted mesh leaves the cache";
}

TEST_F(ParticleRendererTest, AStoppedSystemsRendererLeavesTheSceneAndComesBackWhenItPlays)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = SystemWithRenderer(system);
    ASSERT_TRUE(renderer->IsInRendererScene());
    // Takes the renderer out of the scene on the system's behalf and leaves its enabled flag
    // alone, which keeps a stopped system apart from a disabled renderer.
    renderer->SetVisible(false, system);
    EXPECT_FALSE(renderer->IsInRendererScene());
    EXPECT_TRUE(renderer->GetEnabled());
    system->Play(true);
    EXPECT_TRUE(renderer->IsInRendererScene());
}

TEST_F(ParticleRendererTest, CameraVisibilityReachesTheSystemsCulling)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = SystemWithRenderer(system);
    system->GetReadOnlyState().cullingMode = kParticleCullingPause;
    system->Play(true);
    // A live index of 0 or more places the system among the running ones; the -1 below means that
    // culling took it out.
    ASSERT_GE(system->GetLiveIndex(), 0);
    renderer->BecameInvisible();
    EXPECT_EQ(system->GetState().culled, 1);
    EXPECT_EQ(system->GetLiveIndex(), -1);
    renderer->BecameVisible();
    EXPECT_EQ(system->GetState().culled, 0);
    EXPECT_GE(system->GetLiveIndex(), 0);
    EXPECT_TRUE(renderer->IsVisibleInScene());
}

TEST_F(ParticleRendererTest, MaskInteractionEnabledIsOneExactlyWhenTheInteractionIsNotNone)
{
    ParticleSystemRenderer* renderer = NewRenderer();
    const ShaderPropertyID name = PropertyIDFromName("_MaskInteractionEnabled");
    // Ending on 0 again shows that the property goes back to 0 and does not stay at 1 once it has
    // been set.
    for (int32_t interaction : {0, 1, 2, 0})
    {
        renderer->SetMaskInteraction(interaction);
        const float* value = renderer->GetCustomProperties()->FindFloat(name);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, interaction != 0 ? 1.0f : 0.0f) << interaction;
    }
}
} // namespace ParticleSystemRendererTests
