/*
 * Defines two forms of the same box and the conversion between them. Neither form checks that its
 * sizes are positive or its corners ordered.
 */
#pragma once
// Axis-aligned boxes: centre and half size, or minimum and maximum corner.
#include "Runtime/Math/Vector3.h"

struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    // With centre 1 and half size 2 on an axis, the minimum is -1 and the maximum 3.
    constexpr Vector3f GetMin() const { return m_Center - m_Extent; }
    constexpr Vector3f GetMax() const { return m_Center + m_Extent; }
    constexpr bool operator==(const AABB&) const = default;

    static const char* GetTypeString() { return "AABB"; }
    // The tolerant reader opens both members without the type-name test.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The names and their order are part of the stored format.
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }
};

struct MinMaxAABB
{
    Vector3f m_Min;
    Vector3f m_Max;

    MinMaxAABB() = default;
    constexpr MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    constexpr explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    constexpr Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    // This is half the size: corners at -1 and 3 give 2, matching m_Extent.
    constexpr Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }
    constexpr bool operator==(const MinMaxAABB&) const = default;
};
