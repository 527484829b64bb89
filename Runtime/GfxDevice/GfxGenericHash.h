#pragma once
// The hash of the engine's lock-free caches: XXH32 of the key's bytes.
#include <cstddef>
#include <cstdint>
#include <type_traits>

inline constexpr uint32_t kGfxGenericHashSeed = 0x8F37154B;

uint32_t GfxGenericHashBytes(const void* data, size_t size);

template <class Key>
struct GfxGenericHash
{
    static_assert(std::has_unique_object_representations_v<Key>, "the key's bytes must be all of its value");
    size_t operator()(const Key& key) const { return GfxGenericHashBytes(&key, sizeof(Key)); }
};
