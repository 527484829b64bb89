#pragma once
// A playable output: the sink of a playable graph that pulls from one source
// playable. Concrete outputs (the animation and audio outputs) say which
// processor functions evaluate them in which player-loop phase, and react to
// changes of their source's tree. Outputs are created by their graph, linked
// at the end of its outputs list and destroyed only with it.
//
// An output also holds the notifications pushed onto it during a frame and
// the managed receivers they are delivered to when the graph delivers.
#include <cstdint>
#include "Runtime/Director/PlayableNodes.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
struct PlayableFrameInfo;

// Called once per phase with every output that registered the function.
using PlayableOutputProcessor = void (*)(PlayableOutput* const* outputs, uint32_t count);

// Phases 0 to 6 (the director's player-loop phases); others are ignored.
struct PlayableOutputProcessorEntry
{
    PlayableOutputProcessor function;
    uint32_t phase;
};

struct PlayableNotification
{
    HPlayable origin;
    ScriptingGCHandle notification;
    ScriptingGCHandle context;
};

class PlayableOutput
{
public:
    // The graph links the output (PlayableGraph::CreateOutput).
    PlayableOutput(PlayableGraph& graph, uint32_t dataType);
    // Frees the notification arrays; outputs are destroyed only with their graph.
    virtual ~PlayableOutput();
    PlayableOutput(const PlayableOutput&) = delete;
    PlayableOutput& operator=(const PlayableOutput&) = delete;

    // The managed class "PlayableOutput".
    virtual ScriptingClassPtr GetPlayableOutputType() const;
    virtual bool IsOutputOfType(ScriptingClassPtr klass) const;
    virtual void CollectProcessors(dynamic_array<PlayableOutputProcessorEntry>& entries) = 0;
    // Refuses (false, no change) a playable whose data type is neither 3 nor
    // the output's; null clears the source.
    virtual bool SetSourcePlayable(Playable* playable);
    // An object the output refers to goes away.
    virtual void ReleaseReferencesTo(Object* object);
    virtual void SetSourceOutputPort(int32_t port);
    virtual void OnTopologyChanged() = 0;
    virtual void OnDestroy();
    // Before the output's prepare traversal.
    virtual void OnPrepareFrame(const PlayableFrameInfo& info);

    // The handle, its node taken from the director manager's pool the first time.
    HPlayableOutput GetHandle();
    // The source while its handle is valid and it is not being destroyed; null otherwise.
    Playable* GetSourcePlayable() const;
    // The source while its handle is valid, destroyed or not.
    Playable* GetSourcePlayableUnchecked() const;
    const HPlayable& GetSource() const { return m_Source; }
    // Clears a source that is gone (through SetSourcePlayable).
    void ValidateSource();
    int32_t GetSourceOutputPort() const { return m_SourceOutputPort; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    uint32_t GetDataType() const { return m_DataType; }
    PlayableGraph* GetGraph() const { return m_Graph; }
    bool IsTopologyChanged() const { return m_TopologyChanged != 0; }
    // Calls OnTopologyChanged once for the changes marked since the last flush.
    void FlushTopologyChange();
    // OnDestroy, then the handle node goes and every held managed object is released.
    void DestroyOutput();

    // A notification for the receivers, delivered with the graph's next delivery.
    void PushNotification(const HPlayable& origin, ScriptingObjectPtr notification, ScriptingObjectPtr context);
    // A receiver and the managed method that takes (origin handle, notification, context).
    void AddNotificationReceiver(ScriptingObjectPtr receiver, ScriptingMethodPtr method);
    uint32_t GetPendingNotificationCount() const { return static_cast<uint32_t>(m_Notifications.size()); }
    uint32_t GetNotificationReceiverCount() const { return static_cast<uint32_t>(m_Receivers.size()); }
    // Invokes every receiver's method once per pending notification, in
    // order, then empties the pending list. Receivers whose object is gone
    // are dropped; a component receiver is skipped while disabled or
    // inactive and dropped once its native component is gone.
    void DeliverNotifications();

    ScriptingGCHandle m_UserData;

private:
    friend class PlayableGraph;

    void MarkTopologyChanged();
    void ClearNotifications();
    void ClearReceivers();

    PlayableOutput* m_PreviousInGraph = nullptr;
    PlayableOutput* m_NextInGraph = nullptr;
    uint32_t m_DataType;
    PlayableNode* m_HandleNode = nullptr;
    PlayableGraph* m_Graph;
    HPlayable m_Source = kNullPlayableHandle;
    float m_Weight = 1.0f;
    int32_t m_SourceOutputPort = 0;
    uint8_t m_TopologyChanged = 0;
    uint8_t m_Delivering = 0;
    dynamic_array<PlayableNotification> m_Notifications;
    dynamic_array<ScriptingGCHandle> m_Receivers;
    dynamic_array<ScriptingMethodPtr> m_ReceiverMethods;
};
