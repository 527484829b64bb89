/*
 * Lets animation curves swap the sprite of a SpriteRenderer. GenerateBinding accepts the
 * object-reference curve on "m_Sprite", BindValue names Sprite as the type of its values, and the
 * two PPtr accessors then pass instance ids to and from the renderer. Registration and
 * unregistration share the gSpriteBinding pointer.
 */
#include "Runtime/2D/Renderer/SpriteRendererAnimationBinding.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Core/Animation/KinoraAnimation.h"
#include "Runtime/Graphics/AnimationBindingStorage.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"

namespace
{
const char kSpriteBindingSource[] = "Runtime/Graphics/Mesh/SpriteRendererAnimationBinding";
constexpr int32_t kSpriteBindingKind = 23;

class SpriteRendererAnimationBinding final : public IAnimationBinding
{
public:
    // Float curves are refused by GenerateBinding, so the float accessors have nothing to read or
    // write.
    float GetFloatValue(const BoundCurveTarget&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurveTarget&, float) const override {}
    void SetPPtrValue(const BoundCurveTarget& target, int32_t instanceID) const override
    {
        // The cast is unchecked: the target must be a SpriteRenderer, the class this binding is
        // registered for. A target without an object is skipped, and the getter answers 0 for it.
        if (target.m_TargetObject)
            static_cast<SpriteRenderer*>(target.m_TargetObject)->SetSprite(instanceID);
    }
    int32_t GetPPtrValue(const BoundCurveTarget& target) const override
    {
        return target.m_TargetObject ? static_cast<SpriteRenderer*>(target.m_TargetObject)->GetSpriteInstanceID() : 0;
    }
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const override
    {
        if (!isPPtrCurve || attribute != "m_Sprite")
            return false;
        out.attribute = 0;
        return true;
    }
    const Type* BindValue(Object&, const GenericBinding& binding, BoundCurveTarget&) const override
    {
        return binding.isPPtrCurve ? Sprite::GetClassType() : nullptr;
    }
    core::string GetPropertyPathName(const GenericBinding&) const override { return core::string(); }
    core::string GetCurveAttributeName(const GenericBinding&) const override { return core::string(); }
};

SpriteRendererAnimationBinding* gSpriteBinding = nullptr;
} // namespace

void RegisterSpriteRendererAnimationBinding()
{
    RegisterClassAnimationBinding(&RegisterSpriteRendererAnimationBinding, gSpriteBinding, SpriteRenderer::GetClassType(), kSpriteBindingKind, kSpriteBindingSource, __LINE__,
                                  [](SpriteRendererAnimationBinding&) {});
}

void UnregisterSpriteRendererAnimationBinding()
{
    // Takes the same function address that registration handed over, so the two must keep naming
    // the same function.
    CancelAnimationModuleWait(&RegisterSpriteRendererAnimationBinding);
    DeleteAnimationBinding(gSpriteBinding);
}
