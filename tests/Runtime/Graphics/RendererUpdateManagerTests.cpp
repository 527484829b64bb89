// The renderer update manager over the transform change dispatch: each kind's
// change system, the three phases of a pass, up-to-date renderers costing
// nothing, dirty marking, extra change bits, single-renderer updates, the
// per-frame callbacks, the default job data and the systems going with the
// manager.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Graphics/DefaultRendererJobData.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "tests/Runtime/Graphics/RendererTestSupport.h"

namespace RendererUpdateManagerTests
{
// Log shared by the recording callbacks below. Each one appends a single string as it runs, so
// comparing the whole vector checks which callbacks ran, in what order and with what arguments,
// and a missing or surplus call fails the test as well.
std::vector<std::string> gCalls;

// Adds the kind to the job data, because the update and finalize callbacks get no kind argument
// and can only learn it from the data the prepare callback returned.
struct RecordedJob : RendererUpdateJobData
{
    RendererKind kind = kRendererUnknown;
};
// One slot per kind in static storage, so a pointer returned by a prepare callback stays valid
// through the pass and the tests can still read the slot afterwards. The slots are not reset
// between tests, and the index must be below kRendererKindCount.
RecordedJob gJobs[kRendererKindCount];

// Hands out the kind's slot with only the kind written. The system bit that RecordUpdate compares
// against is not set here, so it has to come from the manager between prepare and update.
RendererUpdateJobData* RecordPrepare(RendererScene&, int32_t flag, RendererKind kind)
{
    gCalls.push_back("prepare " + std::to_string(kind) + " " + std::to_string(flag));
    gJobs[kind].kind = kind;
    return &gJobs[kind];
}

// Stands for the scene's nodes in the recorded job data.
SceneNode* const kSomeNodes = reinterpret_cast<SceneNode*>(&gJobs[0]);

// The single-renderer counterpart of RecordPrepare. It also plants kSomeNodes on every call, which
// lets a test see whether the manager replaced the node pointer after this callback returned.
RendererUpdateJobData* RecordPrepareSingle(RendererScene&, Renderer& renderer, int32_t)
{
    gCalls.push_back("single " + std::to_string(renderer.GetRendererKind()));
    gJobs[renderer.GetRendererKind()].kind = renderer.GetRendererKind();
    // The marker is only compared with, and the recorders never follow it, so its odd origin does
    // no harm here.
    gJobs[renderer.GetRendererKind()].sceneNodes = kSomeNodes;
    return &gJobs[renderer.GetRendererKind()];
}

// Logs the kind, the number of renderers and the reason for the update. Only the first renderer's
// change bits are read: "own" means the kind's own system bit is set, "extra" that the update came
// from other bits alone. The downcast holds only for kinds registered with the recording prepare
// callbacks, which return RecordedJob slots.
void RecordUpdate(RendererUpdateJobData& data, const TransformAccess*, const uint64_t* bits, uint32_t count)
{
    const RecordedJob& job = static_cast<RecordedJob&>(data);
    gCalls.push_back("update " + std::to_string(job.kind) + " x" + std::to_string(count) + ((bits[0] & job.kindSystemBit) ? " own" : " extra"));
}

// Takes the kind from the data, so a correct entry also shows that the pointer from prepare
// reached finalize.
void RecordFinalize(RendererUpdateJobData* data, int32_t)
{
    gCalls.push_back("finalize " + std::to_string(static_cast<RecordedJob*>(data)->kind));
}

class RendererUpdateManagerTest : public RendererWorldTest
{
protected:
    void SetUp() override
    {
        RendererWorldTest::SetUp();
        // The log is a global, so entries from an earlier test would otherwise end up in this
        // test's comparison.
        gCalls.clear();
    }
    // Registers a kind with all four recorders. The extra bits are a mask of other change systems
    // that should also cause an update of this kind, besides the system the manager holds for it.
    void Register(RendererUpdateManager& manager, RendererKind kind, uint64_t extraBits = 0)
    {
        manager.RegisterRendererKind(kind, extraBits, &RecordUpdate, &RecordPrepare, &RecordPrepareSingle, &RecordFinalize);
    }
    // A test renderer of the kind, on an inactive game object out of the
    // scene unless asked otherwise: tracked by the given manager only.
    TestRenderer* MakeOfKind(RendererUpdateManager& manager, RendererKind kind, bool inScene = false)
    {
        Transform* transform = Make("Tracked", nullptr, inScene);
        TestRenderer* renderer = NewRegisteredObject<TestRenderer>();
        // The kind has to be set before the renderer is tracked, since the manager keeps a
        // separate change system for each kind.
        renderer->SetKindForTests(kind);
        transform->GetGameObject().AddComponentInternal(renderer);
        manager.SetRendererTracked(*renderer);
        return renderer;
    }
};

// Runs two kinds through full passes and single-kind passes. In the log sprite masks are kind 9
// and sprite shapes kind 10, and the phases are grouped across kinds: both prepares, then the
// updates, then both finalizes.
TEST_F(RendererUpdateManagerTest, EveryKindPreparesThenUpdatesThenFinalizes)
{
    RendererUpdateManager manager;
    manager.UpdateRendererBoundingVolumes(GetRendererScene());
    EXPECT_TRUE(gCalls.empty()) << "no kind, nothing to call";

    Register(manager, kRendererSpriteMask);
    Register(manager, kRendererSpriteShape);
    EXPECT_STREQ(GetTransformChangeDispatch().GetSystemName(manager.GetKindSystem(kRendererSpriteMask)), "SpriteMask");
    // The shift binds tighter than the bitwise and, so this tests the one bit at the kind's system
    // index.
    EXPECT_NE(manager.GetSystemsMask() & 1ull << manager.GetKindSystem(kRendererSpriteShape), 0u);
    TestRenderer* mask = MakeOfKind(manager, kRendererSpriteMask);
    MakeOfKind(manager, kRendererSpriteShape);
    EXPECT_FALSE(manager.IsRendererUpToDate(*mask)) << "tracking marks it changed";

    manager.UpdateRendererBoundingVolumes(GetRendererScene());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"prepare 9 1", "prepare 10 1", "update 9 x1 own", "update 10 x1 own", "finalize 9",
                                                "finalize 10"}));
    EXPECT_TRUE(manager.IsRendererUpToDate(*mask));

    gCalls.clear();
    manager.UpdateRendererBoundingVolumes(GetRendererScene());
    // Registered kinds are still prepared and finalized when none of their renderers changed; only
    // the update call is left out.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"prepare 9 1", "prepare 10 1", "finalize 9", "finalize 10"})) << "nothing moved";

    gCalls.clear();
    manager.MarkRendererDirty(*mask);
    manager.UpdateKindBoundingVolumes(GetRendererScene(), kRendererSpriteMask);
    manager.UpdateKindBoundingVolumes(GetRendererScene(), kRendererSpriteMask);
    // Tilemaps were never registered with this manager, so this call must add nothing to the log.
    manager.UpdateKindBoundingVolumes(GetRendererScene(), kRendererTilemap);
    // The first call gives three entries and clears the change, the second gives only prepare and
    // finalize, and the third gives none.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"prepare 9 1", "update 9 x1 own", "finalize 9", "prepare 9 1", "finalize 9"}));

    // The same through full passes: the dirty renderer once, then nothing.
    gCalls.clear();
    manager.MarkRendererDirty(*mask);
    EXPECT_FALSE(manager.IsRendererUpToDate(*mask));
    manager.UpdateRendererBoundingVolumes(GetRendererScene());
    manager.UpdateRendererBoundingVolumes(GetRendererScene());
    // Nine entries: five from the first pass, where only kind 9 has a changed renderer and so an
    // update, and four from the second, where neither kind has one.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"prepare 9 1", "prepare 10 1", "update 9 x1 own", "finalize 9", "finalize 10", "prepare 9 1",
                                                "prepare 10 1", "finalize 9", "finalize 10"}));
}

