/*
 * Exposes a rect transform's layout values and its local z to animation as single floats, one path
 * for each axis. A table maps every path to a getter and setter pair, and a binding object passes
 * the animation interface's calls on to it. Registration builds both, publishes them through
 * gBinding and puts itself off while the animation module is not running. Release goes the other
 * way: cancel the wait, unregister, then free.
 */
#include "Runtime/Transform/RectTransformAnimationBinding.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Core/Animation/KinoraAnimation.h"
#include "Runtime/Transform/RectTransform.h"

namespace
{
const char* const kSourceFile = "Runtime/Transform/RectTransformAnimationBinding";
using PropertyTable = GenericPropertyBindingT<16>;

// The cast is unchecked, so the target has to be a RectTransform already; the binding is
// registered under that class's type.
RectTransform& Rect(Object& target)
{
    return static_cast<RectTransform&>(target);
}

// Each setter asks for a driven-property refresh only when the value changed.
template <bool (RectTransform::*Setter)(const Vector2f&)>
void SetComponent(RectTransform& rect, const Vector2f& value)
{
    // A curve that holds still writes the same value again and again; the setter then returns
    // false and no refresh is requested.
    if ((rect.*Setter)(value))
        rect.SendReapplyDrivenProperties();
}

float GetLocalZ(Object& t) { return Rect(t).GetLocalPositionZ(); }
// SetLocalPositionZ returns no change flag, so this setter goes past SetComponent and requests no
// refresh here.
void SetLocalZ(Object& t, float v) { Rect(t).SetLocalPositionZ(v); }

float GetAnchoredX(Object& t) { return Rect(t).GetAnchoredPosition().x; }
float GetAnchoredY(Object& t) { return Rect(t).GetAnchoredPosition().y; }
// The setters take both axes at once, so the axis that is not animated is read back first. With an
// anchored position of (3, 7), writing 5 to x stores (5, 7), and a y curve writing 9 after it
// stores (5, 9).
void SetAnchoredX(Object& t, float v) { SetComponent<&RectTransform::SetAnchoredPosition>(Rect(t), Vector2f(v, Rect(t).GetAnchoredPosition().y)); }
void SetAnchoredY(Object& t, float v) { SetComponent<&RectTransform::SetAnchoredPosition>(Rect(t), Vector2f(Rect(t).GetAnchoredPosition().x, v)); }

float GetAnchorMinX(Object& t) { return Rect(t).GetAnchorMin().x; }
float GetAnchorMinY(Object& t) { return Rect(t).GetAnchorMin().y; }
void SetAnchorMinX(Object& t, float v) { SetComponent<&RectTransform::SetAnchorMin>(Rect(t), Vector2f(v, Rect(t).GetAnchorMin().y)); }
void SetAnchorMinY(Object& t, float v) { SetComponent<&RectTransform::SetAnchorMin>(Rect(t), Vector2f(Rect(t).GetAnchorMin().x, v)); }

float GetAnchorMaxX(Object& t) { return Rect(t).GetAnchorMax().x; }
float GetAnchorMaxY(Object& t) { return Rect(t).GetAnchorMax().y; }
void SetAnchorMaxX(Object& t, float v) { SetComponent<&RectTransform::SetAnchorMax>(Rect(t), Vector2f(v, Rect(t).GetAnchorMax().y)); }
void SetAnchorMaxY(Object& t, float v) { SetComponent<&RectTransform::SetAnchorMax>(Rect(t), Vector2f(Rect(t).GetAnchorMax().x, v)); }

float GetSizeDeltaX(Object& t) { return Rect(t).GetSizeDelta().x; }
float GetSizeDeltaY(Object& t) { return Rect(t).GetSizeDelta().y; }
void SetSizeDeltaX(Object& t, float v) { SetComponent<&RectTransform::SetSizeDelta>(Rect(t), Vector2f(v, Rect(t).GetSizeDelta().y)); }
void SetSizeDeltaY(Object& t, float v) { SetComponent<&RectTransform::SetSizeDelta>(Rect(t), Vector2f(Rect(t).GetSizeDelta().x, v)); }

float GetPivotX(Object& t) { return Rect(t).GetPivot().x; }
float GetPivotY(Object& t) { return Rect(t).GetPivot().y; }
void SetPivotX(Object& t, float v) { SetComponent<&RectTransform::SetPivot>(Rect(t), Vector2f(v, Rect(t).GetPivot().y)); }
void SetPivotY(Object& t, float v) { SetComponent<&RectTransform::SetPivot>(Rect(t), Vector2f(Rect(t).GetPivot().x, v)); }

class RectTransformPropertyBinding final : public IAnimationBinding
{
public:
    explicit RectTransformPropertyBinding(PropertyTable* table) : m_Table(table) {}
    PropertyTable* GetTable() const { return m_Table; }

