// QuarnEngine.UI.Image: the sprite of an image.
#include "managed/CoreModule/CoreSpriteTypes.h"
#include "managed/ui/events/UIFormerName.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
constexpr char kImageFormerSprite[] = "m_Frame";
} // namespace

void Image::ctor()
{
    MaskableGraphic::ctor();
    m_Sprite = nullptr;
}

void Image::set_sprite(Sprite* value)
{
    if (m_Sprite == value)
        return;
    KavexGCWriteBarrier(&m_Sprite, value);
    SetAllDirty();
}

void Image::set_overrideSprite(Sprite* value)
{
    if (m_OverrideSprite == value)
        return;
    KavexGCWriteBarrier(&m_OverrideSprite, value);
    SetAllDirty();
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::FormerlySerializedAsAttribute;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "Image", Image, MaskableGraphic)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Sprite", &Self::m_Sprite, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kImageFormerSprite>);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_sprite)
    KX_METHOD(set_sprite)
    kx.Field("m_OverrideSprite", &Self::m_OverrideSprite, kKavexFieldPrivate);
    KX_METHOD(get_overrideSprite)
    KX_METHOD(set_overrideSprite)
KX_END()
