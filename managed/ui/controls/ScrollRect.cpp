// QuarnEngine.UI.ScrollRect: the content a scroll view moves and its inertia.
#include "managed/ui/controls/UIControlsTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
void ScrollRect::ctor()
{
    UIBehaviour::ctor();
    m_Content = nullptr;
    m_Horizontal = KavexBoolean::From(true);
    m_Vertical = KavexBoolean::From(true);
    m_Velocity = Vector2(0.0f, 0.0f);
}

void ScrollRect::set_content(RectTransform* value)
{
    KavexGCWriteBarrier(&m_Content, value);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "ScrollRect", ScrollRect, UIBehaviour)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Content", &Self::m_Content, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Horizontal", &Self::m_Horizontal, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Vertical", &Self::m_Vertical, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Velocity", &Self::m_Velocity, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_content)
    KX_METHOD(set_content)
    KX_METHOD(get_horizontal)
    KX_METHOD(set_horizontal)
    KX_METHOD(get_vertical)
    KX_METHOD(set_vertical)
    KX_METHOD(get_velocity)
    KX_METHOD(set_velocity)
KX_END()
