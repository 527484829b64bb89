/*
 * Implements the graph node: its local time, its input and output ports, and the start, stop and
 * destroy callbacks it raises. A link is stored twice, as an entry in the destination's inputs and
 * as a pointer in the source's output port, and connecting or disconnecting has to change both
 * halves. The ports live in a record borrowed from the director manager, which growth may swap for
 * a larger one, so no reference into it may be kept across EnsurePortRoom. SetTime and AdvanceTime
 * cooperate through a flag, so that an explicitly set time replaces the next advance.
 */
#include "Runtime/Director/Playable.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Containers/hash_set.h"
#include "Runtime/Core/Animation/KinoraAnimation.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/PlayableGraph.h"
#include "Runtime/Director/ScriptPlayableCallbacks.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/Director/Core/Playable";

// The line logged is the one in this helper, the same for each caller, so the message text alone
// must tell the errors apart.
void LogPlayableError(const char* message)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__));
}

// The time propagation running on this thread: playables still to be set,
// and those set already, so that a cycle of propagating playables ends and
// a long chain does not grow the call stack.
struct TimePropagation
{
    dynamic_array<Playable*> pending{kMemTempAlloc};
    core::hash_set<Playable*> done{kMemTempAlloc};
};
// Null unless a propagating SetTime is on this thread's stack; it points at that call's local
// object, so it must be cleared before the call returns.
thread_local TimePropagation* tActiveTimePropagation = nullptr;

// Inputs are pushed last first, so that they are set in input order.
void QueueInputsForTime(TimePropagation& propagation, const Playable& playable)
{
    for (int32_t i = playable.GetInputCount() - 1; i >= 0; --i)
    {
        if (Playable* source = playable.GetInputPort(i).source)
            propagation.pending.push_back(source);
    }
}
} // namespace

// The port is multiplied as an unsigned value, where overflow wraps by definition. Port 0 adds
// nothing, so its hash is that of the pointer alone.
size_t PlayablePortPairHash::operator()(const PlayablePortPair& pair) const
{
    return core::hash<const Playable*>()(pair.playable) ^ static_cast<size_t>(static_cast<uint32_t>(pair.port) * 0x9E3779B9u);
}

PlayablePortRecord::PlayablePortRecord(int32_t capacityClass)
    : m_Inputs(kMemDynamicArray), m_Outputs(kMemDynamicArray), m_CapacityClass(capacityClass)
{
    // Class 0 uses the arrays inside the record itself, so the smallest records need no separate
    // allocation for their ports.
    if (capacityClass == 0)
    {
        m_Inputs.assign_external(m_InlineInputs, 0, 4);
        m_Outputs.assign_external(m_InlineOutputs, 0, 4);
        return;
    }
    // Classes 1 to 4 get room for 8, 16, 32 and 64 entries.
    const uint32_t capacity = 4u << capacityClass;
    m_Inputs.reserve(capacity, true);
    m_Outputs.reserve(capacity, true);
}

// A new playable has no inputs and one unconnected output, and starts with its connections marked
// as changed.
Playable::Playable(uint32_t dataType)
    : m_Flags(kPlayableFlagJobEligible | kPlayableFlagConnectionsChanged),
      m_DataType(dataType),
      m_Ports(GetDirectorManager().AcquirePortRecord(0))
{
    m_Ports->m_Outputs.push_back(nullptr);
}

Playable::~Playable()
{
    DirectorManager& manager = GetDirectorManager();
    manager.ReleasePortRecord(m_Ports);
    if (m_HandleNode)
        manager.ReleasePlayableNode(m_HandleNode);
}

