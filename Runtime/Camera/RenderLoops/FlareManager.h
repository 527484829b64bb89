#pragma once
// Lens flares: one record per flare source (a light with a flare asset) and,
// per camera that shows flares, one brightness per record that fades in
// while the flare is on screen and not hidden behind physics geometry, and
// out otherwise. Records are reused once freed, so their indices stay small.
// Once per camera render the brightness values are updated by ray casts on
// job workers and the flares with any brightness are built on geometry jobs
// and drawn with the built-in lens flare material.
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLoops/FlareAsset.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class Material;
class Transform;
struct Matrix4x4f;
struct ShaderPassContext;
struct TransformAccess;

struct Flare
{
    ColorRGBAf color{0.0f, 0.0f, 0.0f, 0.0f};
    // World position, or world direction for directional flares.
    Vector3f position{0.0f, 0.0f, 0.0f};
    int32_t flareAsset = 0;
    Transform* transform = nullptr;
    uint32_t layerMask = 0xFFFFFFFFu;
    // Layers that do not hide the flare.
    uint32_t ignoreLayers = 0xFFFFFFFFu;
    float brightness = 0.0f;
    float fadeSpeed = 3.0f;
    uint32_t hierarchySystem = 0;
    uint8_t directional = 0;
    uint8_t used = 1;
};

// Flares one visibility job casts rays for.
constexpr uint32_t kFlaresPerVisibilityJob = 10;

class FlareManager
{
public:
    // The first free record is used again, else one is appended; every
    // camera's brightness for it starts at 0.
    int32_t AddFlare(uint32_t hierarchySystem = 0);
    // Unknown indices are ignored.
    void UpdateFlare(int32_t index, int32_t flareAsset, Transform* transform, bool directional, const ColorRGBAf& color,
                     uint32_t layerMask, uint32_t ignoreLayers, float brightness, float fadeSpeed);
    // Lets go of the transform and frees the record for reuse.
    void DeleteFlare(int32_t index);
    // The record follows the transform: the hierarchy interest moves from the old one to it.
    void SetFlareTransform(Flare& flare, Transform* transform) const;

    // A camera that shows flares gets a zero brightness per record; an
    // existing entry starts over.
    void AddCamera(const Camera& camera);
    void RemoveCamera(const Camera& camera);
    // Null for a camera that shows no flares.
    const std::vector<float>* GetCameraBrightness(const Camera& camera) const;

    const std::vector<Flare>& GetFlares() const { return m_Flares; }

    // Fades the camera's brightness values towards what its view shows (the
    // render manager's current camera without an argument); nothing for a
    // camera without an entry. Returns the number of visibility jobs run.
    uint32_t UpdateVisibility();
    uint32_t UpdateVisibility(const Camera& camera);
    // Updates the current camera's visibility and draws its flares seen
    // through worldToCamera (the eye's view in stereo). Nothing without the
    // lens flare shader or a current camera.
    void RenderFlares(ShaderPassContext& context, const Matrix4x4f& worldToCamera);

    // How flare asset ids are resolved; without a lookup no flare is drawn.
    void SetAssetLookup(FlareAssetLookup lookup) { m_AssetLookup = lookup; }

    // The hierarchy change system following transform replacement.
    void RegisterHierarchySystem();
    void UnregisterHierarchySystem();
    int32_t GetHierarchySystem() const { return m_HierarchySystem; }
    // Changed transforms of lights with a flare: their records follow the
    // transform now at that slot.
    void OnTransformsReplaced(const TransformAccess* accesses, uint32_t count);

private:
    std::map<const Camera*, std::vector<float>> m_CameraBrightness;
    std::vector<Flare> m_Flares;
    // By id: the object model may destroy the material before the manager goes.
    PPtr<Material> m_Material;
    FlareAssetLookup m_AssetLookup = nullptr;
    int32_t m_HierarchySystem = -1;
};

// Whether a flare seen at a viewport position (x, y, depth) counts as on
// screen: strictly inside the viewport, a point flare also closer than the
// far plane.
bool IsFlareOnScreen(const Flare& flare, const Vector3f& viewport, float farPlane);

// A camera's flares after its image, when it shows flares (a flare layer):
// once with its view, or once per eye with that eye's view when both eyes
// draw in one pass.
void RenderCameraFlares(Camera& camera, ShaderPassContext& context);

// Null before the render manager is created and after it is destroyed.
FlareManager* GetFlareManager();
void InitializeFlareManager();
void CleanupFlareManager();
