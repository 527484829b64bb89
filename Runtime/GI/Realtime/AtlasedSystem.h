#pragma once
// A solver system whose two outputs land in a shared atlas: after each solve
// step it marks the atlas textures dirty and valid as its solution space
// says, and on destruction it gives back its two atlas references. The
// output is written under the atlas's lock. The atlas and the outputs are
// set before the solution space is attached and stay until destruction.
#include "Platform/GI/GIInterfaces.h"

struct AtlasTextureRecord;
class QuarnGPUTexture;

class AtlasedSystem : public GISystemBase
{
public:
    AtlasedSystem() = default;
    ~AtlasedSystem() override;
    AtlasedSystem(const AtlasedSystem&) = delete;
    AtlasedSystem& operator=(const AtlasedSystem&) = delete;

    void UpdateTextures() override;

    AtlasTextureRecord* atlas = nullptr;
    QuarnGPUTexture* outputs[kGIOutputKindCount] = {nullptr, nullptr};
};
