// QuarnEngine.UI.Graphic: colour and raycast target of a visible element.
#include "managed/ui/core/UICoreTypes.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
void Graphic::ctor()
{
    UIBehaviour::ctor();
    m_Color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_RaycastTarget = KavexBoolean::From(true);
}

void Graphic::set_color(Color value)
{
    if (m_Color.r == value.r && m_Color.g == value.g && m_Color.b == value.b && m_Color.a == value.a)
        return;
    m_Color = value;
    SetVerticesDirty();
}

void Graphic::set_raycastTarget(bool value)
{
    m_RaycastTarget = KavexBoolean::From(value);
}

void Graphic::SetAllDirty()
{
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "Graphic", Graphic, UIBehaviour)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Field("m_Color", &Self::m_Color, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_RaycastTarget", &Self::m_RaycastTarget, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_LayoutDirty", &Self::m_LayoutDirty, kKavexFieldPrivate);
    kx.Field("m_VertsDirty", &Self::m_VertsDirty, kKavexFieldPrivate);
    kx.Field("m_MaterialDirty", &Self::m_MaterialDirty, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::get_color>("get_color", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::set_color>("set_color", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::get_raycastTarget>("get_raycastTarget", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::set_raycastTarget>("set_raycastTarget", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::SetAllDirty>("SetAllDirty", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::SetLayoutDirty>("SetLayoutDirty", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::SetVerticesDirty>("SetVerticesDirty", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::SetMaterialDirty>("SetMaterialDirty", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
