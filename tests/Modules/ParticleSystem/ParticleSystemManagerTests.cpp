// The frame update of all particle systems on a fake clock and a fake
// scheduler: the class hooks, scheduling in batches, sub-emitter order, the
// waits, the shared fences and the stop actions at the frame's end.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystemClassHooks.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/CameraRender.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/GfxDevice/TemporaryGeometryBuffers.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace ParticleSystemManagerTests
{
using namespace ParticleSystemTestSupport;

// Tests here drive a frame by hand: BeginUpdateAll hands the live systems' jobs to a recording
// scheduler, and EndFrame completes them, removes finished systems and runs their stop actions.
// Between the two calls a test can read which jobs exist, what they depend on and how many
// completions were asked for. The fixture supplies clock, scheduler and delayed call manager, and
// SetUp clears the stop-message count and the sync log that plain callbacks write to. Tests that
// swap the scheduler or the graphics device put the usual one back before they end.
Type gStoppedProbeType;
// Kept at namespace scope because the message callback is a plain function registered without user
// data.
int gStoppedMessages = 0;

// Counts "OnParticleSystemStopped" on its game object.
class StoppedProbe : public Component
{
public:
    StoppedProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gStoppedProbeType; }
    const Type* GetType() const override { return &gStoppedProbeType; }
};

void CountStopped(Object*, int32_t, MessageData& data)
{
    EXPECT_EQ(data.type, nullptr) << "the message has no argument";
    ++gStoppedMessages;
}

// Runs as the probe type's initializeClass hook, so the handler is tied to the type's registration
// and no test has to install it.
void RegisterStoppedProbeHandler()
{
    GetMessageHandler().RegisterMessageCallback(&gStoppedProbeType, kOnParticleSystemStopped, &CountStopped, nullptr);
}

// Order matters here: the names are compared as a sequence, which shows both how often each
// physics world was synced and which came first.
std::vector<std::string> gSyncCalls;

class ParticleSystemManagerTest : public ParticleWorldTest
{
protected:
    // Describes the probe as a type derived from Component, with a factory and the handler
    // registration as its class hook.
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gStoppedProbeType, Component::GetClassType(), "ParticleStoppedProbe", "",
                                                         5431, sizeof(StoppedProbe), false);
        desc.init.factory = &ProduceObjectOfClass<StoppedProbe>;
        desc.initializeClass = &RegisterStoppedProbeHandler;
        RegisterRuntimeType(desc);
    }
    // The base set-up comes first because the objects and the clock used below belong to the
    // particle world. The delayed call manager goes into its manager slot so that a stop action
    // can find it there.
    void SetUp() override
    {
        ParticleWorldTest::SetUp();
        m_Calls = NewRegisteredObject<DelayedCallManager>(kMemManager);
        SetManagerAtIndex(kManagerDelayedCallManager, m_Calls);
        gStoppedMessages = 0;
        gSyncCalls.clear();
        // The two steps differ so that a job's dt tells which clock it was given: 0.1 for scaled
        // time, 0.2 for unscaled.
        clock.deltaTime = 0.1f;
        clock.unscaledDeltaTime = 0.2f;
    }
    void TearDown() override
    {
        // An empty sync takes back callbacks that a test installed, so they do not carry over.
        Manager().SetPhysicsSync(ParticlePhysicsSync{});
        // Calls still queued are dropped while the manager is in its slot; the slot is emptied
        // next, before the base tears the world down.
        m_Calls->ClearAll();
        SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
        ParticleWorldTest::TearDown();
    }
    DelayedCallManager* m_Calls = nullptr;
    // Returns a system that is already live. Tests call NewSystem instead where a sub-emitter must
    // begin unplayed, so that its start can be put down to the scheduling.
    ParticleSystem* PlayingSystem(Transform* parent = nullptr)
    {
        ParticleSystem* system = NewSystem(parent);
        system->Play(true);
        return system;
    }
};

