/*
 * Runs a physics step as a fixed sequence: log waiting messages, push transforms into the kit,
 * capture poses for interpolation, simulate, fetch results, write poses back, then report
 * contacts. The fixed update system starts this for the default scene when auto simulation is on.
 * The other two systems work between steps: one blends interpolated bodies for the frame, the
 * other resets them before a pending fixed step. Messages deferred at any point sit in a
 * file-level queue until the next step flushes it, and a second list remembers what was already
 * logged.
 */
#include "Modules/Physics/SimulationStep.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/InterpolatedBodies.h"
#include "Modules/Physics/PhysicsKitCallbacks.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsScene.h"
#include "Modules/Physics/PhysicsTransform.h"
#include "Modules/Physics/Rigidbody.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace SimulationStepDetail
{
const char kSimulationStepFile[] = "Modules/Physics/SimulationStep";

// Holds its own text and an instance ID rather than an object pointer, so it stays valid if the
// object is destroyed before the next step.
struct DeferredMessage
{
    core::string text{kMemPhysics};
    int32_t instanceID = 0;
    bool warning = false;
};
} // namespace SimulationStepDetail

// The string holds no pointer into the record.
template <>
struct IsTriviallyRelocatable<SimulationStepDetail::DeferredMessage> : std::true_type
{
};

namespace SimulationStepDetail
{
dynamic_array<DeferredMessage> gDeferredMessages(kMemPhysics);

// Warnings of the scripting entry point that steps a scene.
void WarnSimulateRefused(const char* message)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeWarningWithFileLine, kSimulationStepFile, __LINE__));
}

// Puts the separator only between non-empty pieces: joining "A" and then "B" with ", " gives "A,
// B", while an empty piece adds nothing, not even a separator.
void JoinPieces(core::string& text, const core::string& piece, const char* separator)
{
    if (piece.empty())
        return;
    if (!text.empty())
        text += separator;
    text += piece;
}

// What was logged already: a deferred message is logged once per text, type and object.
dynamic_array<DeferredMessage> gLoggedMessages(kMemPhysics);

bool WasLogged(const DeferredMessage& message)
{
    // A linear search over distinct messages only; the text is compared last, after the two cheap
    // fields.
    for (const DeferredMessage& logged : gLoggedMessages)
    {
        if (logged.instanceID == message.instanceID && logged.warning == message.warning && logged.text == message.text)
            return true;
    }
    return false;
}

// After a step: parents before children, so that a child's pose is written
// after its parent moved it; a sleeping body is written only when a parent's
// write displaced its transform, so a sleeping body without a parent body
// (nothing above it is written) is passed over at once.
void WriteBackBodyPoses()
{
    struct Entry
    {
        Rigidbody* body;
        int32_t depth;
    };
    dynamic_array<Entry> entries(kMemTempAlloc);
    entries.reserve(static_cast<size_t>(Rigidbody::GetLiveCount()));
    for (int32_t i = 0; i < Rigidbody::GetLiveCount(); ++i)
    {
        Rigidbody* body = Rigidbody::GetLive(i);
        if (!body->GetKitActor())
            continue;
        if (!body->GetParentBody() && body->IsSleeping())
            continue;
        const Transform* transform = PhysicsTransformOf(*body);
        // A body at the top of the hierarchy, or without a transform, gets depth 0 and is written
        // before any nested one.
        const bool root = !transform || !transform->GetParent();
        entries.push_back({body, root ? 0 : transform->GetDepth()});
    }
    const auto shallowerFirst = [](const Entry& a, const Entry& b) { return a.depth < b.depth; };
    // The sort is skipped when the live order already fits; being stable, it keeps that order
    // among bodies of equal depth.
    if (!std::is_sorted(entries.begin(), entries.end(), shallowerFirst))
        std::stable_sort(entries.begin(), entries.end(), shallowerFirst);
    const int32_t velocityMessage = kOnDidVelocityChange.GetMessageID();
    // Message ID 5 gives the mask 32. An ID outside 0 to 31 has no bit and would make the shift
    // undefined, so the mask is 0 and the test below then skips the message for every object.
    const uint32_t velocityBit = velocityMessage >= 0 && velocityMessage < 32 ? 1u << velocityMessage : 0u;
    for (const Entry& entry : entries)
    {
        // Tested here and not while collecting, because a parent's displacement of this transform
        // may come from an earlier turn of this very loop.
        if (entry.depth > 0 && entry.body->IsSleeping() && !entry.body->IsTransformDisplaced())
            continue;
        entry.body->WriteBackPose();
        GameObject& gameObject = entry.body->GetGameObject();
        if ((gameObject.GetSupportedMessages() & velocityBit) == 0)
            continue;
        // The message data only points at this local, so it is valid just for the duration of the
        // send.
        Vector3f velocity = entry.body->GetVelocity();
        MessageData data = MessageData::FromPointer(GetMessageParameterType(kMessageParameterVector3f), &velocity);
        gameObject.SendMessageAny(kOnDidVelocityChange, data);
    }
}