// A negative count is ignored. Added inputs have no source and weight 0, unlike an input appended
// by SetInputConnection, which starts at weight 1.
void Playable::SetInputCount(int32_t count)
{
    if (count < 0)
        return;
    dynamic_array<PlayableInputPort>& inputs = m_Ports->m_Inputs;
    const uint32_t newCount = static_cast<uint32_t>(count);
    // A source whose input goes away would keep feeding a port that no longer
    // exists: its output port is freed.
    for (uint32_t i = newCount; i < inputs.size(); ++i)
        ReleaseSourcePort(inputs[i]);
    if (newCount > inputs.size())
        EnsurePortRoom(newCount);
    // Goes through m_Ports again, because EnsurePortRoom may have replaced the record that the
    // reference above belongs to.
    m_Ports->m_Inputs.resize_filled(newCount, PlayableInputPort{nullptr, 0.0f, 0});
}

void Playable::SetInputWeight(int32_t index, float weight)
{
    // A NaN weight fails the first comparison too, so it is ignored just like a negative weight or
    // a bad index.
    if (weight >= 0.0f && index >= 0 && index < GetInputCount())
        m_Ports->m_Inputs[index].weight = weight;
}

void Playable::PrepareFrame(const PlayableTraversalContext& context)
{
    // Most playables have no behaviour object: one test and no call.
    if (m_BehaviourObject.HasTarget())
        RaisePrepareFrame(*this, context);
}

void Playable::SetTime(double time)
{
    // Only the first set since the last advance records the previous time. From local time 2,
    // SetTime(5) and then SetTime(7) leave 2 as the previous time and 7 as the local time.
    if (!(m_Flags & kPlayableFlagTimeSet))
        m_PreviousTime = m_LocalTime;
    m_LocalTime = time;
    m_Flags |= kPlayableFlagTimeSet;
    if (!(m_Flags & kPlayableFlagPropagateTime))
        return;
    if (TimePropagation* active = tActiveTimePropagation)
    {
        // Set by a propagation already running: it sets these inputs next.
        QueueInputsForTime(*active, *this);
        return;
    }
    TimePropagation propagation;
    // The starting playable counts as done, so a cycle that leads back to it does not set it
    // again.
    propagation.done.insert(this);
    QueueInputsForTime(propagation, *this);
    tActiveTimePropagation = &propagation;
    while (!propagation.pending.empty())
    {
        Playable* next = propagation.pending.back();
        propagation.pending.pop_back();
        // A playable reached along two paths is set once. While the propagation is active, this
        // nested call only queues its own inputs and returns, so the depth of the graph does not
        // become recursion.
        if (propagation.done.insert(next).second)
            next->SetTime(time);
    }
    tActiveTimePropagation = nullptr;
}

Object* Playable::GetAsset()
{
    return nullptr;
}

void Playable::ProcessFrame(void*, const PlayableFrameInfo& info)
{
    if (m_BehaviourObject.HasTarget())
        RaiseProcessFrame(*this, info);
}

ScriptingClassPtr Playable::GetPlayableType() const
{
    if (ScriptingObjectPtr behaviour = m_BehaviourObject.Resolve())
        return Scripting::GetObjectClass(behaviour);
    return Scripting::GetClassFromImage("QuarnEngine.CoreModule.dll", "QuarnEngine.Playables", "Playable");
}

// Matches the exact class only; a base class of the behaviour's class gives false.
bool Playable::IsPlayableOfType(ScriptingClassPtr klass) const
{
    return klass == GetPlayableType();
}

void Playable::OnApplicationPause(bool)
{
}

void Playable::OnPlayStateChanged(int32_t)
{
}

// The stop and destroy callbacks come first, while the behaviour object is still held and the
// handle still resolves to this playable.
void Playable::Cleanup()
{
    SendGraphStop();
    RaisePlayableDestroy(*this);
    if (m_AnimatedFields)
    {
        if (IKinoraAnimation* animation = GetKinoraAnimation())
            animation->DestroyPropertyEvaluator(m_AnimatedFields);
        m_AnimatedFields = nullptr;
    }
    if (m_BehaviourObject.HasTarget())
    {
        m_BehaviourObject.ReleaseAndClear();
        m_CallbackIndex = 0;
    }
    if (m_HandleNode)
    {
        // Handles given out earlier carry the old version and go stale here. The node itself stays
        // with the playable until the destructor returns it to the pool.
        m_HandleNode->m_Version += 2;
        m_HandleNode->m_Target = nullptr;
    }
}