TEST_F(ParticleSystemManagerTest, ClassStartUpFillsTheLoopTheCallbacksAndTheInterests)
{
    // Nothing in this test registers these entries, so finding them shows that class start-up did.
    EXPECT_EQ(FindPlayerLoopSystem("PreLateUpdate/ParticleSystemBeginUpdateAll"), &ParticleSystemBeginUpdateAll);
    EXPECT_EQ(FindPlayerLoopSystem("PostLateUpdate/ParticleSystemEndUpdateAll"), &ParticleSystemEndUpdateAll);
    EXPECT_TRUE(GlobalCallbacks::Get().prepareRenderNodes[kRendererParticleSystem].IsRegistered(&PrepareParticleRenderers));
    EXPECT_GE(GetParticleSystemTRSInterest(), 0);
    EXPECT_GE(GetParticleSystemHierarchyInterest(), 0);
    EXPECT_STREQ(GetTransformChangeDispatch().GetSystemName(GetParticleSystemTRSInterest()), "gParticleSystemTRSInterest");
    // Room for 32 systems is reserved up front; the exact capacity is compared, so a changed
    // reserve shows up here.
    EXPECT_EQ(Manager().GetLiveSystems().capacity(), 32u);
}

// With 250 roots the releases must read 100, 100, 50: two full batches and the remainder, which is
// released as well although it does not fill a batch.
TEST_F(ParticleSystemManagerTest, EveryRootGetsOneJobInBatchesOfAHundred)
{
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 250; ++i)
        systems.push_back(PlayingSystem());
    // These two systems differ from the rest in one setting each, so the dt checks below separate
    // the paused case and the unscaled case from the ordinary 0.1.
    systems[7]->GetState().playState = 2;
    systems[8]->GetReadOnlyState().useUnscaledTime = true;
    Manager().BeginUpdateAll();
    ASSERT_EQ(scheduler.jobs.size(), 250u);
    EXPECT_EQ(scheduler.releases, (std::vector<int32_t>{100, 100, 50}));
    EXPECT_EQ(scheduler.completions, 0) << "nothing reads physics: nothing is waited on";
    EXPECT_EQ(scheduler.FindFor(systems[0])->dt, 0.1f);
    EXPECT_EQ(scheduler.FindFor(systems[7])->dt, 0.0f) << "a paused system runs with no time";
    EXPECT_EQ(scheduler.FindFor(systems[8])->dt, 0.2f);
    // The job stays pending from BeginUpdateAll until the frame's end, which is where the 250
    // completions come from.
    EXPECT_TRUE(systems[0]->IsUpdatePending());
    EndFrame();
    EXPECT_EQ(scheduler.completions, 250);
    EXPECT_FALSE(systems[0]->IsUpdatePending());
    EXPECT_FLOAT_EQ(systems[0]->GetState().t, 0.1f) << "the job advanced the cycle";
    EXPECT_EQ(systems[7]->GetState().t, 0.0f);
}

// The shared system hangs directly under the root and also under the middle one. It has to wait
// for the longer path, root, middle, shared, or it would run before one of its parents had
// finished.
TEST_F(ParticleSystemManagerTest, SubEmitterListedTwiceRunsOnceAtTheDeeperPlace)
{
    ParticleSystem* root = PlayingSystem();
    ParticleSystem* middle = NewSystem();
    ParticleSystem* shared = NewSystem();
    AddSubEmitter(*root, *shared);
    AddSubEmitter(*root, *middle);
    AddSubEmitter(*middle, *shared);
    // Playing it makes it a live system in its own right, which gives the manager the chance to
    // schedule it wrongly as a root as well.
    shared->Play(true);
    Manager().BeginUpdateAll();
    EXPECT_EQ(scheduler.CountFor(root), 1);
    EXPECT_EQ(scheduler.CountFor(middle), 1);
    ASSERT_EQ(scheduler.CountFor(shared), 1) << "a live sub-emitter is not a root";
    const FakeParticleScheduler::Job& job = *scheduler.FindFor(shared);
    // dependsOn is an index into scheduler.jobs and is negative for a job without a parent, so it
    // is checked before it is used as a subscript.
    ASSERT_GE(job.dependsOn, 0);
    EXPECT_EQ(scheduler.jobs[size_t(job.dependsOn)].system, middle) << "behind the deeper parent's job";
    EXPECT_EQ(scheduler.jobs[size_t(scheduler.FindFor(middle)->dependsOn)].system, root);
    EXPECT_TRUE(middle->IsPlaying()) << "scheduled sub-emitters are started";
    // The scheduling starts the middle system with stopEmitting set: it counts as playing without
    // emitting by itself.
    EXPECT_EQ(middle->GetState().stopEmitting, 1);
    EndFrame();
}

