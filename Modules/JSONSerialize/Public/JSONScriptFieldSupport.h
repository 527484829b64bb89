#pragma once
// What the JSON reader's and writer's script-field routines share: the
// native value behind each wrapper row and a list of temporary native values.
#include <cstdint>
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedWrapperConversions.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/RectOffset.h"
#include "Runtime/Utilities/dynamic_array.h"

template <class Native>
const WrappedValueType& GetWrappedValueType()
{
    if constexpr (std::is_same_v<Native, AnimationCurve>)
        return kWrappedAnimationCurve;
    else if constexpr (std::is_same_v<Native, Gradient>)
        return kWrappedGradient;
    else if constexpr (std::is_same_v<Native, RectOffset>)
        return kWrappedRectOffset;
    else
    {
        static_assert(std::is_same_v<Native, GUIStyle>);
        return kWrappedGUIStyle;
    }
}

// Temporary native values of one wrapper type, all freed with the list.
class WrappedValueList
{
public:
    explicit WrappedValueList(const WrappedValueType& type) : m_Type(type), m_Values(kMemTempAlloc) {}
    ~WrappedValueList()
    {
        for (void* value : m_Values)
            m_Type.destroy(value);
    }
    WrappedValueList(const WrappedValueList&) = delete;
    WrappedValueList& operator=(const WrappedValueList&) = delete;

    // A new value as the type makes it; null when it cannot be made.
    void* Add()
    {
        void* value = m_Type.create();
        if (value)
            m_Values.push_back(value);
        return value;
    }
    uint64_t size() const { return m_Values.size(); }
    void* operator[](uint64_t i) const { return m_Values[i]; }

private:
    const WrappedValueType& m_Type;
    dynamic_array<void*> m_Values;
};

// The reference held at a field's or element's address.
inline ScriptingObjectPtr LoadScriptingReference(const void* address)
{
    ScriptingObjectPtr value;
    __builtin_memcpy(&value, address, sizeof(value));
    return value;
}

// The elements of a slot, 0 for no array.
inline int32_t ArraySlotCount(const ArraySlot& slot)
{
    return slot.array && slot.length > 0 ? slot.length : 0;
}