void FlushDeferredMessages()
{
    for (const DeferredMessage& message : gDeferredMessages)
    {
        if (WasLogged(message))
            continue;
        // Recorded as soon as it is accepted, so a second copy later in the same batch is dropped
        // as well.
        gLoggedMessages.push_back(message);
        LogEntry entry = MakeLogEntry(message.text.c_str(), message.warning ? kLogModeWarningWithFileLine : kLogModeErrorWithFileLine,
                                      kSimulationStepFile, __LINE__);
        entry.instanceID = message.instanceID;
        SubmitLogEntry(entry);
    }
    gDeferredMessages.clear();
}
} // namespace SimulationStepDetail

using namespace SimulationStepDetail;

core::string MakeDeferredPhysicsMessageText(const char* message, const Object* object)
{
    core::string context(kMemPhysics);
    if (object)
    {
        JoinPieces(context, GetHierarchyPathDescription(object), ", ");
        // The exact type match is what makes the static_cast below valid.
        if (object->GetType() == MeshCollider::GetClassType())
        {
            if (const Mesh* mesh = static_cast<const MeshCollider*>(object)->GetSharedMesh())
            {
                // Meshes have no asset path at run time.
                JoinPieces(context, core::string("Mesh asset path \"\"", kMemPhysics), ", ");
                core::string name("Mesh name \"", kMemPhysics);
                name += mesh->GetName();
                name += "\"";
                JoinPieces(context, name, " ");
            }
        }
    }
    // A null message becomes an empty text.
    core::string text(message ? message : "", kMemPhysics);
    if (!context.empty())
    {
        text += " ";
        text += context;
    }
    return text;
}

void DeferPhysicsMessage(const char* message, const Object* object, bool warning)
{
    DeferredMessage deferred;
    // The text is built now, while the object is known to exist; by the next step its path or mesh
    // may have changed.
    deferred.text = MakeDeferredPhysicsMessageText(message, object);
    deferred.instanceID = object ? object->GetInstanceID() : 0;
    deferred.warning = warning;
    gDeferredMessages.push_back(deferred);
}

void ClearDeferredPhysicsMessages()
{
    // Both lists must go together: clearing only the queue would keep an already logged message
    // silent afterwards.
    gDeferredMessages.clear();
    gLoggedMessages.clear();
}

int32_t GetDeferredPhysicsMessageCount()
{
    return static_cast<int32_t>(gDeferredMessages.size());
}

void SyncPhysicsTransforms()
{
    // Bodies before colliders: a collider on a body follows it.
    for (int32_t i = 0; i < Rigidbody::GetLiveCount(); ++i)
        Rigidbody::GetLive(i)->SyncFromTransform();
    for (int32_t i = 0; i < Collider::GetLiveCount(); ++i)
        Collider::GetLive(i)->SyncFromTransform();
}

