#pragma once
// Per camera (keyed by its instance id), the one-frame draw requests it must
// draw this frame. Main thread only.
#include <cstdint>

class IntermediateRenderers;

class IntermediateRendererManager
{
public:
    IntermediateRendererManager();
    ~IntermediateRendererManager();
    IntermediateRendererManager(const IntermediateRendererManager&) = delete;
    IntermediateRendererManager& operator=(const IntermediateRendererManager&) = delete;

    // The key's list, made empty when missing.
    IntermediateRenderers* ListForCamera(int32_t key);
    // Shrinks the key's list to its first entries; nothing for an unknown key.
    void ClearRenderers(int32_t key, uint32_t keep);
    // Empties every list (end of frame).
    void ClearEveryList();
    // Empties and frees the key's list; nothing for an unknown key.
    void DropCameraList(int32_t key);
    uint32_t GetListCount() const;

private:
    struct Lists;
    Lists* m_Lists;
};

// Made on first use; DestroyIntermediateRendererManager frees it at shutdown.
IntermediateRendererManager& GetIntermediateRendererManager();
void DestroyIntermediateRendererManager();
