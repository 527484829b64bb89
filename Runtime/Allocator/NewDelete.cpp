// The global new and delete operators, every form: plain `new` is accounted
// under the NewDelete label.
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
constexpr size_t kNewAlignment = 16;
constexpr const char* kNewText = "Overloaded New";
constexpr const char* kNewArrayText = "Overloaded New[]";

// No return-null option is passed, so a failure is reported first. While the program starts up
// that ends the process; afterwards the null result becomes std::bad_alloc here.
inline void* NewOrThrow(size_t size, size_t alignment, const char* text)
{
    // Even a zero-byte new must yield a non-null pointer distinct from other live ones, so it asks
    // for 4 bytes.
    if (size == 0)
        size = 4;
    void* ptr = AllocateMemory(size, alignment, kMemNewDelete, kAllocateOptionNone, text, 0);
    if (!ptr)
        throw std::bad_alloc();
    return ptr;
}

// The callers are noexcept, so exhaustion comes back as null for them to test.
inline void* NewNoThrow(size_t size, size_t alignment, const char* text)
{
    return AllocateMemory(size, alignment, kMemNewDelete, kAllocateOptionNone, text, 0);
}

inline size_t Alignment(std::align_val_t alignment)
{
    // Requests below 16 are raised to it and larger ones pass through: 8 becomes 16, 64 stays 64.
    const size_t value = static_cast<size_t>(alignment);
    return value > kNewAlignment ? value : kNewAlignment;
}

// The label has to match the one used by the new helpers. FreeMemory needs only pointer and label,
// so the delete operators drop any size or alignment they are given.
inline void Delete(void* ptr) { FreeMemory(ptr, kMemNewDelete); }
}

void* operator new(size_t size) { return NewOrThrow(size, kNewAlignment, kNewText); }
void* operator new[](size_t size) { return NewOrThrow(size, kNewAlignment, kNewArrayText); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return NewNoThrow(size, kNewAlignment, kNewText); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return NewNoThrow(size, kNewAlignment, kNewArrayText); }
void* operator new(size_t size, std::align_val_t alignment) { return NewOrThrow(size, Alignment(alignment), kNewText); }
void* operator new[](size_t size, std::align_val_t alignment) { return NewOrThrow(size, Alignment(alignment), kNewArrayText); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return NewNoThrow(size, Alignment(alignment), kNewText); }
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return NewNoThrow(size, Alignment(alignment), kNewArrayText); }

void operator delete(void* ptr) noexcept { Delete(ptr); }
void operator delete[](void* ptr) noexcept { Delete(ptr); }
void operator delete(void* ptr, const std::nothrow_t&) noexcept { Delete(ptr); }
void operator delete[](void* ptr, const std::nothrow_t&) noexcept { Delete(ptr); }
void operator delete(void* ptr, size_t) noexcept { Delete(ptr); }
void operator delete[](void* ptr, size_t) noexcept { Delete(ptr); }
void operator delete(void* ptr, std::align_val_t) noexcept { Delete(ptr); }
void operator delete[](void* ptr, std::align_val_t) noexcept { Delete(ptr); }
void operator delete(void* ptr, size_t, std::align_val_t) noexcept { Delete(ptr); }
void operator delete[](void* ptr, size_t, std::align_val_t) noexcept { Delete(ptr); }
void operator delete(void* ptr, std::align_val_t, const std::nothrow_t&) noexcept { Delete(ptr); }
void operator delete[](void* ptr, std::align_val_t, const std::nothrow_t&) noexcept { Delete(ptr); }
