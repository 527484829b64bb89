#pragma once
// Playable graph nodes as script handles see them: each node keeps its
// current version and the managed type of the playable behind it. A handle
// is {node, version}; destroying a node moves its version on, so handles made
// before no longer match. Nodes live in a pool whose records are reused but
// never freed while the director lives, so a stale handle still points at a
// node record and is detected by its version, never read from freed memory.
// Nodes are made, destroyed and checked on the main thread.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

struct PlayableNode;

// An input of a playable: the playable that feeds it and its weight.
struct PlayableInput
{
    PlayableNode* playable;
    float weight;
};

enum PlayableKind : int32_t
{
    kPlayableKindAudio = 1
};

enum PlayablePlayState : int32_t
{
    kPlayablePlaying = 1,
    kPlayableDelayed = 2
};

// The graph links are views held by whoever builds the graph.
struct PlayableNode
{
    uint32_t m_Version = 0; // lowest bit always clear
    ScriptingClassPtr m_ManagedType = nullptr;
    bool m_Alive = false;
    int32_t m_Kind = 0;
    const PlayableInput* m_Inputs = nullptr;
    uint32_t m_InputCount = 0;
    PlayableNode* const* m_Outputs = nullptr;
    uint32_t m_OutputCount = 0;
    int32_t m_PlayState = 0;
    bool m_DelayPending = false;
};

// Delayed while a delay is pending, else the stored state.
inline int32_t GetPlayableState(const PlayableNode& node)
{
    return node.m_DelayPending ? kPlayableDelayed : node.m_PlayState;
}

// The value scripts hold; the lowest bit of the version is a flag of the
// handle's owner that the validity test ignores.
struct HPlayable
{
    PlayableNode* m_Node;
    uint32_t m_Version;
};
static_assert(sizeof(HPlayable) == 16, "node pointer, then the 32-bit version");

// The engine's null playable handle: all zero.
inline constexpr HPlayable kNullPlayableHandle{nullptr, 0};
inline bool IsNullPlayableHandle(const HPlayable& handle)
{
    return handle.m_Node == nullptr && handle.m_Version == 0;
}

// A node for a playable of the managed type (a class of the scripting
// runtime) and the handle that names it.
HPlayable CreatePlayableNode(ScriptingClassPtr managedType);
// Handles of the node stop being valid; its record may serve a later node.
void DestroyPlayableNode(const HPlayable& handle);

// Both the node and the version, flag bit included, are equal.
inline bool CompareHandleAndVersion(const HPlayable& a, const HPlayable& b)
{
    return a.m_Node == b.m_Node && a.m_Version == b.m_Version;
}

// The node is there and has the handle's version, its lowest bit cleared.
bool PlayableHandleIsValid(const HPlayable& handle);
// Valid, or the null handle; otherwise false with the invalid-playable
// ArgumentException in *exception.
bool PlayableValidityChecks(const HPlayable& handle, ScriptingExceptionPtr* exception);
// The system type of the playable behind the handle; null with the exception
// of the failed check in *exception (ArgumentNullException for the null handle).
ScriptingObjectPtr GetPlayableTypeOf(const HPlayable& handle, ScriptingExceptionPtr* exception);