// The list is a cycle, a to b and back to a, so a walk that simply followed the sub-emitters would
// not end. One job for each system shows that the repeat is cut.
TEST_F(ParticleSystemManagerTest, SubEmittersSpawningIntoEachOtherAreScheduledOnce)
{
    ParticleSystem* root = PlayingSystem();
    ParticleSystem* a = NewSystem();
    ParticleSystem* b = NewSystem();
    AddSubEmitter(*root, *a);
    AddSubEmitter(*a, *b);
    AddSubEmitter(*b, *a);
    Manager().BeginUpdateAll();
    EXPECT_EQ(scheduler.CountFor(root), 1);
    EXPECT_EQ(scheduler.CountFor(a), 1);
    EXPECT_EQ(scheduler.CountFor(b), 1);
    EndFrame();
}

// The grandchild is live, but its parent was not played. Finding the roots must therefore follow
// sub-emitter links through systems that are not playing.
TEST_F(ParticleSystemManagerTest, ASystemReachedThroughAStoppedSubEmitterIsNoRootInAnyFrame)
{
    ParticleSystem* root = PlayingSystem();
    ParticleSystem* stopped = NewSystem();
    ParticleSystem* grandchild = PlayingSystem();
    AddSubEmitter(*root, *stopped);
    AddSubEmitter(*stopped, *grandchild);
    // A second frame is needed because the first one starts the stopped system and ends it again,
    // leaving other state behind than the set-up did.
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        // The recorded jobs are cleared so that CountFor counts this frame alone.
        scheduler.jobs.clear();
        Manager().BeginUpdateAll();
        ASSERT_EQ(scheduler.CountFor(grandchild), 1);
        EXPECT_GE(scheduler.FindFor(grandchild)->dependsOn, 0) << "scheduled behind its parent, not as a root";
        EndFrame();
    }
}

// Two separate roots own the same sub-emitter. The first root's pass schedules it; the second
// finds a job already there, logs a message against itself, completes that job and schedules
// another, which makes two jobs for the shared system.
TEST_F(ParticleSystemManagerTest, SubEmitterAlreadyScheduledIsReportedAndCompleted)
{
    ParticleSystem* first = PlayingSystem();
    ParticleSystem* second = PlayingSystem();
    ParticleSystem* shared = NewSystem();
    AddSubEmitter(*first, *shared);
    AddSubEmitter(*second, *shared);
    // Opened before BeginUpdateAll because the message is logged during scheduling.
    ScopedLogCapture capture;
    Manager().BeginUpdateAll();
    ASSERT_EQ(capture.CountContaining("Sub-emitters must be children of the system that spawns them"), 1u);
    EXPECT_EQ(capture.Entry(0).instanceID, second->GetInstanceID());
    EXPECT_EQ(scheduler.CountFor(shared), 2);
    // Read before EndFrame, so the completion can only have come from the scheduling itself.
    EXPECT_TRUE(scheduler.FindFor(shared)->ran) << "the first job is completed at once";
    EndFrame();
}

