/*
 * Registers the sprite renderer's runtime type and moves its state, a sprite reference and a
 * colour, through the transfer functions. One static Type object ties this together: RegisterClass
 * fills it in under Renderer's type, and both type getters return its address, so the static and
 * the virtual query agree. The sprite is held as a reference with an instance id and is resolved
 * when GetSprite is called.
 */
#include "Runtime/Graphics/Mesh/SpriteRenderer.h"
#include "Runtime/Graphics/Mesh/SpriteRendererAnimationBinding.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/2D/Sprite.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gSpriteRendererType;
} // namespace

SpriteRenderer::SpriteRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(label, mode, kRendererSprite)
{
}

const Type* SpriteRenderer::GetClassType()
{
    return &gSpriteRendererType;
}

const Type* SpriteRenderer::GetType() const
{
    return &gSpriteRendererType;
}

void SpriteRenderer::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gSpriteRendererType, Renderer::GetClassType(), "SpriteRenderer", "",
                                                     212, sizeof(SpriteRenderer), false, true);
    desc.init.factory = &ProduceObjectOfClass<SpriteRenderer>;
    desc.init.moduleName = moduleName;
    desc.initializeClass = &RegisterSpriteRendererAnimationBinding;
    desc.cleanupClass = &UnregisterSpriteRendererAnimationBinding;
    RegisterRuntimeType(desc);
}

Sprite* SpriteRenderer::GetSprite() const
{
    return m_Sprite.Resolve();
}

void SpriteRenderer::SetSprite(const Sprite* sprite)
{
    m_Sprite = PPtr<Sprite>(sprite);
}

void SpriteRenderer::SetSpriteInstanceID(int32_t instanceID)
{
    if (m_Sprite.GetInstanceID() != instanceID)
        m_Sprite.SetInstanceID(instanceID);
}

template <class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    // The base's fields go first, then sprite and colour; this order is the order of the
    // transferred data.
    Renderer::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
}

IMPLEMENT_OBJECT_TRANSFER(SpriteRenderer)
