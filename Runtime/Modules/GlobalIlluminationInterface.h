#pragma once
// What the engine hands the realtime global-illumination module. The module
// fills the slot of ModuleInterfaces.h (GetIGlobalIllumination) when it
// starts; without one nothing is forwarded.
#include <cstdint>
#include "Runtime/Math/Color.h"

class LightmapSceneMapping;
class Renderer;

class IGlobalIllumination
{
public:
    virtual ~IGlobalIllumination() = default;
    // An animated emission colour of one renderer (linear values as its sheet holds them).
    virtual void UpdateRendererEmissionColor(Renderer& renderer, const ColorRGBAf& color) = 0;
    // A scene finished loading: its systems and probe sets join the solve.
    virtual void ActivateSceneGI(int32_t /*sceneHandle*/) {}
    // A scene's part of the mapping changed (it went): the systems follow the mapping.
    virtual void ApplySceneMapping(int32_t /*sceneHandle*/, const char* /*giFolder*/, const LightmapSceneMapping& /*mapping*/) {}
};
