#pragma once
// A {chain head, tag} pair read and replaced as one 16-byte unit. The tag only
// grows, so it doubles as the guard against reuse of the nodes in the chain.
// The job system keeps one as the first member of every job group.
#include <cstdint>
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicWord128.h"

class TaggedAtomicCell
{
public:
    struct Value
    {
        AtomicNode* head;
        uint64_t tag;
    };

    TaggedAtomicCell() : m_Word{0, 0} {}
    TaggedAtomicCell(const TaggedAtomicCell&) = delete;
    TaggedAtomicCell& operator=(const TaggedAtomicCell&) = delete;

    void Clear() { Store(nullptr, 0); }
#if defined(QUARN_THREAD_SANITIZER)
    uint64_t GetTag() const { return LoadTorn128(&m_Word).high; }
#else
    uint64_t GetTag() const { return __atomic_load_n(&m_Word.high, __ATOMIC_ACQUIRE); }
#endif
    AtomicNode* GetHead() const { return reinterpret_cast<AtomicNode*>(__atomic_load_n(&m_Word.low, __ATOMIC_ACQUIRE)); }
    // Both halves; they may come from different moments, and every operation
    // below that is given them back checks them as one unit.
    Value Load() const
    {
        const AtomicWord128 word = LoadTorn128(&m_Word);
        return Value{reinterpret_cast<AtomicNode*>(word.low), word.high};
    }

    void Store(AtomicNode* head, uint64_t tag)
    {
        AtomicWord128 current = LoadTorn128(&m_Word);
        const AtomicWord128 desired{reinterpret_cast<uint64_t>(head), tag};
        while (!CompareAndSwap128(&m_Word, current, desired))
        {
        }
    }

    // The same without a locked instruction, for a cell that no other thread
    // changes at the moment: a group being set up before its fence is handed
    // out. A reader of an older use sees either tag, both past its own.
    void StoreUnshared(AtomicNode* head, uint64_t tag) { StoreUnshared128(&m_Word, AtomicWord128{reinterpret_cast<uint64_t>(head), tag}); }

    // Stores {null, tag} and returns the head it replaced.
    AtomicNode* Exchange(uint64_t tag)
    {
        AtomicWord128 current = LoadTorn128(&m_Word);
        const AtomicWord128 desired{0, tag};
        while (!CompareAndSwap128(&m_Word, current, desired))
        {
        }
        return reinterpret_cast<AtomicNode*>(current.low);
    }

    // When the cell holds exactly {head, tag}, replaces it by {null, tag + 1}
    // and returns head; otherwise null, the cell unchanged.
    AtomicNode* TakeIfEqual(AtomicNode* head, uint64_t tag)
    {
        if (!head)
            return nullptr;
        AtomicWord128 expected{reinterpret_cast<uint64_t>(head), tag};
        const AtomicWord128 desired{0, tag + 1};
        return CompareAndSwap128(&m_Word, expected, desired) ? head : nullptr;
    }

    // While the tag is still `tag`, links [first .. last] in front of the chain.
    // False as soon as the tag differs.
    bool PrependIfTag(AtomicNode* first, AtomicNode* last, uint64_t tag)
    {
        AtomicWord128 current = LoadTorn128(&m_Word);
        for (;;)
        {
            if (current.high != tag)
                return false;
            last->Link(reinterpret_cast<AtomicNode*>(current.low));
            const AtomicWord128 desired{reinterpret_cast<uint64_t>(first), tag};
            if (CompareAndSwap128(&m_Word, current, desired))
                return true;
        }
    }

private:
    AtomicWord128 m_Word;
};
