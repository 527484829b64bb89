#include "Runtime/2D/Renderer/SpriteRendererAnimationBinding.h"
#include <cstring>
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Core/Animation/KinoraAnimation.h"
#include "Runtime/Graphics/AnimationBindingStorage.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"

namespace
{
const char kSpriteBindingSource[] = "Runtime/Graphics/Mesh/SpriteRendererAnimationBinding";
constexpr int32_t kSpriteBindingKind = 23;

class SpriteRendererAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetObjectReferenceValue(const BoundCurve& bind, int32_t instanceID) const override
    {
        if (bind.targetObject)
            static_cast<SpriteRenderer*>(bind.targetObject)->SetSprite(instanceID);
    }
    int32_t GetObjectReferenceValue(const BoundCurve& bind) const override
    {
        return bind.targetObject ? static_cast<SpriteRenderer*>(bind.targetObject)->GetSpriteInstanceID() : 0;
    }
    bool GenerateBinding(const char* path, bool isObjectReference, GenericBinding& outBinding) const override
    {
        if (!isObjectReference || !path || std::strcmp(path, "m_Sprite") != 0)
            return false;
        outBinding.pathHash = 0;
        outBinding.bindIndex = 0;
        outBinding.flags = 0;
        return true;
    }
    int32_t GetBindingValueType(const GenericBinding&) const override { return kAnimationBindObjectReference; }
    core::string CurveAttributeToPropertyPath(const GenericBinding&) const override { return core::string(); }
    core::string PropertyPathToCurveAttribute(const char*) const override { return core::string(); }
};

SpriteRendererAnimationBinding* gSpriteBinding = nullptr;
} // namespace

void RegisterSpriteRendererAnimationBinding()
{
    RegisterClassAnimationBinding(gSpriteBinding, SpriteRenderer::GetClassType(), kSpriteBindingKind, kSpriteBindingSource, __LINE__,
                                  [](SpriteRendererAnimationBinding&) {});
}

void UnregisterSpriteRendererAnimationBinding()
{
    DeleteAnimationBinding(gSpriteBinding);
}