// Of the four systems, the one with world collision and the one with a trigger read physics, hence
// two completions. Collision left at its default type and a system with neither module stay
// pending.
TEST_F(ParticleSystemManagerTest, OnlyPhysicsReadersAreWaitedOnAfterOneSyncOfEachWorld)
{
    ParticleSystem* plain = PlayingSystem();
    ParticleSystem* planes = PlayingSystem();
    planes->GetModules().collision.SetEnabled(true);
    ParticleSystem* world = PlayingSystem();
    world->GetModules().collision.SetEnabled(true);
    world->GetModules().collision.type = kParticleCollisionWorld;
    ParticleSystem* trigger = PlayingSystem();
    trigger->GetModules().trigger.SetEnabled(true);
    ParticlePhysicsSync sync;
    sync.autoSync2D = [] { gSyncCalls.push_back("2D"); };
    sync.autoSync3D = [] { gSyncCalls.push_back("3D"); };
    Manager().SetPhysicsSync(sync);
    Manager().BeginUpdateAll();
    // There are two physics readers but one entry for each world, 2D before 3D: the sync belongs
    // to the frame and not to the system.
    EXPECT_EQ(gSyncCalls, (std::vector<std::string>{"2D", "3D"}));
    EXPECT_EQ(scheduler.completions, 2);
    EXPECT_TRUE(scheduler.FindFor(world)->ran);
    EXPECT_TRUE(scheduler.FindFor(trigger)->ran);
    EXPECT_FALSE(scheduler.FindFor(plain)->ran);
    EXPECT_FALSE(scheduler.FindFor(planes)->ran);
    EndFrame();

    // A missing world is skipped.
    gSyncCalls.clear();
    sync.autoSync2D = nullptr;
    Manager().SetPhysicsSync(sync);
    Manager().BeginUpdateAll();
    EXPECT_EQ(gSyncCalls, (std::vector<std::string>{"3D"}));
    EndFrame();
}

// Records the CPU fences it is asked to wait for.
class FenceProbeDevice : public GfxDeviceNull
{
public:
    // Records the fence and returns at once, so the test can name a fence number that no device
    // ever issued.
    void WaitOnCPUFence(uint32_t fence) override { waited.push_back(fence); }
    std::vector<uint32_t> waited;
};

TEST_F(ParticleSystemManagerTest, SharedFencesCompleteAndFreeEveryHolder)
{
    ScopedNullGfxDevice scope;
    FenceProbeDevice device;
    // The probe lives on this test's stack, so the null device is made current again below, before
    // the probe goes out of scope.
    SetGfxDevice(&device);
    ParticleSystem* system = PlayingSystem();
    Manager().BeginUpdateAll();
    // The same fence is pushed twice on purpose. Holders are not merged, so the sync asks for two
    // completions although there is one job.
    Manager().PushFenceHolder(system->GetUpdateFence());
    Manager().PushFenceHolder(system->GetUpdateFence());
    Manager().SetGeometryFence(12);
    Manager().SyncSharedFences();
    SetGfxDevice(&scope.Device());
    EXPECT_EQ(device.waited, (std::vector<uint32_t>{12}));
    // Waiting uses the fence up: the stored value returns to 0, so a second sync has no geometry
    // fence left to wait on.
    EXPECT_EQ(Manager().GetGeometryFence(), 0u);
    EXPECT_EQ(scheduler.completions, 2);
    EXPECT_TRUE(scheduler.FindFor(system)->ran);
    // DrainFenceHolders returns how many holders it freed; 0 here means the sync emptied the list.
    EXPECT_EQ(Manager().DrainFenceHolders(), 0) << "taken and freed";
    Manager().PushFenceHolder(system->GetUpdateFence());
    EXPECT_EQ(Manager().DrainFenceHolders(), 1) << "the clean-up frees without waiting";
    EXPECT_EQ(scheduler.completions, 2);
    EndFrame();
}

// A view's particle geometry as the renderer hands it to a threaded device:
// one item of more bytes than the device writes in place, so it runs as a job.
struct ViewGeometryItems
{
    // The header's address is also the address of the whole struct, which is what gets passed as
    // user data. The device reaches the item through header.items, and the callback casts the
    // pointer back.
    GeometryJobItems header;
    GeometryJobItem item;
    // Atomic because the job may raise it on a worker thread while the test thread reads it.
    std::atomic<int> written{0};
};

