#pragma once
// What the core offers the animation system for binding clip curves to
// properties of engine classes: the binding interface a class implements and a
// small property table keyed by the CRC32 of the property path. Core code uses
// these without linking the animation module.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class Object;

enum AnimationBindingValueType : int32_t
{
    kAnimationBindFloat = 0,
    kAnimationBindObjectReference = 1,
    kAnimationBindBool = 2,
    kAnimationBindInt = 3,
};

// A curve bound to a property: the object it animates and the property's
// index in its class's table.
struct BoundCurve
{
    Object* targetObject = nullptr;
    uint32_t bindIndex = 0;
    uint8_t flags = 0;
};

// The result of binding a path: the property's index and its flag byte.
struct GenericBinding
{
    uint32_t pathHash = 0;
    uint32_t bindIndex = 0;
    uint8_t flags = 0;
};

class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float GetFloatValue(const BoundCurve& bind) const = 0;
    virtual void SetFloatValue(const BoundCurve& bind, float value) const = 0;
    virtual void SetObjectReferenceValue(const BoundCurve& bind, int32_t instanceID) const = 0;
    virtual int32_t GetObjectReferenceValue(const BoundCurve& bind) const = 0;
    // False for object references and for paths the class does not offer.
    virtual bool GenerateBinding(const char* path, bool isObjectReference, GenericBinding& outBinding) const = 0;
    virtual int32_t GetBindingValueType(const GenericBinding& binding) const = 0;
    virtual core::string CurveAttributeToPropertyPath(const GenericBinding& binding) const = 0;
    virtual core::string PropertyPathToCurveAttribute(const char* path) const = 0;
};

uint32_t ComputeAnimationPathHash(const char* path);
// The error of a property table asked to hold more than it can.
void ReportAnimationBindingTableFull(const char* path, uint32_t capacity);

// A property table for up to Capacity float properties; the getters and
// setters receive the curve's target object.
template <uint32_t Capacity>
class GenericPropertyBindingT : public IAnimationBinding
{
public:
    using Getter = float (*)(Object& target);
    using Setter = void (*)(Object& target, float value);

    struct Entry
    {
        uint32_t pathHash;
        Getter getter;
        Setter setter;
        int32_t valueType;
        uint8_t flags;
    };

    // False (and nothing stored, with an error) when the table is full.
    bool AddProperty(const char* path, int32_t valueType, Getter getter, Setter setter, uint8_t flags)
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

    float GetFloatValue(const BoundCurve& bind) const override
    {
        const Entry* entry = Find(bind);
        return entry && entry->getter ? entry->getter(*bind.targetObject) : 0.0f;
    }
    void SetFloatValue(const BoundCurve& bind, float value) const override
    {
        const Entry* entry = Find(bind);
        if (entry && entry->setter)
            entry->setter(*bind.targetObject, value);
    }
    void SetObjectReferenceValue(const BoundCurve&, int32_t) const override {}
    int32_t GetObjectReferenceValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const char* path, bool isObjectReference, GenericBinding& outBinding) const override
    {
        if (isObjectReference || !path)
            return false;
        const uint32_t hash = ComputeAnimationPathHash(path);
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            if (m_Entries[i].pathHash != hash)
                continue;
            outBinding.pathHash = hash;
            outBinding.bindIndex = i;
            outBinding.flags = m_Entries[i].flags;
            return true;
        }
        return false;
    }
    int32_t GetBindingValueType(const GenericBinding& binding) const override
    {
        return binding.bindIndex < m_Count ? m_Entries[binding.bindIndex].valueType : -1;
    }
    core::string CurveAttributeToPropertyPath(const GenericBinding&) const override { return core::string(); }
    core::string PropertyPathToCurveAttribute(const char*) const override { return core::string(); }

private:
    const Entry* Find(const BoundCurve& bind) const
    {
        return bind.targetObject && bind.bindIndex < m_Count ? &m_Entries[bind.bindIndex] : nullptr;
    }

    Entry m_Entries[Capacity] = {};
    uint32_t m_Count = 0;
};
