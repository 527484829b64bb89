// Bytes as a script of playable graph calls: creating, connecting,
// disconnecting, weighting, timing, playing, stopping and destroying
// playables and graphs, through handles old and new, with the director's
// frames and drains in between. After every call each live playable's
// connections must be two-sided, and a handle to a deleted playable must
// resolve to nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Director/PlayableGraph.h"
#include "Runtime/Director/PlayableOutput.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr size_t kMaxGraphs = 4;
constexpr int32_t kMaxPlayables = 128;
constexpr uint32_t kMaxOutputs = 8;
constexpr size_t kMaxHandles = 256;

int SwallowConsoleLine(int32_t, const char*, va_list)
{
    return 0;
}

void NoProcessing(PlayableOutput* const*, uint32_t)
{
}

class FuzzOutput : public PlayableOutput
{
public:
    FuzzOutput(PlayableGraph& graph, uint32_t dataType) : PlayableOutput(graph, dataType) {}
    void CollectProcessors(dynamic_array<PlayableOutputProcessorEntry>& entries) override
    {
        entries.push_back(PlayableOutputProcessorEntry{&NoProcessing, GetDataType() % 8});
    }
    void OnTopologyChanged() override {}
};

class ByteReader
{
public:
    ByteReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool AtEnd() const { return m_Offset >= m_Size; }
    uint8_t Next() { return m_Offset < m_Size ? m_Data[m_Offset++] : 0; }
    // Ports and counts from -2 to 13.
    int32_t Port() { return static_cast<int32_t>(Next() % 16) - 2; }
    double Time() { return static_cast<double>(static_cast<int8_t>(Next())) / 16.0; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Offset = 0;
};

// Every input names a source whose port feeds it back, and every output
// port names a destination with an input fed by it.
void CheckConnections(PlayableGraph& graph)
{
    for (Playable* playable = graph.GetFirstPlayable(); playable; playable = PlayableGraph::GetNextPlayable(*playable))
    {
        if (playable->IsDestroyed())
        {
            for (int32_t i = 0; i < playable->GetInputCount(); ++i)
                if (playable->GetInput(i))
                    abort();
            for (int32_t k = 0; k < playable->GetOutputCount(); ++k)
                if (playable->GetOutput(k))
                    abort();
            continue;
        }
        for (int32_t i = 0; i < playable->GetInputCount(); ++i)
        {
            const PlayableInputPort& input = playable->GetInputPort(i);
            if (input.source && input.source->GetOutput(input.sourcePort) != playable)
                abort();
        }
        for (int32_t k = 0; k < playable->GetOutputCount(); ++k)
        {
            Playable* destination = playable->GetOutput(k);
            if (!destination)
                continue;
            bool found = false;
            for (int32_t i = 0; i < destination->GetInputCount() && !found; ++i)
                found = destination->GetInputPort(i).source == playable && destination->GetInputPort(i).sourcePort == k;
            if (!found)
                abort();
        }
    }
}

struct FuzzState
{
    std::vector<HPlayableGraph> graphs;
    std::vector<HPlayable> handles; // old and new, never forgotten within one input
};

PlayableGraph* PickGraph(FuzzState& state, ByteReader& reader)
{
    if (state.graphs.empty())
        return nullptr;
    return state.graphs[reader.Next() % state.graphs.size()].GetTarget();
}

const HPlayable* PickHandle(FuzzState& state, ByteReader& reader)
{
    return state.handles.empty() ? nullptr : &state.handles[reader.Next() % state.handles.size()];
}

Playable* PickPlayable(FuzzState& state, ByteReader& reader)
{
    const HPlayable* handle = PickHandle(state, reader);
    return handle ? GetPlayableFromHandle(*handle) : nullptr;
}

void RunCall(FuzzState& state, ByteReader& reader)
{
    DirectorManager& manager = GetDirectorManager();
    const uint8_t call = reader.Next() % 17;
    switch (call)
    {
        case 0:
            if (state.graphs.size() < kMaxGraphs)
                state.graphs.push_back(manager.CreateGraph("fuzz")->GetHandle());
            break;
        case 1:
            if (PlayableGraph* graph = PickGraph(state, reader))
            {
                const uint8_t kind = reader.Next();
                if (graph->GetPlayableCount() < kMaxPlayables && state.handles.size() < kMaxHandles)
                {
                    Playable* playable = graph->CreatePlayable<Playable>(static_cast<uint32_t>(kind % 4));
                    playable->SetTraversalMode((kind & 0x10) ? kPlayableTraversalPassThrough : kPlayableTraversalMix);
                    state.handles.push_back(playable->GetHandle());
                }
            }
            break;
        case 2:
        {
            Playable* source = PickPlayable(state, reader);
            const int32_t sourcePort = reader.Port();
            Playable* destination = PickPlayable(state, reader);
            const int32_t destinationPort = reader.Port();
            if (destination && (!source || source->GetGraph() == destination->GetGraph()))
                Playable::Connect(source, sourcePort, destination, destinationPort);
            break;
        }
        case 3:
            if (Playable* playable = PickPlayable(state, reader))
                playable->DisconnectInput(reader.Port());
            break;
        case 4:
            if (Playable* playable = PickPlayable(state, reader))
                playable->SetInputWeight(reader.Port(), static_cast<float>(reader.Time()));
            break;
        case 5:
            if (Playable* playable = PickPlayable(state, reader))
                playable->SetInputCount(reader.Port() * 5);
            break;
        case 6:
            if (Playable* playable = PickPlayable(state, reader))
                playable->SetOutputCount(reader.Port() % 8);
            break;
        case 7:
            if (Playable* playable = PickPlayable(state, reader))
            {
                const uint8_t what = reader.Next();
                const double value = reader.Time();
                switch (what % 6)
                {
                    case 0: playable->SetTime(value); break;
                    case 1: playable->m_Delay = value; break;
                    case 2: playable->m_Speed = value; break;
                    case 3: playable->m_Duration = value; break;
                    case 4: playable->m_WrapMode = what % 4; break;
                    default: playable->SetPropagateTime((what & 0x40) != 0); break;
                }
            }
            break;
        case 8:
            if (Playable* playable = PickPlayable(state, reader))
            {
                if (reader.Next() & 1)
                    playable->Play();
                else
                    playable->Pause();
            }
            break;
        case 9:
            if (PlayableGraph* graph = PickGraph(state, reader))
            {
                const uint8_t what = reader.Next();
                if (what & 1)
                    graph->Stop();
                else
                    graph->Play();
                if (what & 2)
                    graph->SetTimeUpdateMode(what >> 4);
                if (what & 4)
                    graph->SetPhase((what >> 3) % 8);
            }
            break;
        case 10:
            // Through any handle, the stale ones included.
            if (PlayableGraph* graph = PickGraph(state, reader))
                if (const HPlayable* handle = PickHandle(state, reader))
                    graph->DestroyPlayable(*handle);
            break;
        case 11:
            if (PlayableGraph* graph = PickGraph(state, reader))
                if (const HPlayable* handle = PickHandle(state, reader))
                    graph->DestroySubgraph(*handle);
            break;
        case 12:
            if (PlayableGraph* graph = PickGraph(state, reader))
            {
                const uint8_t what = reader.Next();
                FuzzOutput* output = graph->GetOutputCount() < kMaxOutputs ? graph->CreateOutput<FuzzOutput>(what % 4u) : nullptr;
                if (!output && graph->GetOutputCount() > 0)
                    output = static_cast<FuzzOutput*>(graph->GetOutput(what % graph->GetOutputCount()));
                if (output)
                {
                    output->SetSourcePlayable(PickPlayable(state, reader));
                    output->SetSourceOutputPort(reader.Port());
                }
            }
            break;
        case 13:
            if (PlayableGraph* graph = PickGraph(state, reader))
                graph->Evaluate(0, 48000, reader.Time());
            break;
        case 14:
        {
            manager.SampleFixedTime(0.02f, 0.02f);
            manager.RunPhase(0);
            manager.SampleFrameTime(static_cast<float>(reader.Time()), 0.05f);
            for (uint32_t phase = 2; phase < kDirectorPhaseCount; ++phase)
                manager.RunPhase(phase);
            break;
        }
        case 15:
            manager.DrainCommands();
            break;
        default:
            if (!state.graphs.empty())
            {
                const size_t index = reader.Next() % state.graphs.size();
                manager.DestroyGraph(state.graphs[index]);
                if (reader.Next() & 1)
                    manager.DestroyGraph(state.graphs[index]);
            }
            break;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeInitialize();
    SetConsolePrintHook(&SwallowConsoleLine);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzState state;
    ByteReader reader(data, size);
    while (!reader.AtEnd())
    {
        RunCall(state, reader);
        for (const HPlayableGraph& handle : state.graphs)
            if (PlayableGraph* graph = handle.GetTarget())
                CheckConnections(*graph);
    }
    DirectorManager& manager = GetDirectorManager();
    for (const HPlayableGraph& handle : state.graphs)
        manager.DestroyGraph(handle);
    manager.DrainCommands();
    for (const HPlayable& handle : state.handles)
        if (handle.GetTarget())
            abort();
    return 0;
}
