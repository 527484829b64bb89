#pragma once
// "QuarnEngine.UI.dll": the base of the visible UI elements.
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine::UI
{
// A visible element: its colour and whether raycasts see it. Changes only mark
// it dirty; nothing rebuilds meshes yet.
struct Graphic : UIBehaviour
{
    Color m_Color;
    KavexBoolean m_RaycastTarget;
    bool m_LayoutDirty;
    bool m_VertsDirty;
    bool m_MaterialDirty;

    void ctor();
    Color get_color() { return m_Color; }
    // Stores a colour that differs in any channel, then marks the vertices dirty.
    void set_color(Color value);
    bool get_raycastTarget() { return static_cast<bool>(m_RaycastTarget); }
    void set_raycastTarget(bool value);
    void SetAllDirty();
    void SetLayoutDirty() { m_LayoutDirty = true; }
    void SetVerticesDirty() { m_VertsDirty = true; }
    void SetMaterialDirty() { m_MaterialDirty = true; }
};
} // namespace QuarnEngine::UI
