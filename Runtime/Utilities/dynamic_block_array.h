#pragma once
// dynamic_block_array: a growable array whose elements never move. It grows
// by adding fixed blocks of N elements, so an element's address is stable for
// its lifetime and any element type is accepted.
#include "Runtime/Utilities/dynamic_array.h"

template <class T, size_t N = 64>
class dynamic_block_array
{
    static_assert(N > 0, "blocks hold at least one element");
    using block_type = dynamic_array<T>;

public:
    using value_type = T;
    using size_type = uint64_t;

    explicit dynamic_block_array(MemLabelId label = kMemDynamicArray) : m_blocks(label), m_size(0) {}
    ~dynamic_block_array() { clear_dealloc(); }
    dynamic_block_array(const dynamic_block_array&) = delete;
    dynamic_block_array& operator=(const dynamic_block_array&) = delete;

    size_type size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_type capacity() const { return m_blocks.size() * N; }
    size_type block_count() const { return m_blocks.size(); }
    MemLabelId get_memory_label() const { return m_blocks.get_memory_label(); }

    T& operator[](size_type i) { return (*m_blocks[i / N])[i % N]; }
    const T& operator[](size_type i) const { return (*m_blocks[i / N])[i % N]; }
    T& back() { return (*this)[m_size - 1]; }

    // New elements are default-initialised; removed ones are destroyed.
    // Existing blocks never move or reallocate.
    void resize(size_type n)
    {
        if (!ensure_blocks(n))
            return;
        for (size_type i = m_size; i < n; ++i)
            ::new (static_cast<void*>(slot(i))) T;
        shrink_to(n);
        set_count(n);
    }

    void push_back(const T& value) { emplace_back(value); }
    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        if (!ensure_blocks(m_size + 1))
            dynamic_array_growth_failed();
        T* element = ::new (static_cast<void*>(slot(m_size))) T(std::forward<Args>(args)...);
        set_count(m_size + 1);
        return *element;
    }

    // Destroys every element; the blocks stay for reuse.
    void clear()
    {
        shrink_to(0);
        set_count(0);
    }
    // Destroys every element and frees every block.
    void clear_dealloc()
    {
        clear();
        const MemLabelId label = get_memory_label();
        for (block_type* block : m_blocks)
        {
            block->~block_type();
            dynamic_block_array_free(block, label);
        }
        m_blocks.clear_dealloc();
    }

private:
    T* slot(size_type i) { return m_blocks[i / N]->data() + i % N; }

    bool ensure_blocks(size_type n)
    {
        const MemLabelId label = get_memory_label();
        while (m_blocks.size() * N < n)
        {
            void* header = dynamic_block_array_allocate(sizeof(block_type), alignof(block_type), label);
            if (!header)
                return false;
            void* storage = dynamic_block_array_allocate(N * sizeof(T), block_type::kAlignment, label);
            if (!storage)
            {
                dynamic_block_array_free(header, label);
                return false;
            }
            block_type* block = ::new (header) block_type(label);
            // The block owns its buffer of exactly N elements from the start,
            // so it never grows and never relocates an element.
            block->m_ptr = storage;
            block->m_capacity = uint64_t(N) << 1;
            m_blocks.push_back(block);
        }
        return true;
    }

    void shrink_to(size_type n)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
        {
            for (size_type i = n; i < m_size; ++i)
                slot(i)->~T();
        }
    }

    // Each block's own count follows the total, so its destructor stays
    // correct; only the blocks between the old and the new end change.
    void set_count(size_type n)
    {
        const size_type low = (n < m_size ? n : m_size) / N;
        const size_type high = (n < m_size ? m_size : n) / N;
        for (size_type b = low; b <= high && b < m_blocks.size(); ++b)
        {
            const size_type first = b * N;
            m_blocks[b]->m_size = n <= first ? 0 : (n - first < N ? n - first : N);
        }
        m_size = n;
    }

    dynamic_array<block_type*> m_blocks;
    size_type m_size;
};
