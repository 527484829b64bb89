#pragma once
// One counted reference to a shared falloff table, keyed by the hash of the
// table's kind and range: copying takes a reference, overwriting or
// destroying gives it back.
#include <utility>
#include "Runtime/Camera/LightFalloffTable.h"
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/Utilities/Hash128.h"

class GIFalloffTableRef
{
public:
    GIFalloffTableRef() = default;
    // Takes a reference of its own to the table (null allowed).
    explicit GIFalloffTableRef(QuarnInputLightFalloffTable* table) : m_Table(table)
    {
        if (!m_Table)
            return;
        m_Table->Retain();
        LightFalloffTableCache::ComputeKey(m_Table->GetKind(), m_Table->GetRange(), m_Key.u64[0], m_Key.u64[1]);
    }
    GIFalloffTableRef(const GIFalloffTableRef& other) : m_Table(other.m_Table), m_Key(other.m_Key)
    {
        if (m_Table)
            m_Table->Retain();
    }
    GIFalloffTableRef(GIFalloffTableRef&& other) noexcept : m_Table(std::exchange(other.m_Table, nullptr)), m_Key(other.m_Key) {}
    GIFalloffTableRef& operator=(GIFalloffTableRef other) noexcept
    {
        std::swap(m_Table, other.m_Table);
        std::swap(m_Key, other.m_Key);
        return *this;
    }
    ~GIFalloffTableRef()
    {
        if (m_Table)
            m_Table->Release();
    }

    QuarnInputLightFalloffTable* Get() const { return m_Table; }
    const Hash128& GetKey() const { return m_Key; }

private:
    QuarnInputLightFalloffTable* m_Table = nullptr;
    Hash128 m_Key;
};

inline const Hash128& SortedHashKey(const GIFalloffTableRef& ref) { return ref.GetKey(); }

// A pointer and a key: moving the bytes moves the reference.
template <>
struct IsTriviallyRelocatable<GIFalloffTableRef> : std::true_type
{
};