// Moves the local time by delta under the wrap mode, unless SetTime was called since the last
// advance: then the set time stands for this one step and the flag is cleared. Looped and held
// describe a single step, so they are cleared first, even when the time was set.
void Playable::AdvanceTime(double delta)
{
    m_Flags &= ~(kPlayableFlagLooped | kPlayableFlagHeld);
    if (!(m_Flags & kPlayableFlagTimeSet))
    {
        m_PreviousTime = m_LocalTime;
        const double time = m_LocalTime + delta;
        const double duration = m_Duration;
        switch (m_WrapMode)
        {
            case kPlayableWrapClamp:
                m_LocalTime = time < duration ? time : duration;
                // Unlike the held flag, this one is not cleared by later advances; SendGraphStart
                // clears it.
                if (std::fabs(m_LocalTime - duration) <= 1e-30)
                    m_Flags |= kPlayableFlagReachedDuration;
                break;
            case kPlayableWrapLoop:
                if (time >= duration)
                {
                    m_Flags |= kPlayableFlagLooped;
                    // With duration 5, a step from 4.9 by 0.3 gives 5.2 and wraps to 0.2. A
                    // duration near zero goes to 0 instead, since fmod by zero would give NaN.
                    m_LocalTime = std::fabs(duration) <= 1e-6 ? 0.0 : std::fmod(time, duration);
                }
                else
                {
                    m_LocalTime = time;
                }
                break;
            case kPlayableWrapHold:
                m_LocalTime = time > duration ? duration : time;
                // The flag is set again on each advance that ends at the duration, so it stays up
                // while the time is held there.
                if (m_LocalTime == duration)
                    m_Flags |= kPlayableFlagHeld;
                break;
            default:
                m_LocalTime = time;
                break;
        }
    }
    if (m_Flags & kPlayableFlagTimeSet)
        m_Flags &= ~kPlayableFlagTimeAdvanced;
    else
        m_Flags |= kPlayableFlagTimeAdvanced;
    m_Flags &= ~kPlayableFlagTimeSet;
}

// Writes the input half of a link; Connect writes the output half before calling this. Input port
// -1 appends a new input with weight 1, while an existing input keeps its weight. Any other port
// out of range returns false with nothing changed.
bool Playable::SetInputConnection(Playable* source, int32_t inputPort, int32_t sourceOutputPort)
{
    const int32_t storedPort = sourceOutputPort == -1 ? 0 : sourceOutputPort;
    if (inputPort == -1)
    {
        EnsurePortRoom(static_cast<uint32_t>(GetInputCount()) + 1);
        m_Ports->m_Inputs.push_back(PlayableInputPort{source, 1.0f, storedPort});
    }
    else if (inputPort >= 0 && inputPort < GetInputCount())
    {
        // When the same link is set again, the output must not be released: Connect has just
        // written it, and releasing would clear it.
        PlayableInputPort& input = m_Ports->m_Inputs[inputPort];
        // The source fed this input until now: its output port would stay
        // connected to an input that no longer knows it.
        if (input.source != source || input.sourcePort != storedPort)
            ReleaseSourcePort(input);
        input.source = source;
        input.sourcePort = storedPort;
    }
    else
    {
        return false;
    }
    MarkConnectionsChanged();
    return true;
}

// Clears the output half only. The destination's input still names this playable unless the caller
// deals with it, as DisconnectInput does.
void Playable::DisconnectOutputPort(int32_t port)
{
    if (port < 0 || port >= GetOutputCount())
    {
        LogPlayableError(Format("Attempt to disconnect invalid output (%d)", port).c_str());
        return;
    }
    m_Ports->m_Outputs[port] = nullptr;
    MarkConnectionsChanged();
}

// The handle node is taken from the pool on the first request, so a playable whose handle is never
// asked for uses none.
HPlayable Playable::GetHandle()
{
    return GetLazyHandle(m_HandleNode, this, [] { return GetDirectorManager().AcquirePlayableNode(); });
}

