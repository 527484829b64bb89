#pragma once
// How an animation curve names what it animates and what it is bound to, and
// the interface through which engine classes offer animatable properties that
// are not plain serialized fields. Core code uses these without linking the
// animation module: the module's binding cache resolves curves, classes
// register their bindings with it at start-up.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class Object;
struct Type;
class IAnimationBinding;

// The value kinds of property tables built by engine classes.
enum AnimationBindingValueType : int32_t
{
    kAnimationBindFloat = 0,
    kAnimationBindObjectReference = 1,
    kAnimationBindBool = 2,
    kAnimationBindInt = 3,
};

// What a bound curve writes.
enum CurveTargetKind : uint32_t
{
    kTargetNone = 0,
    kTargetTransformPosition = 1,
    kTargetTransformRotation = 2,
    kTargetTransformScale = 3,
    kTargetTransformEuler = 4,
    kTargetFloat = 5,
    kTargetBool = 6,
    kTargetGameObjectActive = 7,
    kTargetScriptObjectReference = 9,
    kTargetInt = 10,
    kTargetEnum = 11,
    kTargetMaterialReference = 12,
    kTargetSpriteReference = 13,
    // The material kinds keep the kind in the low five bits of the kind word,
    // the shader property id in bits 5-28 and the component in bits 29-31.
    kTargetMaterialFloat = 14,
    kTargetMaterialVector = 15,
    kTargetMaterialScaleOffset = 16,
    // Custom kinds (21-40) are written through the curve's custom binding.
    kTargetCustomFirst = 21,
    kTargetCustomLast = 40,
};

// The custom bindings: 0 none, 8 an Animator curve found in the animator's
// attribute table, otherwise the kind of a registered binding.
inline constexpr uint8_t kCustomBindingNone = 0;
inline constexpr uint8_t kCustomBindingAnimatorMuscle = 8;
inline constexpr int32_t kCustomBindingCount = 41;

// The stored identity of one curve.
struct GenericBinding
{
    // CRC-32 of the transform path below the animated root (0: the root).
    uint32_t path = 0;
    // CRC-32 of the attribute's dotted field path; what a custom binding or
    // the animator's attribute table made of it otherwise.
    uint32_t attribute = 0;
    // The instance id of the script of a script field, 0 for none.
    int32_t script = 0;
    // The persistent class id of the bound component class.
    int32_t typeID = 0;
    uint8_t customType = kCustomBindingNone;
    uint8_t isPPtrCurve = 0;
    // Runtime only: the curve drives an integer (an enum field, an int property).
    uint8_t isIntCurve = 0;
};

// One bound curve: where its value goes and what owns it.
struct BoundCurveTarget
{
    // The bound value's address, or what a custom binding keeps there (a
    // property index, a material word).
    void* m_TargetPtr = nullptr;
    uint32_t m_TargetKind = kTargetNone;
    IAnimationBinding* m_CustomBinding = nullptr;
    Object* m_TargetObject = nullptr;
    int32_t m_TargetInstanceID = 0;
    // The legacy component's states that drive the target.
    uint32_t m_StateMask = 0;

    uintptr_t GetTargetIndex() const { return reinterpret_cast<uintptr_t>(m_TargetPtr); }
    void SetTargetIndex(uintptr_t index) { m_TargetPtr = reinterpret_cast<void*>(index); }
};

// The animatable properties of an engine class that are not plain fields.
// Eight operations in this order; implementations are never destroyed
// through the interface.
class IAnimationBinding
{
public:
    virtual float GetFloatValue(const BoundCurveTarget& target) const = 0;
    virtual void SetFloatValue(const BoundCurveTarget& target, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurveTarget& target, int32_t instanceID) const = 0;
    virtual int32_t GetPPtrValue(const BoundCurveTarget& target) const = 0;
    // True when the binding animates the attribute; it fills what it needs
    // of the record (the attribute word, the integer flag).
    virtual bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const = 0;
    // The value's type ("float", "bool", "int" or the referenced class), null
    // when the binding does not bind it; what it needs goes to m_TargetPtr.
    virtual const Type* BindValue(Object& target, const GenericBinding& binding, BoundCurveTarget& out) const = 0;
    virtual core::string GetPropertyPathName(const GenericBinding& binding) const = 0;
    virtual core::string GetCurveAttributeName(const GenericBinding& binding) const = 0;

protected:
    ~IAnimationBinding() = default;
};

// CRC-32 of the text (the empty text and null give 0).
uint32_t ComputeAnimationPathHash(const char* path);
uint32_t ComputeAnimationPathHash(const core::string& path);
// The error of a property table asked to hold more than it can.
void ReportAnimationBindingTableFull(const char* path, uint32_t capacity);

// A property table for up to Capacity float-valued properties; the getters
// and setters receive the curve's target object, the bound index is kept in
// the target's pointer field.
template <uint32_t Capacity>
class GenericPropertyBindingT final : public IAnimationBinding
{
public:
    using Getter = float (*)(Object& target);
    using Setter = void (*)(Object& target, float value);

    struct Entry
    {
        uint32_t pathHash;
        Getter getter;
        Setter setter;
        const Type* valueType;
        uint8_t flags;
    };

    // False (and nothing stored, with an error) when the table is full.
    bool AddProperty(const char* path, const Type* valueType, Getter getter, Setter setter, uint8_t flags)
    {
        if (m_Count >= Capacity)
        {
            ReportAnimationBindingTableFull(path, Capacity);
            return false;
        }
        m_Entries[m_Count++] = Entry{ComputeAnimationPathHash(path), getter, setter, valueType, flags};
        return true;
    }
    uint32_t GetPropertyCount() const { return m_Count; }
    const Entry& GetEntry(uint32_t index) const { return m_Entries[index]; }

    float GetFloatValue(const BoundCurveTarget& target) const override
    {
        const Entry* entry = Find(target);
        return entry && entry->getter ? entry->getter(*target.m_TargetObject) : 0.0f;
    }
    void SetFloatValue(const BoundCurveTarget& target, float value) const override
    {
        const Entry* entry = Find(target);
        if (entry && entry->setter)
            entry->setter(*target.m_TargetObject, value);
    }
    void SetPPtrValue(const BoundCurveTarget&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurveTarget&) const override { return 0; }
    // The attribute becomes the property's hash and the integer flag its flag byte.
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const override
    {
        const uint32_t hash = ComputeAnimationPathHash(attribute);
        const int32_t index = IndexOf(hash);
        if (index < 0 || isPPtrCurve)
            return false;
        out.attribute = hash;
        out.isIntCurve = m_Entries[index].flags;
        return true;
    }
    const Type* BindValue(Object&, const GenericBinding& binding, BoundCurveTarget& out) const override
    {
        const int32_t index = IndexOf(binding.attribute);
        if (index < 0 || binding.isPPtrCurve)
            return nullptr;
        out.SetTargetIndex(static_cast<uintptr_t>(index));
        return m_Entries[index].valueType;
    }
    core::string GetPropertyPathName(const GenericBinding&) const override { return core::string(); }
    core::string GetCurveAttributeName(const GenericBinding&) const override { return core::string(); }

private:
    int32_t IndexOf(uint32_t hash) const
    {
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            if (m_Entries[i].pathHash == hash)
                return static_cast<int32_t>(i);
        }
        return -1;
    }
    const Entry* Find(const BoundCurveTarget& target) const
    {
        const uintptr_t index = target.GetTargetIndex();
        return target.m_TargetObject && index < m_Count ? &m_Entries[index] : nullptr;
    }

    Entry m_Entries[Capacity] = {};
    uint32_t m_Count = 0;
};
