#pragma once
// What the engine hands the realtime global-illumination module. The module
// fills the slot of ModuleInterfaces.h (GetIGlobalIllumination) when it
// starts; without one nothing is forwarded.
#include "Runtime/Math/Color.h"

class Renderer;

class IGlobalIllumination
{
public:
    virtual ~IGlobalIllumination() = default;
    // An animated emission colour of one renderer (linear values as its sheet holds them).
    virtual void UpdateRendererEmissionColor(Renderer& renderer, const ColorRGBAf& color) = 0;
};