// Two waits are chained here: the CPU fence lets the render thread get past the scheduling
// command, and the fence handed to AddRenderFence covers the jobs that command starts.
// SyncSharedFences must cover both before the buffer may change.
TEST_F(ParticleSystemManagerTest, OnAThreadedDeviceTheSharedFencesWaitForTheGeometryJobAndTheRenderThreadEndsItsWrite)
{
    ScopedNullGfxDevice scope;
    GfxClientTestRun run;
    ASSERT_TRUE(run.started);
    GfxDeviceClient& client = *run.client;
    // Made while the null device is current: its pending CPU fence is the null device's.
    GeometryJobFence fence = GetGeometryJobTasks().CreateFence();
    SetGfxDevice(&client);
    // 20000 vertices of 4 bytes make 80000 bytes, the size of the buffer and of the job's write.
    constexpr uint32_t kVertices = 20000;
    GfxBuffer* buffer = MakeClientTestBuffer(client, kVertices * 4);
    client.UpdateBuffer(buffer, nullptr, 0);
    GeometryBufferHandle chunk;
    chunk.buffer = buffer;
    chunk.fixed = true;
    chunk.kind = kGeometryBufferVertex;
    ViewGeometryItems data;
    data.header.items = &data.item;
    data.item.vertexCount = kVertices;
    data.item.vertexStride = 4;
    data.item.indexStride = 2;
    // The callback given after the null argument passes the jobs' fence to the particle manager,
    // which is how the later sync learns about work started elsewhere.
    const int32_t result = client.ScheduleDynamicVBOGeometryJobs(
        fence,
        [](void* userData, uint32_t) {
            ViewGeometryItems& items = *static_cast<ViewGeometryItems*>(userData);
            // The destination can be null; the job then writes nothing but still counts as run.
            if (items.item.vertexData)
                std::memset(items.item.vertexData, 1, size_t(items.item.vertexCount) * items.item.vertexStride);
            ++items.written;
        },
        nullptr, [](const JobFence& jobs) { GetParticleSystemManager().AddRenderFence(jobs); }, &data, 1, chunk, GeometryBufferHandle());
    ASSERT_EQ(result & 1, 1);
    // Inserted after the schedule call, so reaching this fence means the render thread has already
    // handled that call.
    Manager().SetGeometryFence(client.InsertCPUFence());
    Manager().HoldGeometryJobFence(fence);

    // A script's call on a system before the frame's end, then the draw.
    Manager().SyncSharedFences();
    EXPECT_EQ(data.written.load(), 1) << "the job wrote before the buffers could change";
    // The order matters: the fence goes back and the buffer is deleted while the client is
    // current, then the null device takes over, and the client is destroyed before the real
    // device's lines are read.
    client.PutGeometryJobFence(fence);
    client.DeleteBuffer(buffer);
    SetGfxDevice(&scope.Device());
    run.client.reset();
    const std::vector<std::string> lines = GfxClientTestLines(run.real);
    // A result of 0 from rfind with start position 0 means the line begins with the text, so only
    // those commands are counted.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("EndBufferWrite", 0) == 0; }), 1)
        << "the write the render thread began ends there, once";
}

TEST_F(ParticleSystemManagerTest, EndOfUpdateRunsOnlyWhenTimeMoved)
{
    // Zero and non-zero steps run the same scene. With dt 0 the previous position stays at 0; with
    // 0.1 the end of update copies the moved emitter's 5.
    for (float dt : {0.0f, 0.1f})
    {
        clock.deltaTime = dt;
        ParticleSystem* system = PlayingSystem();
        system->GetState().resetEmitterPosition = 0; // the job would take the position at once
        system->GetTransformPtr()->SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f)); // the frame's refresh moves the emitter
        Manager().BeginUpdateAll();
        EndFrame();
        EXPECT_EQ(system->GetState().previousEmitterPosition.x, dt == 0.0f ? 0.0f : 5.0f);
    }
}

