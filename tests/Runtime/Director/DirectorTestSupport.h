/*
 * Tests hold a TestPlayableGraph on the stack, create playables and outputs through its arrow
 * operator, evaluate, and then read the public counters and vectors. A RecordingPlayable fills
 * them while the graph prepares it or changes its state, a RecordingOutput while the graph
 * collects processors or reports a topology change. The graph owns both kinds of recorder, so the
 * raw pointers a test keeps end with the graph or with an earlier deletion.
 */
#pragma once
// Playable graphs for tests: a graph destroyed (with its playables and
// outputs) when the test ends, a playable that records what the graph tells
// it, and an output whose processors and topology changes are recorded.
#include <string>
#include <vector>
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Director/PlayableGraph.h"
#include "Runtime/Director/PlayableOutput.h"

class TestPlayableGraph
{
public:
    // The handle is read through m_Graph, so m_Graph must stay declared before m_Handle.
    explicit TestPlayableGraph(const char* name = nullptr) : m_Graph(GetDirectorManager().CreateGraph(name)), m_Handle(m_Graph->GetHandle()) {}
    ~TestPlayableGraph() { Destroy(); }
    TestPlayableGraph(const TestPlayableGraph&) = delete;
    TestPlayableGraph& operator=(const TestPlayableGraph&) = delete;

    // Destroys the graph now (its command runs at once).
    void Destroy()
    {
        // m_Handle is not cleared, so after an explicit Destroy() the destructor passes the same
        // handle here again.
        GetDirectorManager().DestroyGraph(m_Handle);
        GetDirectorManager().DrainCommands();
    }
    // m_Graph keeps its old value after Destroy(), so only Handle() is of use from then on.
    PlayableGraph* operator->() const { return m_Graph; }
    PlayableGraph& operator*() const { return *m_Graph; }
    PlayableGraph* Get() const { return m_Graph; }
    const HPlayableGraph& Handle() const { return m_Handle; }

private:
    PlayableGraph* m_Graph;
    HPlayableGraph m_Handle;
};

// Records "name: event" lines of the playables that have a log.
class RecordingPlayable : public Playable
{
public:
    // The log is borrowed: declare the vector before the graph so that it outlives the playable.
    RecordingPlayable(const char* name = "", std::vector<std::string>* log = nullptr, uint32_t dataType = kPlayableDataAny)
        : Playable(dataType), m_Name(name), m_Log(log)
    {
    }
    void PrepareFrame(const PlayableTraversalContext& context) override
    {
        ++m_PrepareFrames;
        m_LastWeight = context.frameInfo->effectiveWeight;
        // The hook runs after the count and weight are stored, so it already sees this frame's
        // values.
        if (m_OnPrepare)
            m_OnPrepare(*this);
        Record("prepare");
    }
    void OnPlayStateChanged(int32_t state) override
    {
        m_States.push_back(state);
        Record(state == kPlayablePlaying ? "play" : state == kPlayableDelayed ? "delay" : "pause");
    }
    void OnApplicationPause(bool paused) override { m_Pauses.push_back(paused); }

    std::string m_Name;
    std::vector<std::string>* m_Log;
    int m_PrepareFrames = 0;
    float m_LastWeight = 0.0f;
    std::vector<int32_t> m_States;
    std::vector<bool> m_Pauses;
    void (*m_OnPrepare)(RecordingPlayable&) = nullptr;
    void* m_UserData = nullptr;

private:
    void Record(const char* event)
    {
        if (m_Log)
            m_Log->push_back(m_Name + ": " + event);
    }
};

class RecordingOutput : public PlayableOutput
{
public:
    explicit RecordingOutput(PlayableGraph& graph, uint32_t dataType = kPlayableDataAnimation, PlayableOutputProcessor processor = nullptr,
                             uint32_t phase = 2)
        : PlayableOutput(graph, dataType), m_Processor(processor), m_Phase(phase)
    {
    }
    void CollectProcessors(dynamic_array<PlayableOutputProcessorEntry>& entries) override
    {
        ++m_Collections;
        // Without a processor the output adds no entry, yet the collection is still counted.
        if (m_Processor)
            entries.push_back(PlayableOutputProcessorEntry{m_Processor, m_Phase});
    }
    void OnTopologyChanged() override { ++m_TopologyChanges; }

    PlayableOutputProcessor m_Processor;
    uint32_t m_Phase;
    int m_Collections = 0;
    int m_TopologyChanges = 0;
};
