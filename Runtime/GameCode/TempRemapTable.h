#pragma once
// The originals and copies of one clone operation: pairs of instance ids,
// filled while the copies are produced, then sorted by original id, which
// is the order the clone walks them in, and found through a hashed index.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class RuntimeScene;

// The objects ride along with their ids so that the serialized copy needs no
// registry lookups; they are valid until the copies start to awake, after
// which only the ids count.
struct TempRemapPair
{
    int32_t original;
    int32_t copy;
    Object* originalObject;
    Object* copyObject;
};

class TempRemapTable
{
public:
    static constexpr uint64_t kInitialCapacity = 64;

    TempRemapTable();
    TempRemapTable(const TempRemapTable&) = delete;
    TempRemapTable& operator=(const TempRemapTable&) = delete;

    void Reserve(uint64_t count) { m_Pairs.reserve(count); }
    void Add(int32_t original, int32_t copy)
    {
        m_Pairs.push_back(TempRemapPair{original, copy, nullptr, nullptr});
        m_Slots.clear();
    }
    void Add(Object& original, Object& copy);
    // Ascending original id (signed compare); indexes the pairs.
    void Sort();
    // The copy of `original`; false when the table does not hold it. Needs Sort.
    bool Find(int32_t original, int32_t& copy) const;

    uint64_t size() const { return m_Pairs.size(); }
    bool empty() const { return m_Pairs.empty(); }
    const TempRemapPair& operator[](uint64_t index) const { return m_Pairs[index]; }
    const TempRemapPair* begin() const { return m_Pairs.begin(); }
    const TempRemapPair* end() const { return m_Pairs.end(); }

    // The scene of the original hierarchy's root, which the copied root joins
    // when it awakes; null lets the awakening choose the scene.
    RuntimeScene* GetScene() const { return m_Scene; }
    void SetScene(RuntimeScene* scene) { m_Scene = scene; }

private:
    // A pair's first entry among the pairs of its original, by original id;
    // kNoPair for an empty slot. Empty while pairs are added after Sort.
    static constexpr uint32_t kNoPair = UINT32_MAX;
    void BuildIndex();
    uint32_t SlotOf(int32_t original) const { return (static_cast<uint32_t>(original) * 0x9E3779B1u) >> m_SlotShift; }

    dynamic_array<TempRemapPair> m_Pairs;
    dynamic_array<uint32_t> m_Slots;
    uint32_t m_SlotShift;
    RuntimeScene* m_Scene;
};
