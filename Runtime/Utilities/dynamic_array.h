#pragma once
// dynamic_array: the engine's growable array. Its buffer comes from the memory
// manager under a label stored in the array, or is foreign memory (a stack
// buffer, a slice of another block) that the array does not own until it has
// to grow. Elements are moved by reallocating the buffer, so only trivially
// relocatable element types can grow (see TriviallyRelocatable.h).
//
// The growth code exists once, type-erased over element size and alignment
// (dynamic_array_data, in dynamic_array.cpp); the template adds thin typed
// wrappers.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/TriviallyRelocatable.h"

template <class T, size_t N>
class dynamic_block_array;

// Storage of dynamic_block_array blocks, under the container's label.
void* dynamic_block_array_allocate(size_t bytes, size_t alignment, MemLabelId label);
void dynamic_block_array_free(void* ptr, MemLabelId label);

// Logs that an array could not grow as asked, and stops.
[[noreturn]] void dynamic_array_growth_failed();

// Untyped state and growth of every dynamic_array. Fields and their order are
// part of the layout other code relies on.
struct dynamic_array_data
{
    void* m_ptr;
    MemLabelId m_label;
    uint64_t m_size;
    // Capacity in elements shifted left by one; bit 0 set means the buffer is
    // not owned by the array and is never reallocated or freed by it.
    uint64_t m_capacity;

    explicit dynamic_array_data(MemLabelId label) : m_ptr(nullptr), m_label(label), m_size(0), m_capacity(0) {}

    uint64_t capacity() const { return m_capacity >> 1; }
    bool owns_data() const { return (m_capacity & 1) == 0; }

    // Make room for at least newCapacity elements: exactly that many when
    // `exact` is set or the request at least doubles, otherwise twice the
    // current capacity. A foreign buffer is copied into an owned one.
    // Returns false when the memory manager could not provide the memory
    // (it has reported the failure); the array is then unchanged.
    bool reserve_capacity(uint64_t newCapacity, bool exact, size_t elementSize, size_t alignment);
    // Room for exactly newCapacity elements where the memory can be had;
    // false, the array unchanged and nothing reported, where it cannot.
    bool try_reserve_capacity(uint64_t newCapacity, size_t elementSize, size_t alignment);
    // Reallocates to exactly `capacity` elements (never below the size).
    bool set_capacity(uint64_t capacity, size_t elementSize, size_t alignment);
    // The push-back growth step: capacity 1, then doubling.
    bool grow(size_t elementSize, size_t alignment);
    void swap(dynamic_array_data& other);
    // Frees an owned buffer (elements already destroyed) and resets to empty.
    void release_buffer();
    // Forgets the buffer and takes over foreign memory, not owned.
    void adopt_external(void* data, uint64_t size, uint64_t capacity);

private:
    bool reallocate(uint64_t target, size_t elementSize, size_t alignment, uint32_t options = kAllocateOptionNone);
};

template <class T, size_t Align = alignof(T)>
class dynamic_array : private dynamic_array_data
{
public:
    using value_type = T;
    using size_type = uint64_t;
    using iterator = T*;
    using const_iterator = const T*;
    static constexpr size_t kAlignment = Align < alignof(T) ? alignof(T) : Align;

    explicit dynamic_array(MemLabelId label = kMemDynamicArray) : dynamic_array_data(label) {}
    // `count` default-initialised elements (trivial types stay uninitialised);
    // exactly `count` are allocated.
    dynamic_array(size_type count, MemLabelId label) : dynamic_array_data(label)
    {
        resize(count, true);
    }
    dynamic_array(size_type count, const T& value, MemLabelId label) : dynamic_array_data(label)
    {
        resize_filled(count, value, true);
    }
    // Wraps foreign memory without taking ownership: the array neither
    // destroys these elements nor frees the memory. The first growth copies
    // the elements into an owned buffer.
    dynamic_array(T* data, size_type size, size_type capacity, MemLabelId label) : dynamic_array_data(label)
    {
        adopt_external(data, size, capacity);
    }

