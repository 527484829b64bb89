#pragma once
// Lens flares: one record per flare source (a light with a flare asset) and,
// per camera that shows flares, one brightness per record. Records are
// reused once freed, so their indices stay small. The records, their indices
// and the cameras' brightness lists live here; visibility and drawing come
// with the render loops.
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class Transform;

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
    static void SetFlareTransform(Flare& flare, Transform* transform) { flare.transform = transform; }

    // A camera that shows flares gets a zero brightness per record; an
    // existing entry starts over.
    void AddCamera(const Camera& camera);
    void RemoveCamera(const Camera& camera);
    // Null for a camera that shows no flares.
    const std::vector<float>* GetCameraBrightness(const Camera& camera) const;

    const std::vector<Flare>& GetFlares() const { return m_Flares; }

private:
    std::map<const Camera*, std::vector<float>> m_CameraBrightness;
    std::vector<Flare> m_Flares;
};

// Null before the render manager is created and after it is destroyed.
FlareManager* GetFlareManager();
void InitializeFlareManager();
void CleanupFlareManager();
