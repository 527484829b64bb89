#pragma once
// The legacy per-camera GUI elements: behaviours that cover a rectangle of
// the screen. An enabled element on an active game object is on the element
// list that GUI layers hit-test; the renderer that lays elements out and
// draws them comes later, so the screen rectangle is whatever was set.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

class Texture;

class GUIElement : public Behaviour
{
public:
    GUIElement(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    // Leaves the element list even when destroyed without being disabled.
    ~GUIElement() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // In screen pixels, the minimum corner first.
    const Rectf& GetScreenRect() const { return m_ScreenRect; }
    void SetScreenRect(const Rectf& rect) { m_ScreenRect = rect; }
    // Left and bottom edges inside, right and top edges outside.
    bool HitTest(float x, float y) const;

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    Rectf m_ScreenRect{0.0f, 0.0f, 0.0f, 0.0f};
};

// The element list in the order the elements were enabled.
const dynamic_array<GUIElement*>& GetGUIElements();

// A GUI element showing a texture.
class GUITexture : public GUIElement
{
public:
    GUITexture(MemLabelId label, ObjectCreationMode mode) : GUIElement(label, mode) {}

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    Texture* GetTexture() const;
    // Null clears it.
    void SetTexture(const Texture* texture);

    DECLARE_OBJECT_TRANSFER();

private:
    PPtr<Texture> m_Texture;
};