    float GetFloatValue(const BoundCurveTarget& target) const override { return m_Table->GetFloatValue(target); }
    void SetFloatValue(const BoundCurveTarget& target, float value) const override { m_Table->SetFloatValue(target, value); }
    // The table holds float properties alone, so an object reference is ignored on write and reads
    // as 0.
    void SetPPtrValue(const BoundCurveTarget&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurveTarget&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const override
    {
        return m_Table->GenerateBinding(attribute, isPPtrCurve, out);
    }
    const Type* BindValue(Object& target, const GenericBinding& binding, BoundCurveTarget& out) const override
    {
        return m_Table->BindValue(target, binding, out);
    }
    core::string GetPropertyPathName(const GenericBinding&) const override { return core::string(); }
    core::string GetCurveAttributeName(const GenericBinding&) const override { return core::string(); }

private:
    // No destructor here frees it: the release function fetches the table through GetTable and
    // destroys it itself.
    PropertyTable* m_Table;
};

RectTransformPropertyBinding* gBinding = nullptr;

void AddProperties(PropertyTable& table)
{
    struct Property
    {
        const char* path;
        PropertyTable::Getter getter;
        PropertyTable::Setter setter;
    };
    // Local x and y are left out because a rect transform derives them from its anchored position,
    // which has its own entries here.
    static const Property kProperties[] = {
        {"m_LocalPosition.z", &GetLocalZ, &SetLocalZ},
        {"m_AnchoredPosition.x", &GetAnchoredX, &SetAnchoredX},
        {"m_AnchoredPosition.y", &GetAnchoredY, &SetAnchoredY},
        {"m_AnchorMin.x", &GetAnchorMinX, &SetAnchorMinX},
        {"m_AnchorMin.y", &GetAnchorMinY, &SetAnchorMinY},
        {"m_AnchorMax.x", &GetAnchorMaxX, &SetAnchorMaxX},
        {"m_AnchorMax.y", &GetAnchorMaxY, &SetAnchorMaxY},
        {"m_SizeDelta.x", &GetSizeDeltaX, &SetSizeDeltaX},
        {"m_SizeDelta.y", &GetSizeDeltaY, &SetSizeDeltaY},
        {"m_Pivot.x", &GetPivotX, &SetPivotX},
        {"m_Pivot.y", &GetPivotY, &SetPivotY},
    };
    for (const Property& p : kProperties)
        table.AddProperty(p.path, GetMessageParameterType(kMessageParameterFloat), p.getter, p.setter, 0);
}
}

void RegisterRectTransformAnimationBinding()
{
    if (gBinding)
        return;
    if (!GetKinoraAnimation())
    {
        // Passing itself as the callback means the whole function runs again from the top once the
        // module is there.
        RegisterWhenAnimationModuleStarts(&RegisterRectTransformAnimationBinding);
        return;
    }
    void* tableMemory = AllocateMemory(sizeof(PropertyTable), alignof(PropertyTable), kMemAnimation, 0, kSourceFile, __LINE__);
    void* bindingMemory = AllocateMemory(sizeof(RectTransformPropertyBinding), alignof(RectTransformPropertyBinding), kMemAnimation, 0,
                                         kSourceFile, __LINE__);
    // Both allocations are judged together. If one failed, the other is given back and gBinding
    // stays null, so a later call may try again.
    if (!tableMemory || !bindingMemory)
    {
        if (tableMemory)
            FreeMemory(tableMemory, kMemAnimation);
        if (bindingMemory)
            FreeMemory(bindingMemory, kMemAnimation);
        return;
    }
    // The memory comes from AllocateMemory, so the objects are built in place and release has to
    // run their destructors by hand.
    PropertyTable* table = new (tableMemory) PropertyTable();
    AddProperties(*table);
    gBinding = new (bindingMemory) RectTransformPropertyBinding(table);
    RegisterAnimationBinding(RectTransform::GetClassType(), kRectTransformAnimationBindingID, gBinding);
}

void ReleaseRectTransformAnimationBinding()
{
    // Cancelled even when nothing is registered, or a registration still waiting for the module
    // would create the binding after this release.
    CancelAnimationModuleWait(&RegisterRectTransformAnimationBinding);
    if (!gBinding)
        return;
    // The module must let go of the pointer before the memory behind it is freed.
    UnregisterAnimationBinding(gBinding);
    PropertyTable* table = gBinding->GetTable();
    table->~PropertyTable();
    FreeMemory(table, kMemAnimation);
    gBinding->~RectTransformPropertyBinding();
    FreeMemory(gBinding, kMemAnimation);
    gBinding = nullptr;
}

IAnimationBinding* GetRectTransformAnimationBinding()
{
    return gBinding;
}
