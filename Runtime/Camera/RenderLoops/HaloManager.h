#pragma once
// Halos: soft glow sprites centred on a transform, one record per halo,
// identified by a handle that owners (lights with their halo on) keep. The
// records and their handles live here; drawing them for a camera comes with
// the render loops.
#include <cstdint>
#include <vector>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

class Transform;

struct Halo
{
    Transform* transform = nullptr;
    Vector3f worldPosition{0.0f, 0.0f, 0.0f};
    Vector3f viewPosition{0.0f, 0.0f, 0.0f};
    ColorRGBA color{0, 0, 0, 255};
    float size = 1.0f;
    int32_t handle = 0;
    // Tested against the camera's culling mask.
    int32_t layerMask = 1;
    // Which hierarchy change system follows the transform (light halos use 1).
    int32_t system = 0;
};

class HaloManager
{
public:
    // A new record; its handle is the last record's + 1 (1 for the first), never 0.
    int32_t AddHalo(int32_t system);
    // Unknown handles are ignored.
    void UpdateHalo(int32_t handle, Transform* transform, const ColorRGBA& color, int32_t layerMask, float size);
    // The others keep their order.
    void DeleteHalo(int32_t handle);
    const Halo* FindHalo(int32_t handle) const;
    const std::vector<Halo>& GetHalos() const { return m_Halos; }

private:
    Halo* Find(int32_t handle);

    std::vector<Halo> m_Halos;
};

// Null before the render manager is created and after it is destroyed.
HaloManager* GetHaloManager();
void InitializeHaloManager();
void CleanupHaloManager();
