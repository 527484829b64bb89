#pragma once
// The id a networked object placed in a scene carries from the scene itself,
// so server and clients find the same object before it was ever spawned.
#include <cstdint>
#include <string>
#include "Platform/Kavex/KavexObject.h"

namespace QuarnEngine::Networking
{
struct SceneObjectId
{
    uint32_t m_Value;

    uint32_t Value() const { return m_Value; }
    // 0: the object was not placed in a scene.
    bool IsEmpty() const { return m_Value == 0; }
    int32_t GetHashCode() const { return int32_t(m_Value); }
    // True only for a boxed SceneObjectId of the same value.
    bool EqualsObject(KavexObject* other) const;
    std::string Text() const { return std::to_string(m_Value); }
    bool operator==(SceneObjectId other) const { return m_Value == other.m_Value; }
    bool operator!=(SceneObjectId other) const { return m_Value != other.m_Value; }
};
} // namespace QuarnEngine::Networking
