#pragma once
// The registry of audio processing graphs. Nothing in the player builds a
// graph today; the registry exists so that shutdown can report graphs that
// were left alive.
#include <cstddef>
#include "Runtime/Utilities/dynamic_array.h"

class DSPGraph
{
};

class DSPGraphFactory
{
public:
    DSPGraphFactory() : m_Graphs(kMemAudio) {}
    ~DSPGraphFactory();
    DSPGraphFactory(const DSPGraphFactory&) = delete;
    DSPGraphFactory& operator=(const DSPGraphFactory&) = delete;

    DSPGraph* CreateGraph();
    void DestroyGraph(DSPGraph* graph);
    size_t GetGraphCount() const { return m_Graphs.size(); }
    // Destroys every graph still registered; logs an error when there was one.
    void Shutdown();

private:
    dynamic_array<DSPGraph*> m_Graphs;
};

// The registry, made on first use; DestroyDSPGraphFactory shuts it down when it exists.
DSPGraphFactory& GetDSPGraphFactory();
bool DSPGraphFactoryExists();
void DestroyDSPGraphFactory();