// Without a destination there is nothing to do and the result is true. Without a source the
// destination's input is emptied, or an empty input is appended for port -1. Otherwise the output
// port must exist and be free; an occupied one is refused, not replaced.
bool Playable::Connect(Playable* source, int32_t sourcePort, Playable* destination, int32_t destinationPort)
{
    if (!destination)
        return true;
    if (!source)
        return destination->SetInputConnection(nullptr, destinationPort, sourcePort);
    // A graph walks, evaluates and destroys only its own playables: a link
    // into another graph would outlive it.
    if (source->GetGraph() != destination->GetGraph())
    {
        LogPlayableError("Cannot connect playables of different graphs");
        return false;
    }
    const int32_t port = sourcePort == -1 ? 0 : sourcePort;
    if (port < 0 || port >= source->GetOutputCount())
    {
        LogPlayableError("attempting to explicitly set an output connection to a non-existing port");
        return false;
    }
    Playable*& output = source->m_Ports->m_Outputs[port];
    if (output)
    {
        LogPlayableError(
            Format("Cannot connect output %d, it is already connected, the tree topology will be invalid. Disconnect it first", port)
                .c_str());
        return false;
    }
    output = destination;
    source->MarkConnectionsChanged();
    // The input records the port that was connected, so that disconnecting
    // it frees that port and no other.
    if (destination->SetInputConnection(source, destinationPort, port))
        return true;
    // The input port was out of range and the destination is unchanged, so taking back the output
    // leaves no half link.
    source->m_Ports->m_Outputs[port] = nullptr;
    return false;
}

// Empties the input but keeps its slot, so the input count and the indices of later inputs stay
// the same. The weight returns to 1.
void Playable::DisconnectInput(int32_t port)
{
    if (port < 0 || port >= GetInputCount())
    {
        LogPlayableError(Format("Attempt to disconnect invalid input (%d)", port).c_str());
        return;
    }
    PlayableInputPort& input = m_Ports->m_Inputs[port];
    // The source and its port are copied out before the entry is overwritten, as both are needed
    // to free the other half.
    Playable* const source = input.source;
    const int32_t sourcePort = input.sourcePort;
    input = PlayableInputPort{nullptr, 1.0f, -1};
    MarkConnectionsChanged();
    if (source && sourcePort != -1)
        source->DisconnectOutputPort(sourcePort);
}

void Playable::DisconnectAllInputs()
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
    {
        if (m_Ports->m_Inputs[i].source)
            DisconnectInput(i);
    }
}

void Playable::DisconnectAllOutputs()
{
    for (int32_t port = 0; port < GetOutputCount(); ++port)
    {
        Playable* const destination = m_Ports->m_Outputs[port];
        if (!destination)
            continue;
        // The input fed by this very port, else the first one this playable feeds.
        int32_t found = -1;
        for (int32_t i = 0; i < destination->GetInputCount(); ++i)
        {
            const PlayableInputPort& input = destination->GetInputPort(i);
            if (input.source != this)
                continue;
            if (input.sourcePort == port)
            {
                found = i;
                break;
            }
            if (found < 0)
                found = i;
        }
        // With an exact match this also frees the output port through the source. With the
        // fallback it frees the port recorded in that input instead, and the check below clears
        // this one.
        if (found >= 0)
            destination->DisconnectInput(found);
        // A port whose destination no longer lists it must not outlive this playable.
        if (port < GetOutputCount() && m_Ports->m_Outputs[port] == destination)
            DisconnectOutputPort(port);
    }
}

