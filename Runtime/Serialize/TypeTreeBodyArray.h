#pragma once
// One array of a type tree body (its nodes, its string buffer) that knows
// when it may have changed: every use through a non-const path takes a new
// stamp from one process-wide count before handing anything out, so a
// stamp names one content of one array for the whole run. Readers that
// learnt a tree keep its stamps and compare them instead of its bytes; a
// freed array whose address comes back holds a stamp never seen before.
// Const uses (everything a reader does) leave the stamp as it is.
//
// A reference or pointer taken through a non-const path is a license to
// write until the array is next handed to a reader: write through it
// before the tree is read, as the builders and readers of trees do.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

// A stamp no array has held before.
uint64_t NewTypeTreeBodyStamp();

template <class T>
class TypeTreeBodyArray
{
public:
    using value_type = T;
    using size_type = typename dynamic_array<T>::size_type;

    explicit TypeTreeBodyArray(MemLabelId label) : m_Array(label), m_Stamp(NewTypeTreeBodyStamp()) {}
    TypeTreeBodyArray(const TypeTreeBodyArray&) = delete;
    TypeTreeBodyArray& operator=(const TypeTreeBodyArray& other)
    {
        Edit() = other.m_Array;
        return *this;
    }

    uint64_t GetStamp() const { return m_Stamp; }
    // The array itself, to read.
    const dynamic_array<T>& Get() const { return m_Array; }
    operator const dynamic_array<T>&() const { return m_Array; }
    // The array itself, to change.
    dynamic_array<T>& Edit()
    {
        m_Stamp = NewTypeTreeBodyStamp();
        return m_Array;
    }

    size_type size() const { return m_Array.size(); }
    bool empty() const { return m_Array.empty(); }
    const T* data() const { return m_Array.data(); }
    T* data() { return Edit().data(); }
    const T& operator[](size_type i) const { return m_Array[i]; }
    T& operator[](size_type i) { return Edit()[i]; }
    const T* begin() const { return m_Array.begin(); }
    const T* end() const { return m_Array.end(); }
    T* begin() { return Edit().begin(); }
    T* end() { return Edit().end(); }

    void push_back(const T& value) { Edit().push_back(value); }
    void resize(size_type n, bool exact = false) { Edit().resize(n, exact); }
    void resize_zeroed(size_type n, bool exact = false) { Edit().resize_zeroed(n, exact); }
    void clear() { Edit().clear(); }
    void swap(TypeTreeBodyArray& other)
    {
        Edit().swap(other.Edit());
    }

private:
    dynamic_array<T> m_Array;
    uint64_t m_Stamp;
};