void SimulatePhysicsScene(int32_t handle, float step)
{
    PhysicsScene* scene = PhysicsManager::GetPhysicsScene(handle);
    if (!scene)
    {
        WarnSimulateRefused("Physics.Simulate(...) was called with an invalid scene handle therefore the simulation was not run.");
        return;
    }
    // The negated comparison refuses NaN along with zero and negative steps.
    if (!(step > 0.0f))
    {
        WarnSimulateRefused("Physics.Simulate(...) was called with a negative time. This is not supported therefore the simulation was not run.");
        return;
    }
    // The flag set further down marks a step in progress; a nested call is turned away before it
    // touches the kit.
    if (scene->IsSimulating())
    {
        WarnSimulateRefused("Physics.Simulate(...) was called from a physics callback. This is not supported as it can cause many side "
                            "effects therefore the simulation was not run.");
        return;
    }
    // Comes before the kit and actor checks, so waiting messages are logged even when nothing is
    // simulated. Whatever this step defers waits for the next one.
    FlushDeferredMessages();
    PhysicsKit::World* world = scene->GetKitScene();
    if (!GetPhysicsKitPhysics() || !world)
        return;
    SyncPhysicsTransforms();
    const PhysicsKit::WorldStatistics statistics = world->GetStatistics();
    if (statistics.staticActors == 0 && statistics.dynamicActors == 0)
        return;

    // Must precede Simulate: these are the poses from before the step, which would otherwise be
    // lost once the results are written back.
    CaptureInterpolationPoses();
    // Stays set through the write-back and contact reports too, since both can run handlers that
    // might ask for another step.
    scene->SetSimulating(true);
    const TimeManager* time = GetTimeManagerPtr();
    // PhysicsUpdateSystem later reads this time and length to place the current frame relative to
    // the step.
    scene->RecordStep(time ? time->GetFixedTime() : 0.0, step);
    PhysicsKitCompletionTask completion;
    completion.Prepare(world);
    world->Simulate(step, &completion);
    // The main thread runs pending jobs, the kit's among them, while it waits.
    completion.Wait();
    // Poses and velocities are read only after this call, which blocks until the results are in.
    world->FetchResults(true);
    WriteBackBodyPoses();
    scene->GetContactReports().ProcessReports();
    scene->SetSimulating(false);
}

void PhysicsFixedUpdateSystem()
{
    // While the world is not playing, transform edits still reach the kit but no time passes.
    if (!IsWorldPlayingThisFrame())
    {
        SyncPhysicsTransforms();
        return;
    }
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    const TimeManager* time = GetTimeManagerPtr();
    // With auto simulation off nothing is stepped or synced here; stepping is left to explicit
    // calls.
    if (manager && time && manager->m_AutoSimulation)
        SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), time->GetFixedDeltaTime());
}

void PhysicsUpdateSystem()
{
    const TimeManager* time = GetTimeManagerPtr();
    const PhysicsScene* scene = PhysicsManager::GetPhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle());
    if (!IsWorldPlayingThisFrame() || !time || !scene || !HasInterpolatedBodies())
        return;
    // Transform changes go to the kit before interpolation writes its own poses over the
    // transforms.
    SyncPhysicsTransforms();
    InterpolateBodyTransforms(time->GetFrameTime(), scene->GetStepTime(), scene->GetStepLength());
}

void PhysicsResetInterpolatedTransformPositionSystem()
{
    const TimeManager* time = GetTimeManagerPtr();
    // Acts only in frames where a fixed step is due; in the others the interpolated poses are left
    // in place.
    if (!IsWorldPlayingThisFrame() || !time || !time->IsFixedStepPending() || !HasInterpolatedBodies())
        return;
    SyncPhysicsTransforms();
    ResetInterpolatedTransforms();
}
