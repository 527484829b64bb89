#pragma once
// A value that is fixed per class while one clone operation runs, asked
// once per class: an operation meets a handful of classes, found by address.
#include <cstdint>

struct Type;

template <class Value>
class ClassValueCache
{
public:
    // The value of type, computed by compute() the first time it is asked.
    template <class Compute>
    Value Get(const Type* type, const Compute& compute)
    {
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            if (m_Types[i] == type)
                return m_Values[i];
        }
        const Value value = compute();
        if (m_Count < kEntries)
        {
            m_Types[m_Count] = type;
            m_Values[m_Count++] = value;
        }
        return value;
    }

private:
    static constexpr uint32_t kEntries = 16;
    const Type* m_Types[kEntries];
    Value m_Values[kEntries];
    uint32_t m_Count = 0;
};
