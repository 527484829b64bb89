#pragma once
// What callers hand the VR device to register and update compositor layers.
#include <cstdint>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class RenderTexture;

struct XRCompositorLayerRequestEntry
{
    int32_t width;
    int32_t height;
    int32_t samples;
    int32_t colorFormatIndex; // into the formats the device offers
};
static_assert(sizeof(XRCompositorLayerRequestEntry) == 16);

struct XRCompositorLayerRegistration
{
    const XRCompositorLayerRequestEntry* entries;
    int32_t length;
};

struct XRCompositorLayerUpdate
{
    RenderTexture* texture; // the one GetLayerTexture handed out
    Vector3f position;
    Vector3f scale;
    Quaternionf rotation;
    int32_t kind;
    uint8_t flag;
};
