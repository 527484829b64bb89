#pragma once
// The GUI layer of a camera: finds the legacy GUI element under a screen point.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Vector2.h"

class GUIElement;

class GUILayer : public Behaviour
{
public:
    GUILayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // The element under the point for the camera on this game object: null
    // without a camera or outside its viewport. Elements on layers outside the
    // camera's culling mask, and on layer 2, are never hit; of the hits the one
    // with the greatest z position wins, the first found on equal z.
    GUIElement* HitTest(const Vector2f& screenPosition) const;

protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}
};