TEST_F(ParticleSystemManagerTest, FrameEndRemovesEveryFinishedSystemAndRunsItsStopAction)
{
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 6; ++i)
    {
        systems.push_back(PlayingSystem());
        // One particle each, so that the two systems left playing still hold something at the
        // frame's end.
        systems.back()->Emit(1);
    }
    // The picks include neighbours, 0 and 1, and the last entry, 5. Removing from the list while
    // walking it could skip or misplace just those.
    for (int i : {0, 1, 3, 5})
    {
        systems[size_t(i)]->Stop(kParticleStopEmitting);
        systems[size_t(i)]->GetParticles().count = 0;
    }
    // No BeginUpdateAll came before, so removal at the frame's end does not depend on a job having
    // run.
    EndFrame();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(systems[size_t(i)]->GetLiveIndex() >= 0, i == 2 || i == 4) << "system " << i;

    ParticleSystem* disabled = PlayingSystem();
    disabled->GetReadOnlyState().stopAction = kParticleStopActionDisable;
    ParticleSystem* destroyed = PlayingSystem();
    destroyed->GetReadOnlyState().stopAction = kParticleStopActionDestroy;
    // The ID is taken now because the pointer must not be used once the object is destroyed.
    const int32_t destroyedObject = destroyed->GetGameObject().GetInstanceID();
    ParticleSystem* told = PlayingSystem();
    told->GetReadOnlyState().stopAction = kParticleStopActionCallback;
    told->GetGameObject().AddComponentInternal(NewRegisteredObject<StoppedProbe>());
    ParticleSystem* unknown = PlayingSystem();
    // Matches none of the known actions; it has to be logged once and otherwise ignored.
    unknown->GetReadOnlyState().stopAction = 7;
    ParticleSystem* sub = PlayingSystem();
    sub->GetReadOnlyState().stopAction = kParticleStopActionDisable;
    for (ParticleSystem* system : {disabled, destroyed, told, unknown, sub})
        system->GetState().stopEmitting = 1;
    // Set to the same Disable action as the first system, so its object staying active can be put
    // down to this flag.
    sub->GetState().isSubEmitter = 1;
    ScopedLogCapture capture;
    EndFrame();
    EXPECT_FALSE(disabled->GetGameObject().IsSelfActive());
    EXPECT_EQ(gStoppedMessages, 1);
    EXPECT_EQ(capture.CountContaining("Unexpected ParticleSystemStopAction"), 1u);
    EXPECT_TRUE(sub->GetGameObject().IsSelfActive()) << "a sub-emitter runs no stop action";
    // Runs the queued calls, among them the destruction asked for by the stop action, before the
    // ID is looked up.
    GetDelayedCallManager().Update(-1);
    EXPECT_EQ(Object::IDToPointer(destroyedObject), nullptr) << "destroyed without waiting";

    // Outside a playing world nothing is done.
    ParticleSystem* editing = PlayingSystem();
    editing->GetReadOnlyState().stopAction = kParticleStopActionDisable;
    editing->GetState().stopEmitting = 1;
    // Removal and action are separate: outside play the system still leaves the live list, index
    // -1, while its object stays active.
    clock.playing = false;
    EndFrame();
    EXPECT_TRUE(editing->GetGameObject().IsSelfActive());
    EXPECT_EQ(editing->GetLiveIndex(), -1);
}

TEST_F(ParticleSystemManagerTest, WorkerJobsAdvanceEverySystemOnTheJobQueue)
{
    // A queue that already exists is shared and left alone; the test destroys only one it created.
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        CreateJobQueue("Main", "Particle worker", 3);
    // Without a scheduler set, the manager runs its jobs on the job queue.
    Manager().SetScheduler(nullptr);
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 300; ++i)
        systems.push_back(PlayingSystem());
    // Systems fall into groups of three: i is a parent, i + 1 its sub-emitter and i + 2 stands
    // alone. That gives 100 dependent jobs among 300 systems.
    for (int i = 0; i < 300; i += 3)
        AddSubEmitter(*systems[size_t(i)], *systems[size_t(i + 1)]);
    for (int frame = 0; frame < 3; ++frame)
    {
        Manager().BeginUpdateAll();
        EndFrame();
    }
    for (size_t i = 0; i < systems.size(); ++i)
    {
        EXPECT_FALSE(systems[i]->IsUpdatePending());
        // Sub-emitters stop with their frame's end and run on their parents' time.
        if (i % 3 != 1)
        {
            // Three frames of 0.1 add up to 0.3, with a tolerance because the sum is built in
            // floating point.
            EXPECT_NEAR(systems[i]->GetState().t, 0.3f, 1e-5f);
        }
    }
    // The recording scheduler returns before the queue is destroyed, so the manager is not left
    // pointing at a queue that is gone.
    Manager().SetScheduler(&scheduler);
    if (ownQueue)
        DestroyJobQueue();
}

