#pragma once
// The solver's GPU texture for one output of a system: a thin owner of the
// updater that writes the output into the atlas pixels.
#include "Platform/GI/GIInterfaces.h"

class QuarnGPUTexture : public GIGpuTexture
{
public:
    // Null when the updater is null.
    static QuarnGPUTexture* Create(GITextureUpdater* updater);
    // Releases the updater once, then frees the wrapper.
    void Release() override;
    GITextureUpdater* GetTextureUpdater() override { return m_Updater; }

private:
    explicit QuarnGPUTexture(GITextureUpdater* updater) : m_Updater(updater) {}
    ~QuarnGPUTexture() override = default;

    GITextureUpdater* m_Updater;
};