// Checks that a change reported by a foreign system alone is enough to update a kind that listed
// that system's bit at registration.
TEST_F(RendererUpdateManagerTest, ExtraChangeBitsAloneUpdateTheirKind)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // A system registered directly with the dispatch, outside the manager. Its index becomes the
    // bit passed as the trail kind's extra bits.
    int32_t extra = dispatch.RegisterSystem("Extra", 0);
    RendererUpdateManager manager;
    Register(manager, kRendererTrail, 1ull << extra);
    TestRenderer* trail = MakeOfKind(manager, kRendererTrail);
    // Uses up the change that tracking set on the new renderer. Without this pass the later update
    // would carry the kind's own bit and be logged as "own".
    manager.UpdateRendererBoundingVolumes(GetRendererScene());
    gCalls.clear();

    const TransformAccess access = trail->GetGameObject().GetTransformPtr()->GetTransformAccess();
    // Raises a change for the extra system by hand: the transform is made of interest to it, the
    // bit is set in the transform's mask and in the hierarchy's combined mask, and the hierarchy
    // is queued. The kind's own bit stays clear throughout.
    dispatch.SetSystemInterested(*access.hierarchy, access.index, extra, true);
    access.hierarchy->systemChanged[access.index] |= 1ull << extra;
    access.hierarchy->combinedSystemChanged |= 1ull << extra;
    dispatch.QueueHierarchy(*access.hierarchy);
    // The up-to-date answer takes the extra bits into account too, not just the kind's own system.
    EXPECT_FALSE(manager.IsRendererUpToDate(*trail));
    manager.UpdateRendererBoundingVolumes(GetRendererScene());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"prepare 5 1", "update 5 x1 extra", "finalize 5"}));
    // The test registered this system itself, outside the manager, so it also has to give it back
    // to the shared dispatch.
    dispatch.UnregisterSystem(extra);
}

