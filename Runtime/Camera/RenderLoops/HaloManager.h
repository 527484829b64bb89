#pragma once
// Halos: soft glow sprites centred on a transform, one record per halo,
// identified by a handle that owners (lights with their halo on) keep. Once
// per view the visible halos are built on geometry jobs into one dynamic
// vertex buffer and drawn with the built-in halo material in a single draw.
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class Material;
struct ShaderPassContext;
class Transform;
struct HaloBlock;
struct TransformAccess;
struct Matrix4x4f;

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

    // Some halo exists and no replacement shader is in force.
    bool HasHalosToRender(bool replacementShaderInForce) const;
    // Draws every visible halo of one view (once per eye in stereo).
    void RenderHalos(Camera& camera, ShaderPassContext& context, const Matrix4x4f& worldToCamera);
    // Fills both positions of every record and copies the visible ones
    // (in front of the camera by more than their size, on a culled layer) into
    // blocks of 64; blocks must hold ceil(halo count / 64). Returns the visible count.
    uint32_t BuildHaloBlocks(const Matrix4x4f& worldToCamera, uint32_t cullingMask, bool worldSpace, const Vector3f& cameraPosition,
                             HaloBlock* blocks);

    // The two hierarchy change systems following transform replacement.
    void RegisterHierarchySystems();
    void UnregisterHierarchySystems();
    int32_t GetHierarchySystem(int32_t system) const { return m_HierarchySystems[system & 1]; }
    // A changed transform of a light with a halo: its record follows the
    // transform now at that slot.
    void OnTransformsReplaced(const TransformAccess* accesses, uint32_t count);

private:
    Halo* Find(int32_t handle);
    void FollowTransform(Halo& halo, Transform* transform) const;

    std::vector<Halo> m_Halos;
    int32_t m_HierarchySystems[2] = {-1, -1};
    // By id: the object model may destroy the material before the manager goes.
    PPtr<Material> m_Material;
};

// Null before the render manager is created and after it is destroyed.
HaloManager* GetHaloManager();
void InitializeHaloManager();
void CleanupHaloManager();
