#pragma once
// hash_set: the engine's open-addressing hash set. No allocation until the
// first insert; the bucket array lives under the set's memory label.
#include "Runtime/Containers/HashTable.h"
#include "Runtime/Utilities/HashFunctions.h"

namespace core
{
namespace hash_set_support
{
struct IdentityKey
{
    template<typename T>
    const T& operator()(const T& value) const { return value; }
};
}

template<typename T, typename Hasher = core::hash<T>, typename Equal = core::equal_to<T>>
class hash_set : public hash_set_support::HashTable<T, T, hash_set_support::IdentityKey, Hasher, Equal>
{
    using Base = hash_set_support::HashTable<T, T, hash_set_support::IdentityKey, Hasher, Equal>;

public:
    using Base::Base;

    std::pair<typename Base::iterator, bool> insert(const T& value) { return this->emplace_key(value, value); }
    std::pair<typename Base::iterator, bool> insert(T&& value) { return this->emplace_key(value, std::move(value)); }
};
}