TEST_F(ParticleSystemManagerTest, TheRendererHearsPlayStopAndTransformRefreshes)
{
    ParticleSystem* system = NewSystem();
    auto* renderer = NewRegisteredObject<ParticleSystemRenderer>();
    system->GetGameObject().AddComponentInternal(renderer);
    EXPECT_EQ(renderer->GetRendererKind(), uint32_t(kRendererParticleSystem));
    EXPECT_EQ(renderer->GetRenderMode(), 0);
    EXPECT_EQ(renderer->GetMeshCount(), 0);
    ASSERT_TRUE(renderer->IsInRendererScene());
    EXPECT_FALSE(renderer->IsVisibleInScene()) << "no camera has seen it";
    // No camera renders in this test, so any mode that allows culling would take the system out
    // before the play and stop checks.
    system->GetReadOnlyState().cullingMode = kParticleCullingAlwaysSimulate;
    system->GetModules().emission.SetEnabled(false); // no particles outlive the stop
    system->Play(true);
    // A request flag: BeginUpdateAll passes one notice to the renderer and clears it, so later
    // frames do not repeat the notice.
    system->GetState().refreshTransform = 1;
    Manager().BeginUpdateAll();
    EXPECT_EQ(renderer->GetTransformNotices(), 1);
    EXPECT_EQ(system->GetState().refreshTransform, 0);
    EndFrame();
    EXPECT_TRUE(renderer->IsInRendererScene());
    system->Stop(kParticleStopEmitting);
    EndFrame();
    EXPECT_EQ(system->GetLiveIndex(), -1);
    EXPECT_FALSE(renderer->IsInRendererScene()) << "a finished system's renderer leaves the scene, enabled as it is";
    EXPECT_TRUE(renderer->GetEnabled());
    EXPECT_EQ(ParticleSystemRenderer::GetClassType()->GetPersistentTypeID(), 199);

    // A system that may pause is culled while its renderer is unseen.
    system->GetReadOnlyState().cullingMode = kParticleCullingAutomatic;
    system->Play(true);
    Manager().BeginUpdateAll();
    EndFrame();
    EXPECT_EQ(system->GetState().culled, 1);
    // Culling takes the system off the live list but leaves it playing, unlike the finished system
    // above.
    EXPECT_EQ(system->GetLiveIndex(), -1);
    EXPECT_TRUE(system->IsPlaying());

    // So is one whose renderer has left the renderer scene.
    system->Uncull();
    ASSERT_EQ(system->GetState().culled, 0);
    renderer->SetEnabled(false);
    ASSERT_FALSE(renderer->IsInRendererScene());
    system->Play(true);
    Manager().BeginUpdateAll();
    EndFrame();
    EXPECT_EQ(system->GetState().culled, 1) << "no camera sees a renderer outside the scene";
    EXPECT_EQ(system->GetLiveIndex(), -1);
}

int gParticleKindPasses = 0;