    dynamic_array(const dynamic_array& other) : dynamic_array_data(other.m_label)
    {
        static_assert(TriviallyRelocatable<T>, "dynamic_array moves elements bytewise; this element type is not trivially relocatable");
        if (other.m_size == 0)
            return;
        ensure(set_capacity(other.m_size, sizeof(T), kAlignment));
        copy_construct(data(), other.data(), other.m_size);
        m_size = other.m_size;
    }
    dynamic_array(dynamic_array&& other) noexcept : dynamic_array_data(other.m_label) { dynamic_array_data::swap(other); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        static_assert(TriviallyRelocatable<T>, "dynamic_array moves elements bytewise; this element type is not trivially relocatable");
        if (this == &other)
            return *this;
        destroy_range(0, m_size);
        m_size = 0;
        if (capacity() < other.m_size)
            ensure(reserve_capacity(other.m_size, true, sizeof(T), kAlignment));
        copy_construct(data(), other.data(), other.m_size);
        m_size = other.m_size;
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
            dynamic_array_data::swap(other);
        return *this;
    }

    ~dynamic_array()
    {
        if (!m_ptr || !owns_data())
            return;
        destroy_range(0, m_size);
        release_buffer();
    }

    // Access. Indices are not range-tested: callers keep them below size().
    T* data() { return static_cast<T*>(m_ptr); }
    const T* data() const { return static_cast<const T*>(m_ptr); }
    T* begin() { return data(); }
    T* end() { return data() + m_size; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + m_size; }
    T& operator[](size_type i) { return data()[i]; }
    const T& operator[](size_type i) const { return data()[i]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[m_size - 1]; }
    const T& back() const { return data()[m_size - 1]; }

    size_type size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    using dynamic_array_data::capacity;
    using dynamic_array_data::owns_data;
    MemLabelId get_memory_label() const { return m_label; }

    // Growth.
    void reserve(size_type n, bool exact = false)
        requires TriviallyRelocatable<T>
    {
        if (capacity() < n)
            ensure(reserve_capacity(n, exact, sizeof(T), kAlignment));
    }
    // Room for exactly n elements, for large blocks whose memory may not be
    // there: false (the array unchanged, nothing reported) when it is not.
    bool try_reserve(size_type n)
        requires TriviallyRelocatable<T>
    {
        return capacity() >= n || try_reserve_capacity(n, sizeof(T), kAlignment);
    }