// Going from 3 outputs to 1 first disconnects the inputs fed by ports 1 and 2, which would
// otherwise name ports that no longer exist. A negative count is ignored.
void Playable::SetOutputCount(int32_t count)
{
    if (count < 0)
        return;
    const uint32_t newCount = static_cast<uint32_t>(count);
    for (int32_t port = count; port < GetOutputCount(); ++port)
    {
        Playable* const destination = m_Ports->m_Outputs[port];
        if (!destination)
            continue;
        for (int32_t i = 0; i < destination->GetInputCount(); ++i)
        {
            const PlayableInputPort& input = destination->GetInputPort(i);
            if (input.source == this && input.sourcePort == port)
            {
                destination->DisconnectInput(i);
                break;
            }
        }
    }
    if (newCount > m_Ports->m_Outputs.size())
        EnsurePortRoom(newCount);
    m_Ports->m_Outputs.resize_filled(newCount, nullptr);
    MarkConnectionsChanged();
}

Playable* Playable::GetInput(int32_t index) const
{
    return index >= 0 && index < GetInputCount() ? m_Ports->m_Inputs[index].source : nullptr;
}

Playable* Playable::GetOutput(int32_t port) const
{
    return port >= 0 && port < GetOutputCount() ? m_Ports->m_Outputs[port] : nullptr;
}

void Playable::Play()
{
    m_PlayState = kPlayablePlaying;
    m_Delay = 0.0;
}

void Playable::Pause()
{
    m_PlayState = kPlayablePaused;
    m_Delay = 0.0;
}

void Playable::SetJobEligible(bool eligible)
{
    // Compares the result before and after, so the graph is asked to recompute only on a real
    // change. One playable can decide this for its graph, which goes to the parallel job only if
    // all its playables are eligible.
    const bool before = IsJobEligible();
    if (eligible)
        m_Flags |= kPlayableFlagJobEligible;
    else
        m_Flags &= ~kPlayableFlagJobEligible;
    if (before != IsJobEligible() && m_Graph)
        m_Graph->RequestJobEligibilityRecompute();
}

void Playable::SetPropagateTime(bool propagate)
{
    if (propagate)
        m_Flags |= kPlayableFlagPropagateTime;
    else
        m_Flags &= ~kPlayableFlagPropagateTime;
}

void Playable::SetTraversalMode(PlayableTraversalMode mode)
{
    if (mode == kPlayableTraversalPassThrough)
        m_Flags |= kPlayableFlagPassThrough;
    else
        m_Flags &= ~kPlayableFlagPassThrough;
}

// Start and stop alternate: a repeated start does nothing until a stop was sent, and a stop
// without a start is ignored. Starting again also forgets that the duration was reached.
void Playable::SendGraphStart()
{
    if (m_Flags & kPlayableFlagGraphStartSent)
        return;
    RaiseGraphStart(*this);
    m_Flags |= kPlayableFlagGraphStartSent;
    m_Flags &= ~(kPlayableFlagGraphStopSent | kPlayableFlagReachedDuration);
}

void Playable::SendGraphStop()
{
    if (!(m_Flags & kPlayableFlagGraphStartSent) || (m_Flags & kPlayableFlagGraphStopSent))
        return;
    RaiseGraphStop(*this);
    m_Flags |= kPlayableFlagGraphStopSent;
    m_Flags &= ~kPlayableFlagGraphStartSent;
}

void Playable::EnsurePortRoom(uint32_t count)
{
    // The comparison includes equality, so growth comes one entry early: a count of 4 in a record
    // of capacity 4 moves to 8, and a count of 8 moves on to 16.
    while (count >= m_Ports->GetCapacity())
        m_Ports = GetDirectorManager().GrowPortRecord(m_Ports);
}

// Frees the source's output only if it still points here; it may have been cleared or connected
// elsewhere since. The input entry is left for the caller to overwrite or drop.
void Playable::ReleaseSourcePort(const PlayableInputPort& input)
{
    if (input.source && input.source->GetOutput(input.sourcePort) == this)
        input.source->DisconnectOutputPort(input.sourcePort);
}

void Playable::MarkConnectionsChanged()
{
    m_Flags |= kPlayableFlagConnectionsChanged;
    // A playable may be wired before it belongs to a graph; then only its own flag records the
    // change.
    if (m_Graph)
        m_Graph->MarkTopologyChanged();
}