// Covers the single-renderer path, which runs the same three phases for one renderer but does
// nothing when that renderer has no pending change.
TEST_F(RendererUpdateManagerTest, OneRendererIsUpdatedAloneOnlyWhenItMoved)
{
    RendererUpdateManager manager;
    Register(manager, kRendererSpriteMask);
    TestRenderer* renderer = MakeOfKind(manager, kRendererSpriteMask);
    manager.UpdateSingleRendererBounds(*renderer, GetRendererScene());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"single 9", "update 9 x1 own", "finalize 9"}));
    gCalls.clear();
    manager.UpdateSingleRendererBounds(*renderer, GetRendererScene());
    manager.UpdateRendererBoundingVolumes(GetRendererScene());
    // The second single update logs nothing, not even a prepare; both entries come from the full
    // pass. That pass has no update either, because the first single update already consumed the
    // change.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"prepare 9 1", "finalize 9"})) << "up to date: the single update cleared its bits";

    gCalls.clear();
    // Moving the transform is enough to make the renderer out of date; no explicit dirty marking
    // is needed.
    renderer->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(1, 2, 3));
    EXPECT_FALSE(manager.IsRendererUpToDate(*renderer));
    manager.UpdateSingleRendererBounds(*renderer, GetRendererScene());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"single 9", "update 9 x1 own", "finalize 9"}));

    manager.SetRendererUntracked(*renderer);
    // False therefore has two meanings, changed or not tracked, and a caller cannot tell them
    // apart from this answer alone.
    EXPECT_FALSE(manager.IsRendererUpToDate(*renderer)) << "not tracked any more";
}

// Checks both ways a kind's system ends: by unregistering the kind, and by the destruction of a
// manager that still has kinds registered.
TEST_F(RendererUpdateManagerTest, TheManagerTakesItsSystemsWithIt)
{
    int32_t system = -1;
    int32_t tilemapSystem = -1;
    {
        // The inner scope ends the manager's life before the names are checked, so its destructor
        // has already run by then.
        RendererUpdateManager manager;
        Register(manager, kRendererSpriteMask);
        system = manager.GetKindSystem(kRendererSpriteMask);
        manager.UnregisterRendererKind(kRendererSpriteMask);
        EXPECT_FALSE(manager.IsKindRegistered(kRendererSpriteMask));
        EXPECT_EQ(manager.GetKindSystem(kRendererSpriteMask), -1);
        Register(manager, kRendererSpriteShape);
        Register(manager, kRendererTilemap);
        // The indices must be copied out while the manager lives, because the checks after the
        // scope have no manager left to ask.
        system = manager.GetKindSystem(kRendererSpriteShape);
        tilemapSystem = manager.GetKindSystem(kRendererTilemap);
    }
    // A released index still answers with a name, now marked as old, which shows that the
    // destructor gave back the systems of both remaining kinds.
    EXPECT_STREQ(GetTransformChangeDispatch().GetSystemName(system), "(old SpriteShapeRenderer)");
    EXPECT_STREQ(GetTransformChangeDispatch().GetSystemName(tilemapSystem), "(old TilemapRenderer)");
}