    // New elements are default-initialised: constructed for class types,
    // left uninitialised for plain data. Removed elements are destroyed.
    void resize(size_type n, bool exact = false)
        requires TriviallyRelocatable<T>
    {
        resize_storage(n, exact);
        if constexpr (!std::is_trivially_default_constructible_v<T>)
        {
            for (size_type i = m_size; i < n; ++i)
                ::new (static_cast<void*>(data() + i)) T;
        }
        m_size = n;
    }
    void resize_zeroed(size_type n, bool exact = false)
        requires TriviallyRelocatable<T>
    {
        static_assert(std::is_trivially_copyable_v<T>, "zero bytes are only a valid value of plain data");
        resize_storage(n, exact);
        if (n > m_size)
            __builtin_memset(static_cast<void*>(data() + m_size), 0, (n - m_size) * sizeof(T));
        m_size = n;
    }
    // New elements are raw memory that the caller constructs before use (plain data only).
    void resize_uninitialized(size_type n, bool exact = false)
        requires TriviallyRelocatable<T>
    {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>, "raw elements must be plain data");
        resize_storage(n, exact);
        m_size = n;
    }
    void resize_filled(size_type n, const T& value, bool exact = false)
        requires TriviallyRelocatable<T>
    {
        const size_type index = index_of(&value);
        resize_storage(n, exact);
        const T& fill = index < m_size ? data()[index] : value; // the value may live in this array
        for (size_type i = m_size; i < n; ++i)
            ::new (static_cast<void*>(data() + i)) T(fill);
        m_size = n;
    }

    void push_back(const T& value)
        requires TriviallyRelocatable<T>
    {
        emplace_back(value);
    }
    void push_back(T&& value)
        requires TriviallyRelocatable<T>
    {
        emplace_back(std::move(value));
    }
    // The arguments may refer to elements of this array: when the buffer has
    // to grow, the element is built first and relocated in afterwards.
    template <class... Args>
    T& emplace_back(Args&&... args)
        requires TriviallyRelocatable<T>
    {
        if (capacity() >= m_size + 1)
        {
            T* slot = ::new (static_cast<void*>(data() + m_size)) T(std::forward<Args>(args)...);
            ++m_size;
            return *slot;
        }
        alignas(T) unsigned char staging[sizeof(T)];
        ::new (static_cast<void*>(staging)) T(std::forward<Args>(args)...);
        ensure(grow(sizeof(T), kAlignment));
        __builtin_memcpy(static_cast<void*>(data() + m_size), staging, sizeof(T));
        return data()[m_size++];
    }
    void pop_back()
    {
        --m_size;
        data()[m_size].~T();
    }

    // Inserts `count` copies of [first, first + count) before `pos`; the
    // source must not lie in this array.
    T* insert(T* pos, const T* first, size_type count)
        requires TriviallyRelocatable<T>
    {
        const size_type index = static_cast<size_type>(pos - data());
        if (count == 0)
            return pos;
        if (capacity() < m_size + count)
            ensure(reserve_capacity(m_size + count, false, sizeof(T), kAlignment));
        T* at = data() + index;
        __builtin_memmove(static_cast<void*>(at + count), static_cast<const void*>(at), (m_size - index) * sizeof(T));
        copy_construct(at, first, count);
        m_size += count;
        return at;
    }
    T* insert(T* pos, const T& value)
        requires TriviallyRelocatable<T>
    {
        T copy(value); // the value may live in this array
        const size_type index = static_cast<size_type>(pos - data());
        if (capacity() < m_size + 1)
            ensure(grow(sizeof(T), kAlignment));
        T* at = data() + index;
        __builtin_memmove(static_cast<void*>(at + 1), static_cast<const void*>(at), (m_size - index) * sizeof(T));
        ::new (static_cast<void*>(at)) T(std::move(copy));
        ++m_size;
        return at;
    }
    T* erase(T* first, T* last)
        requires TriviallyRelocatable<T>
    {
        const size_type index = static_cast<size_type>(first - data());
        const size_type count = static_cast<size_type>(last - first);
        destroy_range(index, index + count);
        __builtin_memmove(static_cast<void*>(first), static_cast<const void*>(last), (m_size - index - count) * sizeof(T));
        m_size -= count;
        return first;
    }
    T* erase(T* pos)
        requires TriviallyRelocatable<T>
    {
        return erase(pos, pos + 1);
    }
    // Removes the element by moving the last one into its place.
    void erase_swap_back(T* pos)
        requires TriviallyRelocatable<T>
    {
        pos->~T();
        T* last = data() + m_size - 1;
        if (pos != last)
            __builtin_memcpy(static_cast<void*>(pos), static_cast<const void*>(last), sizeof(T));
        --m_size;
    }

    void shrink_to_fit()
        requires TriviallyRelocatable<T>
    {
        if (!owns_data() || capacity() == m_size)
            return;
        set_capacity(m_size, sizeof(T), kAlignment);
    }

    // Destroys the elements of an owned buffer and keeps the buffer.
    void clear()
    {
        if (owns_data())
            destroy_range(0, m_size);
        m_size = 0;
    }
    // Destroys the elements and frees an owned buffer; the label stays.
    void clear_dealloc()
    {
        if (owns_data())
            destroy_range(0, m_size);
        release_buffer();
    }

    // Takes over foreign memory (not owned); the previous contents are released first.
    void assign_external(T* data, size_type size, size_type capacity)
    {
        clear_dealloc();
        adopt_external(data, size, capacity);
    }

    void swap(dynamic_array& other) { dynamic_array_data::swap(other); }

private:
    template <class U, size_t N>
    friend class dynamic_block_array;

    void resize_storage(size_type n, bool exact)
    {
        if (n < m_size)
        {
            destroy_range(n, m_size);
            m_size = n;
            return;
        }
        if (capacity() < n)
            ensure(reserve_capacity(n, exact, sizeof(T), kAlignment));
    }

    // Growth that cannot be honoured would leave callers writing past the
    // buffer, so it stops the program (the memory manager has reported why).
    static void ensure(bool grown)
    {
        if (!grown)
            dynamic_array_growth_failed();
    }

    // The index of an element of this array at `p`, or ~0 when p is elsewhere.
    size_type index_of(const T* p) const
    {
        const T* first = data();
        if (!first || p < first || p >= first + m_size)
            return ~size_type(0);
        return static_cast<size_type>(p - first);
    }

    void destroy_range(size_type first, size_type last)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
        {
            T* elements = data();
            for (size_type i = first; i < last; ++i)
                elements[i].~T();
        }
    }

    static void copy_construct(T* target, const T* source, size_type count)
    {
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            if (count)
                __builtin_memcpy(static_cast<void*>(target), static_cast<const void*>(source), count * sizeof(T));
        }
        else
        {
            for (size_type i = 0; i < count; ++i)
                ::new (static_cast<void*>(target + i)) T(source[i]);
        }
    }
};
