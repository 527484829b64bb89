#pragma once
// One system's albedo (and, with realtime GI on, emission) read-backs in
// flight: at most one per system, collected by later steps without waiting.
#include "Runtime/GI/AlbedoRenderer.h"

struct GIAlbedoReadback
{
    AlbedoReadbackTarget target;
    bool hasEmission = false;
};