// The per-frame callback receives no kind, so the template parameter gives each kind a function of
// its own that can name itself in the log.
template <int kKind>
void RecordPerFrame(RendererScene&, uint32_t frameIndex)
{
    gCalls.push_back("frame " + std::to_string(kKind) + " " + std::to_string(frameIndex));
}

// The order of the calls follows the kind numbers, not the order in which the callbacks were set:
// mesh is kind 1 and line is kind 6, although line is set first.
TEST_F(RendererUpdateManagerTest, PerFrameCallbacksRunInKindOrderWithTheFrameIndex)
{
    RendererUpdateManager manager;
    manager.OncePerFrameUpdate(GetRendererScene());
    EXPECT_TRUE(gCalls.empty()) << "entries start without one";

    Register(manager, kRendererLine);
    manager.SetPerFrameCallback(kRendererLine, &RecordPerFrame<kRendererLine>);
    // A kind need not be registered for its per-frame callback.
    manager.SetPerFrameCallback(kRendererMesh, &RecordPerFrame<kRendererMesh>);
    manager.OncePerFrameUpdate(GetRendererScene());
    // Only these calls move the frame index. The per-frame update passes it on unchanged, so the
    // next update sees 2.
    manager.AdvanceFrameIndex();
    manager.AdvanceFrameIndex();
    // Setting null takes the callback away, which leaves line as the only kind called in the
    // second update.
    manager.SetPerFrameCallback(kRendererMesh, nullptr);
    manager.OncePerFrameUpdate(GetRendererScene());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"frame 1 0", "frame 6 0", "frame 6 2"}));
    EXPECT_EQ(manager.GetFrameIndex(), 2u);
}

TEST_F(RendererUpdateManagerTest, TheMarkersAreRegisteredAndThePerFrameStepIsMarked)
{
    // Remembers whether a profiler already existed, so that the test destroys only one it created
    // itself.
    const bool ownProfiler = !GetProfilerManager();
    if (ownProfiler)
        CreateProfilerManager();
    ProfilerManager& profiler = *GetProfilerManager();
    // The markers are looked up before this test constructs a manager, so it does not rely on its
    // own manager instance to register them.
    for (const char* name : {"PrepareUpdateRendererBoundingVolumes", "UpdateRendererBoundingVolumes", "FinalizeUpdateRendererBoundingVolumes",
                             "Renderers.DebugDataAlloc", "Renderers.OncePerFrameUpdate"})
        EXPECT_NE(profiler.FindMarker(name), nullptr) << name;

    ProfilerMarker* marker = profiler.FindMarker("Renderers.OncePerFrameUpdate");
    ASSERT_NE(marker, nullptr);
    // The callback is a captureless lambda, as a plain function pointer needs, and can still reach
    // a static local. The separate assignment starts the count over when the test is repeated in
    // one process.
    static int32_t sEvents = 0;
    sEvents = 0;
    ProfilerEventCallbackNode node;
    node.callback = [](const ProfilerMarker*, uint16_t, uint16_t, const void*, void*) { ++sEvents; };
    profiler.AddEventCallback(*marker, node);
    RendererUpdateManager manager;
    manager.OncePerFrameUpdate(GetRendererScene());
    // The node lives on this function's stack, so it has to be detached before the function
    // returns.
    profiler.RemoveEventCallback(*marker, node);
    EXPECT_EQ(sEvents, 2) << "one begin, one end";
    if (ownProfiler)
        DestroyProfilerManager();
}

// Compares a single update inside and outside the scene. Both run all three phases, but only a
// renderer in the scene keeps the node pointer its prepare callback returned.
TEST_F(RendererUpdateManagerTest, ASingleRendererOutsideTheSceneGetsNoNodes)
{
    RendererUpdateManager manager;
    Register(manager, kRendererSpriteMask);
    const struct
    {
        bool inScene;
        bool nodesKept;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases)
    {
        TestRenderer* renderer = MakeOfKind(manager, kRendererSpriteMask, c.inScene);
        // Confirms that the fixture really produced the wanted scene state before anything is
        // concluded from it.
        ASSERT_EQ(renderer->GetSceneHandle() != kInvalidSceneHandle, c.inScene);
        gCalls.clear();
        manager.UpdateSingleRendererBounds(*renderer, GetRendererScene());
        EXPECT_EQ(gCalls, (std::vector<std::string>{"single 9", "update 9 x1 own", "finalize 9"})) << c.inScene;
        // RecordPrepareSingle writes the marker each time, so finding another value here means the
        // manager overwrote it after prepare, not that an old value was left over.
        EXPECT_EQ(gJobs[kRendererSpriteMask].sceneNodes == kSomeNodes, c.nodesKept) << c.inScene;
        // No recorder writes the systems mask, so a match shows that the manager filled it in.
        EXPECT_EQ(gJobs[kRendererSpriteMask].systemsMask, manager.GetSystemsMask());
    }
}

