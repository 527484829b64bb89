#pragma once
// Inside the runtime: a small memo of answers about pairs of descriptors (a
// class and a base, a class and a method). Hot paths ask the same few pairs
// over and over, and each answer is a walk of parents, interface lists or
// method lists. An answer holds for the registration generation it was found
// in; a memo is meant to be thread-local, so it needs no lock.
#include <cstddef>
#include <cstdint>

template <class Answer, size_t kSlots>
class KavexPairMemo
{
    static_assert((kSlots & (kSlots - 1)) == 0, "the slot count is a power of two");

public:
    // The answer stored for the pair and variant in this generation, or null.
    const Answer* Find(const void* first, const void* second, uint32_t variant, uint32_t generation) const
    {
        const Entry& entry = m_Entries[SlotOf(first, second, variant)];
        if (entry.first != first || entry.second != second || entry.variant != variant || entry.generation != generation)
            return nullptr;
        return &entry.answer;
    }

    void Store(const void* first, const void* second, uint32_t variant, uint32_t generation, Answer answer)
    {
        m_Entries[SlotOf(first, second, variant)] = Entry{first, second, generation, variant, answer};
    }

private:
    struct Entry
    {
        const void* first;
        const void* second;
        // Generations start at 1: an empty entry never matches.
        uint32_t generation;
        uint32_t variant;
        Answer answer;
    };

    // The variants of one pair get slots of their own: a caller often asks
    // both in a row.
    static size_t SlotOf(const void* first, const void* second, uint32_t variant)
    {
        // Descriptors are aligned: their lowest address bits say nothing.
        const uint64_t a = uint64_t(reinterpret_cast<uintptr_t>(first) >> 3);
        const uint64_t b = uint64_t(reinterpret_cast<uintptr_t>(second) >> 3);
        return size_t(((a ^ (b * 0x9E3779B97F4A7C15ull) ^ variant) * 0x9E3779B97F4A7C15ull) >> 40) & (kSlots - 1);
    }

    Entry m_Entries[kSlots] = {};
};
