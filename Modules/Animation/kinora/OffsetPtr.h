#pragma once
// A pointer stored as the signed distance from its own address to the data
// (0 for null), so that a record holding it can be laid out in one block and
// the block moved or copied as a whole. A pointer made as a copy would point
// elsewhere, so there is no copy constructor; assigning one pointer to
// another aims the destination at the source's target (a record copied field
// by field keeps its targets, a byte copy of a lone record does not).
#include <cstdint>

namespace kinora
{
template <class T>
class OffsetPtr
{
public:
    OffsetPtr() = default;
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr& other)
    {
        Set(other.Get());
        return *this;
    }

    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<intptr_t>(&m_Offset) + static_cast<intptr_t>(m_Offset));
    }
    void Set(T* data)
    {
        m_Offset = data ? static_cast<int64_t>(reinterpret_cast<intptr_t>(data) - reinterpret_cast<intptr_t>(&m_Offset)) : 0;
    }
    bool IsNull() const { return m_Offset == 0; }
    int64_t GetOffset() const { return m_Offset; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](uint64_t index) const { return Get()[index]; }

private:
    int64_t m_Offset = 0;
};
static_assert(sizeof(OffsetPtr<int>) == 8);
} // namespace kinora