// Sends a kind number of 40 through every entry point that takes a renderer or a kind. Each must
// return without calling back; the recorders index gJobs by kind and have no slot for it.
TEST_F(RendererUpdateManagerTest, KindsPastTheTableAreNeverTracked)
{
    RendererUpdateManager manager;
    Register(manager, kRendererSpriteMask);
    TestRenderer* renderer = MakeOfKind(manager, static_cast<RendererKind>(40));
    manager.MarkRendererDirty(*renderer);
    manager.UpdateSingleRendererBounds(*renderer, GetRendererScene());
    manager.UpdateKindBoundingVolumes(GetRendererScene(), static_cast<RendererKind>(40));
    EXPECT_FALSE(manager.IsRendererUpToDate(*renderer));
    EXPECT_TRUE(gCalls.empty());
}

// Values copied out of the job data during the update callback, so the checks need not read that
// data after finalize has run.
struct DefaultJobSeen
{
    SceneNode* sceneNodes;
    uint64_t systemsMask;
    uint64_t kindSystemBit;
};
std::vector<DefaultJobSeen> gDefaultJobsSeen;

// Reads only base fields, because the default prepare functions do not return a RecordedJob and
// the cast in RecordUpdate would be invalid for them.
void RecordDefaultUpdate(RendererUpdateJobData& data, const TransformAccess*, const uint64_t*, uint32_t)
{
    gDefaultJobsSeen.push_back({data.sceneNodes, data.systemsMask, data.kindSystemBit});
}

// Looks at the default job data twice: first filled directly with no manager involved, then as an
// update callback sees it once the manager has written its own masks.
TEST_F(RendererUpdateManagerTest, TheDefaultJobDataCarriesTheSceneNodesAndTheManagersMasks)
{
    DefaultRendererJobData inPlace;
    FillDefaultRendererJobData(inPlace, GetRendererScene());
    EXPECT_EQ(inPlace.sceneNodes, nullptr) << "an empty scene";
    // Filled without a manager, the data accepts every system bit and names no kind bit. The loop
    // at the end shows both values replaced.
    EXPECT_EQ(inPlace.systemsMask, ~0ull);
    EXPECT_EQ(inPlace.kindSystemBit, 0u);

    RendererUpdateManager manager;
    manager.RegisterRendererKind(kRendererSpriteShape, 0, &RecordDefaultUpdate, &PrepareDefaultRendererJobData,
                                 &PrepareDefaultRendererSingleJobData, &FinalizeDefaultRendererJobData);
    TestRenderer* renderer = MakeOfKind(manager, kRendererSpriteShape, true);
    // The first node's address can only be taken once a renderer is in the scene, hence after
    // MakeOfKind.
    SceneNode* const nodes = &GetRendererScene().GetNode(0);
    FillDefaultRendererJobData(inPlace, GetRendererScene());
    EXPECT_EQ(inPlace.sceneNodes, nodes);

    gDefaultJobsSeen.clear();
    manager.UpdateRendererBoundingVolumes(GetRendererScene());
    // The full pass has just cleared the change, so without this move the single update would be
    // skipped and only one job would be seen instead of two.
    renderer->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0, 1, 0));
    manager.UpdateSingleRendererBounds(*renderer, GetRendererScene());
    const uint64_t kindBit = 1ull << manager.GetKindSystem(kRendererSpriteShape);
    ASSERT_EQ(gDefaultJobsSeen.size(), 2u);
    for (const DefaultJobSeen& seen : gDefaultJobsSeen)
    {
        EXPECT_EQ(seen.sceneNodes, nodes);
        EXPECT_EQ(seen.systemsMask, manager.GetSystemsMask());
        EXPECT_EQ(seen.kindSystemBit, kindBit);
    }
}
} // namespace RendererUpdateManagerTests
