#pragma once
// The GUI layer of a camera: while enabled on the camera's game object, the
// camera draws the registered legacy GUI elements on its culling mask after
// its scene, and scripts ask which element lies under a screen point.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class GUIElement;
struct ShaderPassContext;

class GUILayer : public Behaviour
{
public:
    GUILayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Applies the queued registrations, then draws the elements whose layer
    // is on the mask, lowest local z first (higher z ends on top).
    static void RenderGUILayer(uint32_t cullingMask, ShaderPassContext& context, const Rectf& cameraRect);

    // The element under the point for the camera on this game object, of
    // the elements registered at the last render: null without a camera or
    // outside its viewport. Layer 2 and layers off the culling mask are never
    // hit; the greatest local z wins, the lower instance id on equal z.
    GUIElement* HitTest(const Vector2f& screenPosition) const;

protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}
};
