#pragma once
// The originals and copies of one clone operation: pairs of instance ids,
// filled while the copies are produced, then sorted by original id and
// searched by binary search.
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
    void Add(int32_t original, int32_t copy) { m_Pairs.push_back(TempRemapPair{original, copy, nullptr, nullptr}); }
    void Add(Object& original, Object& copy);
    // Ascending original id (signed compare).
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
    dynamic_array<TempRemapPair> m_Pairs;
    RuntimeScene* m_Scene;
};
