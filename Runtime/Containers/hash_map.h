#pragma once
// hash_map: the open-addressing table with buckets holding a key and a value.
#include "Runtime/Containers/HashTable.h"
#include "Runtime/Utilities/HashFunctions.h"

namespace core
{
namespace hash_set_support
{
struct PairFirstKey
{
    template<typename Pair>
    const typename Pair::first_type& operator()(const Pair& pair) const { return pair.first; }
};
}

template<typename Key, typename Value, typename Hasher = core::hash<Key>, typename Equal = core::equal_to<Key>>
class hash_map : public hash_set_support::HashTable<std::pair<const Key, Value>, Key, hash_set_support::PairFirstKey, Hasher, Equal>
{
    using Base = hash_set_support::HashTable<std::pair<const Key, Value>, Key, hash_set_support::PairFirstKey, Hasher, Equal>;

public:
    using value_type = std::pair<const Key, Value>;
    using Base::Base;

    // An existing key keeps its value; the caller may overwrite it through the iterator.
    std::pair<typename Base::iterator, bool> insert(const Key& key, const Value& value) { return this->emplace_key(key, key, value); }
    std::pair<typename Base::iterator, bool> insert(const Key& key, Value&& value) { return this->emplace_key(key, key, std::move(value)); }
    std::pair<typename Base::iterator, bool> insert(const value_type& pair) { return this->emplace_key(pair.first, pair); }

    // Value of key, inserted value-initialised when absent. Null only when the table cannot grow.
    Value* find_or_insert(const Key& key)
    {
        auto result = this->emplace_key(key, key, Value());
        if (result.first == this->end())
            return nullptr;
        return &result.first->second;
    }
};
}
