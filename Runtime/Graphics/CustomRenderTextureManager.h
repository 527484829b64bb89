#pragma once
// The one place that renders custom render textures: it keeps the textures
// to initialise and to update and, once per frame, initialises and updates
// what is queued, in dependency order. Two further lists keep textures that
// are initialised or updated every frame; two change lists, used in turn,
// hold textures whose change handling is due. Main thread only.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/dynamic_array.h"

class CustomRenderTexture;
class Material;
struct CachedDepthState;

class CustomRenderTextureManager
{
public:
    // With the graphics start-up and shut-down; Create also has Rebuild run
    // when the device loses its content.
    static void Create();
    static void Destroy();
    // Null outside Create … Destroy.
    static CustomRenderTextureManager* Get();

    CustomRenderTextureManager();
    ~CustomRenderTextureManager();
    CustomRenderTextureManager(const CustomRenderTextureManager&) = delete;
    CustomRenderTextureManager& operator=(const CustomRenderTextureManager&) = delete;

    // The registered list: every texture the frame gives its time update.
    void Register(CustomRenderTexture& texture);
    // Out of every list and queue (a texture being destroyed).
    void Remove(CustomRenderTexture& texture);
    // Appends the texture count times, unless its update mode is 1.
    void QueueUpdate(CustomRenderTexture& texture, int32_t count);
    // Appends the texture once, unless its initialisation mode is 1.
    void QueueInitialize(CustomRenderTexture& texture);
    // The lists that are not emptied between frames; the update list is
    // sorted again after a texture joins it.
    void KeepInitializing(CustomRenderTexture& texture);
    void KeepUpdating(CustomRenderTexture& texture);
    // Its change handling runs at the start of the next frame's work.
    void QueueChange(CustomRenderTexture& texture);

    // The frame's work, once per frame count unless forced.
    void Update(bool force);
    // After the device lost its content: the blit resources made again,
    // every registered texture's zone arrays zeroed on its update material,
    // one initialisation and one update queued for it.
    void Rebuild();

    // A copy in the order the update step draws them: textures that use no
    // other custom render texture first, each other one after those it uses
    // (list order otherwise, and where uses go round in a circle).
    static dynamic_array<CustomRenderTexture*> SortByDependency(const dynamic_array<CustomRenderTexture*>& textures);
    // The slices a 3D texture's update draws: all of them without zones,
    // else the range its zones reach, held to the volume; first > last when none.
    static void GetUpdateSlices(const CustomRenderTexture& texture, int32_t& first, int32_t& last);

    Material* GetBlitMaterial() const { return m_BlitMaterial.Resolve(); }
    const dynamic_array<CustomRenderTexture*>& GetRegistered() const { return m_Registered; }
    const dynamic_array<CustomRenderTexture*>& GetUpdateQueue() const { return m_UpdateQueue; }
    const dynamic_array<CustomRenderTexture*>& GetInitializeQueue() const { return m_InitializeQueue; }

private:
    void MakeBlitResources();
    void HandleChanges();
    void InitializeList(const dynamic_array<CustomRenderTexture*>& textures);
    void InitializeElement(CustomRenderTexture& texture, int32_t element);
    void UpdateList(const dynamic_array<CustomRenderTexture*>& textures, bool sort);
    void UpdateElement(CustomRenderTexture& texture, int32_t element);

    dynamic_array<CustomRenderTexture*> m_Registered;
    dynamic_array<CustomRenderTexture*> m_InitializeQueue;
    dynamic_array<CustomRenderTexture*> m_KeptInitializeList;
    dynamic_array<CustomRenderTexture*> m_UpdateQueue;
    dynamic_array<CustomRenderTexture*> m_KeptUpdateList;
    dynamic_array<CustomRenderTexture*> m_ChangeLists[2];
    int32_t m_CurrentChangeList = 0;
    PPtr<Material> m_BlitMaterial;
    const CachedDepthState* m_DepthState = nullptr;
    bool m_HasBlitResources = false;
    bool m_SortKeptUpdateList = false;
    int32_t m_LastFrame = -1;
};
