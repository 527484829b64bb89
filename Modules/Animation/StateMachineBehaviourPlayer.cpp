/*
 * Turns one state or state machine message into script calls. The two entry points build the
 * arguments and a key of id and layer, then hand both to FireMessage, which goes from the layer's
 * description to the key's range, from there to behaviour indices, and finally to the behaviours
 * and their cached methods. The sender supplies the description and the behaviour list; the
 * animator and the playable are passed on as last set, so they have to be set before a message is
 * fired.
 */
#include "Modules/Animation/StateMachineBehaviourPlayer.h"
#include <algorithm>
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/kinora/AnimationClipEventInfo.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Modules/Animation/StateMachineBehaviourPlayer.cpp";

// Must match the order the ranges are stored in, since FindRange uses it both for the binary
// search and for the equality test.
bool KeyLess(const StateMachineBehaviourKey& a, const StateMachineBehaviourKey& b)
{
    return a.m_ID != b.m_ID ? a.m_ID < b.m_ID : a.m_Layer < b.m_Layer;
}

// The script cache slot of a message; -1 for anything but one known bit.
int32_t MessageSlot(int32_t message)
{
    // The bits are matched whole, so a combination such as 3 (enter and exit) also gives -1.
    switch (message)
    {
        case kOnStateEnter: return 21;
        case kOnStateExit: return 22;
        case kOnStateUpdate: return 23;
        case kOnStateMove: return 24;
        case kOnStateIK: return 25;
        case kOnStateMachineEnter: return 26;
        case kOnStateMachineExit: return 27;
        default: return -1;
    }
}
} // namespace

const StateMachineBehaviourRange* StateMachineBehaviourVectorDescription::FindRange(const StateMachineBehaviourKey& key) const
{
    const StateMachineBehaviourRangeEntry* begin = m_StateMachineBehaviourRanges.begin();
    const StateMachineBehaviourRangeEntry* end = m_StateMachineBehaviourRanges.end();
    const StateMachineBehaviourRangeEntry* found = std::lower_bound(
        begin, end, key, [](const StateMachineBehaviourRangeEntry& entry, const StateMachineBehaviourKey& k) { return KeyLess(entry.m_Key, k); });
    // The search stops at the first entry not below the key, which may be a larger one: with ids 5
    // and 9 on layer 0, looking for 7 lands on 9, and 7 < 9 means no match.
    if (found == end || KeyLess(key, found->m_Key))
        return nullptr;
    return &found->m_Range;
}

bool StateMachineBehaviourPlayer::FireStateMessage(const AnimatorStateInfo& info, int32_t layer, int32_t message)
{
    ScriptingArguments arguments;
    arguments.AddObject(Scripting::ScriptingWrapperFor(m_Animator));
    arguments.AddStruct(&info);
    arguments.AddInt(layer);
    // The cast keeps the hash's bits, so a negative hash such as -1 is looked up as 4294967295, in
    // line with the unsigned key order.
    return FireMessage(StateMachineBehaviourKey{uint32_t(info.m_FullPath), layer}, arguments, message, true);
}

bool StateMachineBehaviourPlayer::FireStateMachineMessage(int32_t pathHash, int32_t layer, int32_t message)
{
    ScriptingArguments arguments;
    arguments.AddObject(Scripting::ScriptingWrapperFor(m_Animator));
    arguments.AddInt(pathHash);
    // The layer serves the lookup alone here; the script gets the Animator and the path hash.
    return FireMessage(StateMachineBehaviourKey{uint32_t(pathHash), layer}, arguments, message, false);
}

bool StateMachineBehaviourPlayer::FireMessage(const StateMachineBehaviourKey& key, const ScriptingArguments& arguments, int32_t message,
                                              bool stateMessage)
{
    if (!m_Sender)
        return false;
    const dynamic_array<PPtr<KavexBehaviour>>& behaviours = m_Sender->GetBehaviours();
    const StateMachineBehaviourVectorDescription* description = m_Sender->GetBehaviourVectorDescription(key.m_Layer);
    const StateMachineBehaviourRange* range = description ? description->FindRange(key) : nullptr;
    if (!range || range->m_Count == 0)
        return false;
    // The parameter count of a method that also wants the playable: Animator, info, layer and
    // playable make 4; Animator, path hash and playable make 3.
    const int32_t playableParameterCount = stateMessage ? 4 : 3;
    const int32_t logContext = m_Animator ? m_Animator->GetInstanceID() : 0;
    bool anySucceeded = false;
    for (uint32_t position = range->m_Start; position < range->m_Start + range->m_Count; ++position)
    {
        if (!m_Sender->CanSendMessages())
            break;
        // Positions only grow, so once one is past the end the rest are too; a bad behaviour index
        // below skips just its own entry.
        if (position >= description->m_StateMachineBehaviourIndices.size())
            break;
        const uint32_t index = description->m_StateMachineBehaviourIndices[position];
        if (index >= behaviours.size())
            continue;
        KavexBehaviour* behaviour = behaviours[index].Resolve();
        if (!behaviour || !behaviour->GetInstance() || !behaviour->GetEnabled())
            continue;
        // Looked up after the checks above, so an unknown message is logged once per live, enabled
        // behaviour and not at all when there is none.
        const int32_t slot = MessageSlot(message);
        if (slot < 0)
        {
            const core::string text = Format("Unknown Message ID: %x", uint32_t(message));
            LogEntry entry = MakeLogEntry(text.c_str(), kLogModeWarningWithFileLine, kSourceFile, __LINE__);
            entry.instanceID = logContext;
            SubmitLogEntry(entry);
            continue;
        }
        const KavexScriptCache* cache = behaviour->GetScriptRef().GetCache();
        ScriptingMethodPtr method = cache ? cache->GetMethod(slot) : nullptr;
        if (!method)
            continue;
        ScriptingInvocation invocation(behaviour->GetInstance(), method);
        // Each call starts from the shared arguments again, so a playable appended for one
        // behaviour does not reach the next.
        invocation.Arguments() = arguments;
        if (Scripting::GetMethodParamCount(method) == playableParameterCount)
            invocation.Arguments().AddStruct(&m_ControllerPlayable);
        invocation.objectInstanceIDContextForException = behaviour->GetInstanceID();
        ScriptingExceptionPtr exception = nullptr;
        invocation.InvokeChecked(&exception);
        // An exception does not end the loop: the remaining behaviours still get the message, and
        // one clean call is enough for true.
        anySucceeded = anySucceeded || !exception;
    }
    return anySucceeded;
}
