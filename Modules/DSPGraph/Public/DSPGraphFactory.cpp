/*
 * Owns the audio graphs it creates, in an unordered list, and keeps the single lazily made factory
 * that holds them. A graph leaves the list through DestroyGraph, or through Shutdown, which the
 * factory's destructor also runs.
 */
#include "Modules/DSPGraph/Public/DSPGraphFactory.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
DSPGraphFactory* gDSPGraphFactory = nullptr;

void DeleteGraphObject(DSPGraph* graph)
{
    graph->~DSPGraph();
    FreeMemory(graph, kMemAudio);
}
} // namespace

DSPGraphFactory::~DSPGraphFactory()
{
    Shutdown();
}

DSPGraph* DSPGraphFactory::CreateGraph()
{
    DSPGraph* graph = new (AllocateMemory(sizeof(DSPGraph), alignof(DSPGraph), kMemAudio, 0, __FILE__, __LINE__)) DSPGraph();
    m_Graphs.push_back(graph);
    return graph;
}

void DSPGraphFactory::DestroyGraph(DSPGraph* graph)
{
    // A null, foreign or already destroyed pointer is not in the list and is ignored without being
    // dereferenced. Otherwise the last graph takes the vacated place.
    auto found = std::find(m_Graphs.begin(), m_Graphs.end(), graph);
    if (found == m_Graphs.end())
        return;
    *found = m_Graphs.back();
    m_Graphs.pop_back();
    DeleteGraphObject(graph);
}

void DSPGraphFactory::Shutdown()
{
    // The error below is logged only when graphs were left, so the destructor's call after an
    // explicit Shutdown stays silent.
    if (m_Graphs.empty())
        return;
    for (DSPGraph* graph : m_Graphs)
        DeleteGraphObject(graph);
    m_Graphs.clear();
    SubmitLogEntry(MakeLogEntry("One or more DSPGraph's still exists on shutdown, destroy all graphs before program shutdown", kLogModeError, __FILE__,
                                __LINE__));
}

DSPGraphFactory& GetDSPGraphFactory()
{
    if (!gDSPGraphFactory)
        gDSPGraphFactory = new (AllocateMemory(sizeof(DSPGraphFactory), alignof(DSPGraphFactory), kMemAudio, 0, __FILE__, __LINE__)) DSPGraphFactory();
    return *gDSPGraphFactory;
}

bool DSPGraphFactoryExists()
{
    return gDSPGraphFactory != nullptr;
}

void DestroyDSPGraphFactory()
{
    if (!gDSPGraphFactory)
        return;
    gDSPGraphFactory->~DSPGraphFactory();
    FreeMemory(gDSPGraphFactory, kMemAudio);
    // With the pointer cleared, a later GetDSPGraphFactory builds a new, empty factory.
    gDSPGraphFactory = nullptr;
}
