#pragma once
// What drawing reads of a lens flare asset: its texture, how the texture is
// cut into images, whether fog dims it, and its elements, each an image
// placed along the line from the flare through the screen centre. Flare
// assets are not objects of this build (nothing loads or stores them); the
// code that provides them installs how an instance id finds one.
#include <cstdint>
#include <vector>
#include "Runtime/Math/Color.h"

struct FlareElement
{
    int32_t imageIndex = 0;
    // 0 at the flare, 1 at the screen centre, beyond it past the centre.
    float position = 0.0f;
    // In hundredths of the flare's view depth.
    float size = 10.0f;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t useLightColor = 1;
    uint8_t rotate = 0;
    uint8_t zoom = 0;
    uint8_t fade = 1;
};

struct FlareAsset
{
    // Instance id of the texture.
    int32_t texture = 0;
    int32_t textureLayout = 0;
    uint8_t useFog = 1;
    std::vector<FlareElement> elements;
};

// The flare asset of an instance id, or null.
using FlareAssetLookup = const FlareAsset* (*)(int32_t instanceID);