TEST_F(ParticleSystemManagerTest, BeginUpdateRunsTheParticleRendererPassAndCameraRenderSyncsEveryJob)
{
    RendererUpdateManager& renderers = GetRendererUpdateManager();
    // A kind registered by someone else is kept as it is; the counting callbacks go in, and come
    // out again, only when the slot was free.
    const bool wasRegistered = renderers.IsKindRegistered(kRendererParticleSystem);
    if (!wasRegistered)
    {
        gParticleKindPasses = 0;
        renderers.RegisterRendererKind(
            kRendererParticleSystem, 0, [](RendererUpdateJobData&, const TransformAccess*, const uint64_t*, uint32_t) {},
            [](RendererScene&, int32_t, RendererKind) -> RendererUpdateJobData* {
                ++gParticleKindPasses;
                // Null means there is no job data, so the counted pass has no renderer work to
                // carry out.
                return nullptr;
            },
            nullptr, nullptr);
    }
    ParticleSystem* system = PlayingSystem();
    Manager().BeginUpdateAll();
    if (!wasRegistered)
    {
        EXPECT_EQ(gParticleKindPasses, 1);
        renderers.UnregisterRendererKind(kRendererParticleSystem);
    }
    // The renderer pass inside BeginUpdateAll must not complete the particle job, or the camera
    // check below would prove nothing.
    EXPECT_TRUE(system->IsUpdatePending());

    // The camera code reaches the particle manager through the module interface, so the module has
    // to be up before the scene update.
    ParticleSystemModuleStartup();
    ASSERT_NE(GetParticlesModule(), nullptr);
    UpdateSceneBeforeCameraRender();
    EXPECT_FALSE(system->IsUpdatePending()) << "the camera's render completes the particle jobs first";
    EXPECT_TRUE(scheduler.FindFor(system)->ran);
    ParticleSystemModuleShutdown();
}

TEST_F(ParticleSystemManagerTest, AFixedRunSeedGivesTheSameAutomaticSeeds)
{
    Rand* global = GetGlobalRandomState();
    if (!global)
        GTEST_SKIP() << "no process-wide generator in this run";
    // The generator is shared by the whole process, so its state is copied and put back at the
    // end.
    const Rand saved = *global;
    *global = Rand{7, 8, 9, 10};
    SeedParticleSystemsFromGlobalRandom();
    const uint32_t first = Manager().NextRandomSeed();
    // The global state is not set again before this second seeding. Getting the same seed shows
    // that seeding reads the global generator without advancing it.
    SeedParticleSystemsFromGlobalRandom();
    EXPECT_EQ(Manager().NextRandomSeed(), first);
    Rand expected{7, 8, 9, 10};
    EXPECT_EQ(first, expected.Get());
    *global = saved;
}

// The player gives its seed before the particle module makes its manager.
TEST_F(ParticleSystemManagerTest, AManagerMadeAfterTheRunSeedDrawsItsAutomaticSeedsFromIt)
{
    Rand* global = GetGlobalRandomState();
    if (!global)
        GTEST_SKIP() << "no process-wide generator in this run";
    const Rand saved = *global;
    *global = Rand{7, 8, 9, 10};
    SeedParticleSystemsFromGlobalRandom();
    *global = saved;
    std::vector<uint32_t> drawn;
    // The global generator is already restored, so both managers must draw from the remembered run
    // seed. Two equal values show that making a manager does not use that seed up.
    for (int made = 0; made < 2; ++made)
    {
        DestroyParticleSystemManager();
        CreateParticleSystemManager();
        drawn.push_back(Manager().NextRandomSeed());
    }
    // The fixture attached its clock and scheduler to the manager destroyed above; the new one
    // needs them for the rest of the test's life.
    Manager().SetTimeSource(&clock);
    Manager().SetScheduler(&scheduler);
    Rand expected{7, 8, 9, 10};
    const uint32_t first = expected.Get();
    EXPECT_EQ(drawn, (std::vector<uint32_t>{first, first}));
}

TEST_F(ParticleSystemManagerTest, OldSpeedFieldReadsAsSimulationSpeed)
{
    // The lookup goes from the current field name to the set of older names accepted for it, so
    // data saved under "speed" still loads.
    const TransferNameConversions::NameSet* oldNames =
        TransferNameConversions::Find(GetTransferNameConversions(), "ParticleSystem", "simulationSpeed");
    ASSERT_NE(oldNames, nullptr);
    EXPECT_TRUE(TransferNameConversions::Contains(oldNames, "speed"));
}
} // namespace ParticleSystemManagerTests
