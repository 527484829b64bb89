/*
 * Keeps names as bare character pointers that lead either into the common string block or just
 * past a small counted header on the heap. Assignment tries the block first and allocates when no
 * common copy is found; copying then adds a share, and releasing drops one and frees the
 * allocation with the last. Which case applies is decided from the pointer's address alone, so a
 * pointer from any other source must not reach m_Buffer.
 */
#include "Runtime/Containers/ConstantString.h"
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CommonString.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Containers/ConstantString";
constexpr size_t kConstantHeapAlignment = 16;

// Precedes every heap text.
struct HeapHeader
{
    std::atomic<int32_t> refCount;
    // Kept with the text because the last owner, which may not be the one that allocated it, must
    // free it under the same label.
    int32_t label;
};
static_assert(sizeof(HeapHeader) == 8);
static_assert(std::atomic<int32_t>::is_always_lock_free);

HeapHeader* HeaderOf(const char* text)
{
    return reinterpret_cast<HeapHeader*>(const_cast<char*>(text) - sizeof(HeapHeader));
}

// Null counts as not heap text, which lets Release run again on a value it has already emptied.
bool IsHeapText(const char* text) { return text && !IsCommonStringPointer(text); }

void AddReference(const char* text)
{
    if (IsHeapText(text))
        HeaderOf(text)->refCount.fetch_add(1, std::memory_order_seq_cst);
}

const char* FindCommonString(const char* text)
{
    if (IsCommonStringPointer(text))
        return text;
    // Settled before the table is consulted, so an empty text needs no heap copy even while the
    // table does not exist.
    if (text[0] == '\0')
        return GetCommonStringEmpty();
    const CommonStringTable* table = GetCommonStringTable();
    return table ? table->Lookup(text) : nullptr;
}
} // namespace

ConstantString::ConstantString() : m_Buffer(GetCommonStringEmpty()) {}

ConstantString::ConstantString(const char* text, MemLabelId label) : m_Buffer(GetCommonStringEmpty()) { assign(text, label); }

ConstantString::ConstantString(const ConstantString& other) : m_Buffer(other.m_Buffer) { AddReference(m_Buffer); }

ConstantString::ConstantString(ConstantString&& other) noexcept : m_Buffer(other.m_Buffer) { other.m_Buffer = GetCommonStringEmpty(); }

ConstantString& ConstantString::operator=(const ConstantString& other)
{
    // Take the new share before dropping the old one: the two may be the same text.
    const char* text = other.m_Buffer;
    AddReference(text);
    Release();
    m_Buffer = text;
    return *this;
}

ConstantString& ConstantString::operator=(ConstantString&& other) noexcept
{
    // Without this test a self-move would drop the share and end up empty, losing the text.
    if (this == &other)
        return *this;
    Release();
    m_Buffer = other.m_Buffer;
    other.m_Buffer = GetCommonStringEmpty();
    return *this;
}

ConstantString::~ConstantString() { Release(); }

void ConstantString::Release()
{
    const char* text = m_Buffer;
    m_Buffer = nullptr;
    if (!IsHeapText(text))
        return;
    HeapHeader* header = HeaderOf(text);
    // fetch_sub returns the count before the subtraction, so 1 means this was the last share. The
    // acquire-release order makes the other owners' earlier accesses finish before the memory is
    // freed.
    if (header->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemLabelId label{header->label};
    header->~HeapHeader();
    FreeMemory(header, label);
}

void ConstantString::cleanup()
{
    Release();
    m_Buffer = GetCommonStringEmpty();
}

void ConstantString::assign(const char* text, MemLabelId label)
{
    if (!text)
        text = "";
    // The text may be this value's own heap text: look it up and copy it
    // before letting go of it.
    if (const char* common = FindCommonString(text))
    {
        Release();
        m_Buffer = common;
        return;
    }
    const size_t length = strlen(text);
    // Header, characters and NUL share one block: a text of six characters takes 8 + 6 + 1 = 15
    // bytes.
    void* memory = AllocateMemory(sizeof(HeapHeader) + length + 1, kConstantHeapAlignment, label, 0, kSourceFile, __LINE__);
    if (!memory)
    {
        SubmitLogEntry(MakeLogEntry("ConstantString: could not allocate the text", kLogModeError, kSourceFile, __LINE__));
        cleanup();
        return;
    }
    HeapHeader* header = new (memory) HeapHeader{{1}, label.identifier};
    char* copy = reinterpret_cast<char*>(header + 1);
    memcpy(copy, text, length + 1);
    Release();
    m_Buffer = copy;
}

bool ConstantString::IsCommonString() const { return IsCommonStringPointer(m_Buffer); }

bool ConstantString::operator==(const ConstantString& other) const
{
    // Different pointers may still hold equal text, for instance two separate heap copies, so the
    // characters decide.
    return m_Buffer == other.m_Buffer || strcmp(m_Buffer, other.m_Buffer) == 0;
}

bool ConstantString::operator==(const char* text) const { return text && (m_Buffer == text || strcmp(m_Buffer, text) == 0); }
