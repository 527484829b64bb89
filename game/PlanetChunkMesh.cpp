// The drawable side of a chunk: maps, mesh, seams and removal.
#include "game/ExplosionCalls.h"
#include "game/PlanetBody.h"
#include "game/PlanetChunk.h"
#include "game/PlanetMeshConfig.h"
#include "game/TouchCalls.h"
#include "managed/CoreModule/CoreMesh.h"
#include "managed/CoreModule/CoreRenderTexture.h"

namespace Game
{
void PlanetChunk::GenerateMaps()
{
    // The leaf takes over from its parent once its own surface exists.
    needsMaps = false;
    if (parent)
        parent->DestroyObject();
}

void PlanetChunk::AnimateMaterial(QuarnEngine::Vector3)
{
}

void PlanetChunk::WeldEdges(uint8_t mask)
{
    for (int32_t edge = 0; edge < kEdgeCount; ++edge)
    {
        ChunkNeighbourLink* link = GetNeighbourLink(edge);
        PlanetChunk* neighbour = link->chunk;
        if (!(mask & (1u << edge)) || !neighbour || neighbour->split)
            continue;
        link->welded = true;
        neighbour->GetNeighbourLink(link->edge)->welded = true;
    }
}

void PlanetChunk::DestroyObject()
{
    if (IsAlive(gameObject))
        Game::DestroyObject(gameObject);
    KavexGCWriteBarrier(&gameObject, static_cast<QuarnEngine::GameObject*>(nullptr));
    KavexGCWriteBarrier(&mesh, static_cast<QuarnEngine::Mesh*>(nullptr));
    KavexGCWriteBarrier(&mapTexture, static_cast<QuarnEngine::RenderTexture*>(nullptr));
}
} // namespace Game
