#pragma once
// Everything read from a system's six GI data files, keyed by its data hash.
#include "Runtime/Utilities/Hash128.h"

struct GIInputWorkspace;
struct GIVisibilityData;
struct GIRadSystemCore;
struct GIMaterialData;
class GIRGBXTexture;
struct ChartMask;

struct RadiosityData
{
    GIInputWorkspace* inputWorkspace = nullptr;
    GIVisibilityData* visibilityData = nullptr;
    GIRadSystemCore* systemCore = nullptr;
    GIMaterialData* materialData = nullptr;
    GIRGBXTexture* rgbxTexture = nullptr;
    ChartMask* chartMask = nullptr;
    Hash128 dataHash;
};

// Releases every object the record holds and nulls it; harmless when repeated.
void ReleaseRadiosityData(RadiosityData& data);
