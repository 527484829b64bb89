/*
 * Draws one GI system's debug texture and the bounds of the selected renderer, driven by a single
 * overlay record for the process. The static entry at the end registers the functions that make
 * and destroy that record. A step first moves the selection on if cycling is due, then resolves
 * the renderer, fetches the kept texture and draws. Renderer and texture are held by instance ID
 * and resolved on each step, and a step that finds either missing draws nothing.
 */
#include "Runtime/GI/Realtime/GIDebugOverlay.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/GI/GIDebugDraw.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Runtime/Graphics/LightmapSceneMapping.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace GIDebugOverlaySteps
{
const char* const kSourceFile = "Runtime/GI/Realtime/GIDebugOverlay.cpp";
GIDebugOverlay* gGIDebugOverlay = nullptr;

// Gives null for ID 0, for an object that is gone and for one of another type.
template <class T>
T* Resolve(int32_t instanceID)
{
    Object* object = instanceID ? Object::IDToPointer(instanceID) : nullptr;
    return object && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

void AdvanceCycle(GIDebugOverlay& overlay)
{
    const LightmapSettings* settings = GetLightmapSettings();
    const double now = GetTimeSinceStartup();
    if (!settings || now < overlay.nextCycleTime)
        return;
    // Counted from now and not from the last due time, so a long pause leads to one move instead
    // of a burst. It is set before the empty test, so an empty mapping is looked at again one
    // interval later.
    overlay.nextCycleTime = now + overlay.cycleInterval;
    const LightmapSceneMapping& mapping = settings->GetSceneMapping();
    if (mapping.m_Renderers.empty())
        return;
    // The index is raised before use: starting from 0, three renderers are shown as 1, 2, 0. The
    // remainder also brings the index back into range when the mapping has shrunk.
    overlay.currentIndex = (overlay.currentIndex + 1) % int32_t(mapping.m_Renderers.size());
    const LightmapSceneRenderer& renderer = mapping.m_Renderers[size_t(overlay.currentIndex)];
    overlay.selectedRenderer = renderer.renderer;
    if (renderer.systemId >= 0 && size_t(renderer.systemId) < mapping.m_Systems.size())
        overlay.selectedSystem = mapping.m_Systems[size_t(renderer.systemId)].inputSystemHash;
}

// The kept texture, made again when its key changed.
Texture2D* FetchTexture(GIRuntimeManager& manager, GIDebugOverlay& overlay)
{
    const Hash128 key = manager.GetRuntimeDebugTextureKey(overlay.selectedSystem, overlay.textureKind);
    Texture2D* texture = Resolve<Texture2D>(overlay.textureInstanceID);
    if (texture && key == overlay.textureKey)
        return texture;
    // The old texture goes before its successor is made, so the overlay keeps at most one.
    if (texture)
        DestroySingleObject(texture);
    texture = manager.CreateRuntimeDebugTexture(overlay.selectedSystem, overlay.textureKind);
    overlay.textureInstanceID = texture ? texture->GetInstanceID() : 0;
    // The key is stored even if no texture could be made. The ID is then 0, so the next step tries
    // again despite the equal key.
    overlay.textureKey = key;
    return texture;
}

void CreateOverlay(void*)
{
    if (gGIDebugOverlay)
        return;
    // Memory and construction are separate steps here, so DestroyOverlay has to run the destructor
    // itself and free the block under the same label.
    void* block = AllocateMemory(sizeof(GIDebugOverlay), alignof(GIDebugOverlay), kMemGI, 0, kSourceFile, __LINE__);
    gGIDebugOverlay = block ? new (block) GIDebugOverlay() : nullptr;
}

void DestroyOverlay(void*)
{
    if (!gGIDebugOverlay)
        return;
    gGIDebugOverlay->~GIDebugOverlay();
    FreeMemory(gGIDebugOverlay, kMemGI);
    gGIDebugOverlay = nullptr;
}
} // namespace GIDebugOverlaySteps

GIDebugOverlay* GetGIDebugOverlay()
{
    return GIDebugOverlaySteps::gGIDebugOverlay;
}

void RunGIDebugOverlayStep(int32_t screenWidth, int32_t screenHeight)
{
    using namespace GIDebugOverlaySteps;
    GIDebugOverlay* overlay = gGIDebugOverlay;
    GIRuntimeManager* manager = GetGIRuntimeManager();
    if (!overlay || !manager || !IsWorldPlaying())
        return;
    if (overlay->autoCycle && !overlay->paused)
        AdvanceCycle(*overlay);
    Renderer* renderer = Resolve<Renderer>(overlay->selectedRenderer);
    if (!renderer)
        return;
    // Fetched after the renderer is known to exist, so no texture is made while nothing is
    // selected.
    Texture2D* texture = FetchTexture(*manager, *overlay);
    if (!texture)
        return;
    DrawGIDebugBounds(renderer->GetWorldAABB());
    // The overlay's filter mode applies to this draw alone, and the texture's own mode is put back
    // afterwards.
    const int32_t filterMode = texture->GetTextureSettings().filterMode;
    texture->SetFilterMode(overlay->filterMode);
    DrawGIDebugTexture(texture, GITextureType(overlay->textureKind), 0.0f, screenWidth, screenHeight);
    texture->SetFilterMode(filterMode);
}

static StaticInitCleanupEntry gGIDebugOverlayStaticInit(&GIDebugOverlaySteps::CreateOverlay, &GIDebugOverlaySteps::DestroyOverlay, 0);
