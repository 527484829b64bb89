#pragma once
// The playable value types of the core module as the engine and the
// animation package pass them: handles of graph nodes and outputs, and the
// playables that wrap them.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QuarnEngine::Playables
{
// A graph node and the version it was handed out with; the lowest bit of the
// version is a flag that validity ignores and == does not.
struct PlayableHandle
{
    void* m_Handle;
    uint32_t m_Version;
};
struct PlayableOutputHandle
{
    void* m_Handle;
    uint32_t m_Version;
};
struct PlayableGraph
{
    void* m_Handle;
    uint32_t m_Version;
};
struct Playable
{
    PlayableHandle m_Handle;
};
// What the playable runtime tells a behaviour's frame callbacks; the layout
// is the engine's.
struct ScriptFrameInfo
{
    uint64_t m_FrameID;
    double m_DeltaTime;
    float m_Weight;
    float m_EffectiveWeight;
    double m_EffectiveParentDelay;
    float m_EffectiveParentSpeed;
    float m_EffectiveSpeed;
    int32_t m_Flags;
    int32_t m_Reserved;
    PlayableOutputHandle m_Output;
};
static_assert(sizeof(ScriptFrameInfo) == 64, "the engine's layout");
struct PlayableOutput
{
    PlayableOutputHandle m_Handle;
};
// The output of a graph that only scripts read.
struct ScriptPlayableOutput
{
    PlayableOutputHandle m_Handle;
};
// What the engine calls with the notifications an output delivers:
// OnNotify(origin playable, notification, context).
struct INotificationReceiver : KavexObject {};
// Only statics: the empty binding array and the default duration.
struct PlayableBinding
{
    struct OutputCreator : System::MulticastDelegate {};
};

struct IPlayableBehaviour : KavexObject {};
struct PlayableBehaviour : KavexObject {};
struct PlayableAsset : ScriptableObject {};
} // namespace QuarnEngine::Playables

namespace QuarnEngine::Experimental::Playables
{
struct CameraPlayable
{
    QuarnEngine::Playables::PlayableHandle m_Handle;
};
struct MaterialEffectPlayable
{
    QuarnEngine::Playables::PlayableHandle m_Handle;
};
struct TextureMixerPlayable
{
    QuarnEngine::Playables::PlayableHandle m_Handle;
};
struct TexturePlayableOutput
{
    QuarnEngine::Playables::PlayableOutputHandle m_Handle;
};
} // namespace QuarnEngine::Experimental::Playables
