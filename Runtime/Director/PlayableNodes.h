#pragma once
// Versioned handles of the playable graph's objects: playables, playable
// outputs and graphs. A handle is {node, version}; the node is a pooled record
// that points at its object. When the object goes, its node's version moves on
// by 2 and the target is cleared, which makes every handle made before fail at
// once. Nodes go back to their pool for later objects but are never freed
// while the director manager lives, so a stale handle still points at a node
// record and is detected by its version, never read from freed memory.
// Bit 0 of a handle's version belongs to the handle's owner and is never
// compared.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"
#include "Runtime/Threads/AtomicNode.h"

class Playable;
class PlayableOutput;
class PlayableGraph;

// The link of its pool's lock-free stack, the version (bit 0 always clear)
// and the object the node names (null while the node is free).
struct PlayableNode : AtomicNode
{
    uint32_t m_Version;
    void* m_Target;
};

template <class T>
struct PlayableHandleOf
{
    PlayableNode* m_Node;
    uint32_t m_Version;

    // One pointer test and one integer compare.
    bool IsValid() const { return m_Node != nullptr && m_Node->m_Version == (m_Version & ~1u); }
    // The object while the handle is valid; null otherwise.
    T* GetTarget() const { return IsValid() ? static_cast<T*>(m_Node->m_Target) : nullptr; }
    bool IsNull() const { return m_Node == nullptr && m_Version == 0; }
};

using HPlayable = PlayableHandleOf<Playable>;
using HPlayableOutput = PlayableHandleOf<PlayableOutput>;
using HPlayableGraph = PlayableHandleOf<PlayableGraph>;
static_assert(sizeof(HPlayable) == 16, "node pointer, then the 32-bit version");

// The handle of an object whose node is taken from its pool the first time
// a handle is asked for.
template <class T, class Acquire>
inline PlayableHandleOf<T> GetLazyHandle(PlayableNode*& node, T* target, Acquire acquire)
{
    if (!node)
    {
        node = acquire();
        node->m_Target = target;
    }
    return PlayableHandleOf<T>{node, node->m_Version};
}

// The null handles: no node, version 0. An output's source is the null
// playable handle when it has none.
inline constexpr HPlayable kNullPlayableHandle{nullptr, 0};
inline constexpr HPlayableOutput kNullPlayableOutputHandle{nullptr, 0};
inline constexpr HPlayableGraph kNullPlayableGraphHandle{nullptr, 0};

inline bool IsNullPlayableHandle(const HPlayable& handle)
{
    return handle.IsNull();
}

// Both the node and the version, flag bit included, are equal.
template <class T>
inline bool CompareHandleAndVersion(const PlayableHandleOf<T>& a, const PlayableHandleOf<T>& b)
{
    return a.m_Node == b.m_Node && a.m_Version == b.m_Version;
}

// The playable behind a valid handle, unless it is being destroyed: from the
// first step of a playable's destruction on, lookups treat it as gone.
Playable* GetPlayableFromHandle(const HPlayable& handle);
// The handle names a playable that is not being destroyed.
bool PlayableHandleIsValid(const HPlayable& handle);
// Valid, or the null handle; otherwise false with the invalid-playable
// ArgumentException in *exception when a slot is given.
bool CheckPlayableHandle(const HPlayable& handle, ScriptingExceptionPtr* exception);
// The system type of the playable behind the handle; null with the exception
// of the failed check in *exception (ArgumentNullException for the null handle).
ScriptingObjectPtr GetPlayableTypeOf(const HPlayable& handle, ScriptingExceptionPtr* exception);
