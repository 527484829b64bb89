#pragma once
// The legacy per-camera GUI elements: behaviours placed on the screen by
// their game object's transform in viewport units. A live element queues its
// registration with the GUI manager; cameras with a GUI layer draw the
// registered ones after their scene and hit-test them for scripts.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Rect.h"

struct ShaderPassContext;

class GUIElement : public Behaviour
{
public:
    GUIElement(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Draws the element into the camera's pixel rectangle.
    virtual void RenderGUIElement(const Rectf& cameraRect, ShaderPassContext& context) = 0;
    // In pixels relative to the camera rectangle's origin.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

protected:
    ~GUIElement() override = default;
    void AddToManager() override;
    void RemoveFromManager() override;
};
