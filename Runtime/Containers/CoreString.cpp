/*
 * Implements a byte string that moves between three states: inline, owned heap block and borrowed
 * text. The pair m_data and m_storage encodes the state, and m_data must be tested first because
 * the capacity shares its bytes with the inline characters. Mutators make the text owned, secure
 * room through SetupStorage (old text dropped) or ReserveStorage (old text kept), and finish with
 * SetSize, which restores the NUL. Sources that may lie inside the string's own text are handled
 * separately, since growing or shifting would move them. A block is freed under the label it was
 * allocated with, so storage changes hands just between strings of equal label.
 */
#include "Runtime/Containers/CoreString.h"
#include <cstdlib>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace core
{
namespace
{
constexpr const char* kSourceFile = "Runtime/Containers/CoreString";
constexpr size_t kHeapAlignment = 16;
// Temporary copies below this size live on the stack.
constexpr size_t kStackScratchLimit = 2000;

// Text that cannot be stored cannot be honoured: a shorter string would be
// written past by callers that asked for the size.
[[noreturn]] void StorageFailed()
{
    SubmitLogEntry(MakeLogEntry("core::string: could not allocate storage for the text", kLogModeError | kLogModeFatal, kSourceFile, __LINE__));
    abort();
}

bool PointsInto(const char* p, const char* first, const char* last) { return p >= first && p < last; }
} // namespace

// Overwrites the state without freeing anything, so an owned block must already have been freed or
// handed on. Zeroing the whole buffer also supplies the NUL.
void string::SetInlineEmpty()
{
    m_data = nullptr;
    memset(m_storage.inlineText, 0, sizeof(m_storage.inlineText));
    m_size = 0;
}

string::string(MemLabelId label) : m_label(label) { SetInlineEmpty(); }

string::string(const char* text, MemLabelId label) : m_label(label)
{
    // assign inspects the current state and may free a block, so the members need a valid empty
    // state before it runs.
    SetInlineEmpty();
    assign(text);
}

string::string(const char* text, size_type length, MemLabelId label) : m_label(label)
{
    SetInlineEmpty();
    assign(text, length);
}

string::string(const char* first, const char* last, MemLabelId label) : m_label(label)
{
    SetInlineEmpty();
    assign(first, static_cast<size_type>(last - first));
}

string::string(TextSpan text, MemLabelId label) : m_label(label)
{
    SetInlineEmpty();
    assign(text.data(), text.size());
}

string::string(not_owned_t, const char* text, size_type length, MemLabelId label) : m_label(label)
{
    SetInlineEmpty();
    // A null or zero-length source leaves the string inline and empty, which counts as owned,
    // rather than borrowed.
    if (!text || length == 0)
        return;
    m_data = const_cast<char*>(text); // never written: every mutator makes a private copy first
    m_storage.capacity = 0;
    m_size = length;
}

string::string(const string& other) : m_label(other.m_label)
{
    SetInlineEmpty();
    assign(other);
}

// Copying the storage area carries over the inline characters or the capacity, whichever is in
// use. The source is then reset so that its destructor does not free the block now held here.
string::string(string&& other) noexcept : m_data(other.m_data), m_storage(other.m_storage), m_size(other.m_size), m_label(other.m_label)
{
    other.SetInlineEmpty();
}

string::~string() { FreeOwnedBlock(); }

string& string::operator=(string&& other) noexcept
{
    if (this == &other)
        return *this;
    if (m_label == other.m_label)
    {
        FreeOwnedBlock();
        m_data = other.m_data;
        m_storage = other.m_storage;
        m_size = other.m_size;
        other.SetInlineEmpty();
        return *this;
    }
    // With different labels the block cannot be adopted, because this string would later free it
    // under its own label. The text is assigned instead, and the source keeps its value.
    return assign(other);
}

string& string::operator=(const char* text) { return assign(text); }

string::size_type string::capacity() const
{
    if (!m_data)
        return kInlineCapacity;
    // Borrowed text reports its size, so it never appears to have spare room.
    return m_storage.capacity != 0 ? m_storage.capacity : m_size;
}

// Leaves m_data and the capacity as they were, now stale. Except in the destructor, the caller
// must set a new state before the string is used again.
void string::FreeOwnedBlock()
{
    if (m_data && m_storage.capacity != 0)
        FreeMemory(m_data, m_label);
}

// Needs owned storage with n no greater than the capacity. The NUL at index n fits because heap
// blocks are allocated one byte larger than their capacity and the inline buffer holds 15
// characters plus one.
void string::SetSize(size_type n)
{
    m_size = n;
    MutableText()[n] = '\0';
}

// Fresh storage for n characters; the previous state is forgotten (callers
// have freed or kept what they need).
bool string::SetupStorage(size_type n)
{
    if (n <= kInlineCapacity)
    {
        SetInlineEmpty();
        return true;
    }
    char* block = static_cast<char*>(AllocateMemory(n + 1, kHeapAlignment, m_label, kAllocateOptionNone, kSourceFile, __LINE__));
    if (!block)
        StorageFailed(); // the memory manager has reported it
    block[0] = '\0';
    m_data = block;
    m_storage.capacity = n;
    m_size = 0;
    return true;
}

// Gives the string storage for exactly n characters (at least the size),
// owned by the string; the text is kept.
bool string::ReserveStorage(size_type n)
{
    // Never cuts the text: a request below the size becomes a request for exactly the size, so
    // reserve(0) on a heap string trims its spare room.
    if (n < m_size)
        n = m_size;

    if (!m_data)
    {
        if (n <= kInlineCapacity)
            return true;
        char* block = static_cast<char*>(AllocateMemory(n + 1, kHeapAlignment, m_label, kAllocateOptionNone, kSourceFile, __LINE__));
        if (!block)
            StorageFailed(); // the memory manager has reported it
        // The text must be copied out before the capacity is stored below, since that write
        // overwrites the first eight inline characters.
        memcpy(block, m_storage.inlineText, m_size + 1);
        m_data = block;
        m_storage.capacity = n;
        return true;
    }

    if (m_storage.capacity != 0)
    {
        if (n == m_storage.capacity)
            return true;
        if (n <= kInlineCapacity)
        {
            // The heap text now fits inline. The block pointer is saved first, because the copy
            // into the inline buffer overwrites the capacity and m_data no longer leads to the
            // block.
            char* block = m_data;
            m_data = nullptr;
            memcpy(m_storage.inlineText, block, m_size);
            m_storage.inlineText[m_size] = '\0';
            FreeMemory(block, m_label);
            return true;
        }
        char* block = static_cast<char*>(ReallocateMemory(m_data, n + 1, kHeapAlignment, m_label, kAllocateOptionNone, kSourceFile, __LINE__));
        if (!block)
            StorageFailed(); // the memory manager has reported it
        m_data = block;
        m_storage.capacity = n;
        return true;
    }

    // Borrowed text: copy it into storage of our own. Only `size` bytes are
    // read; the borrowed text may be a slice without a NUL of its own.
    const char* borrowed = m_data;
    const size_type size = m_size;
    if (!SetupStorage(n))
    {
        m_data = const_cast<char*>(borrowed);
        m_storage.capacity = 0;
        m_size = size;
        return false;
    }
    char* text = MutableText();
    memcpy(text, borrowed, size);
    SetSize(size);
    return true;
}

void string::MakeOwned()
{
    if (!owns_data())
        ReserveStorage(m_size);
}

// May move borrowed text into private storage, so a pointer taken earlier through c_str may no
// longer refer to this string's text.
char* string::begin()
{
    MakeOwned();
    return MutableText();
}

string& string::assign(const char* text, size_type length)
{
    if (length == 0 || !text)
    {
        // Emptying an owned string keeps its heap block for reuse. Borrowed text is let go of
        // instead, since writing a NUL would change the lender's bytes.
        if (!owns_data())
            SetInlineEmpty();
        else
            SetSize(0);
        return *this;
    }

    const char* current = c_str();
    if (PointsInto(text, current, current + m_size))
    {
        // A piece of our own text: keep it without allocating. Borrowed text
        // is never written, so it is copied into storage of our own instead.
        const size_type offset = static_cast<size_type>(text - current);
        // Clamps the piece to what follows the offset: for "hello world" with offset 6 and length
        // 99, keep is 11 - 6 = 5, which leaves "world".
        const size_type keep = length < m_size - offset ? length : m_size - offset;
        if (!owns_data())
        {
            const char* borrowed = m_data;
            if (!SetupStorage(keep))
            {
                m_data = const_cast<char*>(borrowed);
                m_storage.capacity = 0;
                return *this;
            }
            memcpy(MutableText(), borrowed + offset, keep);
            SetSize(keep);
            return *this;
        }
        char* own = MutableText();
        if (offset != 0)
            memmove(own, own + offset, keep);
        SetSize(keep);
        return *this;
    }

    if (!owns_data())
    {
        const char* borrowed = m_data;
        const size_type size = m_size;
        if (!SetupStorage(length))
        {
            m_data = const_cast<char*>(borrowed);
            m_storage.capacity = 0;
            m_size = size;
            return *this;
        }
    }
    else if (capacity() < length)
    {
        // The old characters are not needed, so the block is freed and a new one set up rather
        // than reallocated, which could copy them for nothing.
        FreeOwnedBlock();
        SetInlineEmpty();
        if (!SetupStorage(length))
            return *this;
    }
    memmove(MutableText(), text, length);
    SetSize(length);
    return *this;
}

string& string::assign(const char* text) { return assign(text, text ? strlen(text) : 0); }

string& string::assign(const string& other)
{
    if (this == &other)
        return *this;
    if (other.owns_data())
        return assign(other.c_str(), other.m_size);

    // Borrowed text is shared, not copied.
    FreeOwnedBlock();
    m_data = other.m_data;
    m_storage.capacity = 0;
    m_size = other.m_size;
    return *this;
}

// Sets the capacity rather than just raising it: an owned heap string with a larger block shrinks
// to n or its size, whichever is greater, and borrowed text becomes owned.
void string::reserve(size_type n) { ReserveStorage(n); }

void string::resize(size_type n, bool geometric)
{
    MakeOwned();
    if (!owns_data())
        return;
    const size_type current = capacity();
    if (current < n)
    {
        // Growing one past the inline capacity, from 15 to 16, reserves 30 when geometric. A
        // request of 40 exceeds the doubled value and is reserved exactly.
        const size_type doubled = current * 2;
        if (!ReserveStorage(geometric && n < doubled ? doubled : n))
            return;
    }
    SetSize(n);
}

string& string::append(const char* text, size_type length)
{
    if (length == 0 || !text)
        return *this;
    // Owned text is never longer than its capacity, so the subtraction cannot wrap. Comparing
    // against the room left also avoids overflow in size plus length.
    if (owns_data() && length <= capacity() - m_size)
    {
        // Fits: no storage change, so a source inside our text stays valid.
        char* own = MutableText();
        memmove(own + m_size, text, length);
        SetSize(m_size + length);
        return *this;
    }
    const char* oldText = c_str();
    const size_type oldSize = m_size;
    // Growing may move the text or overwrite the inline buffer with the capacity, so a source
    // inside it is remembered as an offset and found again afterwards. Appending a 10-character
    // inline string to itself needs 20, reserves 30, and then copies from offset 0 of the new
    // block to offset 10.
    const bool fromSelf = PointsInto(text, oldText, oldText + oldSize);
    const size_type offset = fromSelf ? static_cast<size_type>(text - oldText) : 0;

    resize(oldSize + length, true);
    if (m_size != oldSize + length)
        return *this; // storage could not grow; the manager has reported it

    char* target = MutableText();
    const char* source = fromSelf ? target + offset : text;
    memmove(target + oldSize, source, length);
    return *this;
}

string& string::append(const char* text) { return append(text, text ? strlen(text) : 0); }

void string::PushBackSlow(char c)
{
    // The null test must come first: in the inline state the capacity would be read from text
    // bytes. A full inline buffer, a full block and borrowed text (capacity 0) go on to append,
    // which makes room.
    if (m_data && m_storage.capacity > m_size)
    {
        m_data[m_size++] = c;
        m_data[m_size] = '\0';
        return;
    }
    append(&c, 1);
}

string& string::erase(size_type pos, size_type count)
{
    if (pos >= m_size)
        return *this;
    // Comparing with the characters left, rather than adding pos and count, keeps the default
    // count of npos from wrapping.
    const size_type n = count < m_size - pos ? count : m_size - pos;
    if (n == 0)
        return *this;
    // Takes ownership before shifting, so borrowed text is not altered. An erase that removes
    // nothing has already returned and leaves the text borrowed.
    char* text = begin();
    if (!owns_data())
        return *this;
    memmove(text + pos, text + pos + n, m_size - pos - n);
    SetSize(m_size - n);
    return *this;
}

// Replaces up to count characters at pos, with pos clamped to the end, so a position past the end
// appends. The tail is shifted before the resize when the text shrinks and after it when the text
// grows.
string& string::replace(size_type pos, size_type count, const char* text, size_type length)
{
    MakeOwned();
    if (!owns_data())
        return *this;
    if (pos > m_size)
        pos = m_size;

    // A source inside our own text would move under the edits: copy it first.
    char stackScratch[kStackScratchLimit];
    char* scratch = nullptr;
    const char* own = c_str();
    if (text && text >= own && text <= own + m_size)
    {
        const size_type available = static_cast<size_type>(own + m_size - text);
        if (length > available)
            length = available; // never read past our own text
        // The scratch copy comes from the stack below the limit and from the temporary label
        // otherwise. The pointer comparison near the end tells the two apart, so a stack buffer is
        // not passed to FreeMemory.
        scratch = length < kStackScratchLimit ? stackScratch
                                              : static_cast<char*>(AllocateMemory(length, 16, kMemTempAlloc, kAllocateOptionNone, kSourceFile, __LINE__));
        if (!scratch)
            return *this;
        memcpy(scratch, text, length);
        text = scratch;
    }

    const size_type oldSize = m_size;
    const size_type n = count < oldSize - pos ? count : oldSize - pos;
    const size_type tail = oldSize - pos - n;
    bool ok = true;
    // When shrinking, the tail must move first, because the resize writes a NUL at the new end,
    // which may still hold a tail character. Replacing 2 characters at the start of "abcdefgh" by
    // "X" moves "cdefgh" to index 1; a NUL written at index 7 beforehand would have destroyed the
    // "h".
    if (length < n)
    {
        char* t = MutableText();
        memmove(t + pos + length, t + pos + n, tail);
    }
    resize(oldSize + length - n, true);
    if (m_size != oldSize + length - n)
        ok = false; // could not grow; nothing was moved yet (length > n)
    if (ok)
    {
        char* t = MutableText();
        // When growing, the tail can move once the room exists. Replacing 1 character at index 1
        // of "abcd" by "XYZ" resizes to 6, moves "cd" from index 2 to 4 and gives "aXYZcd".
        if (length > n)
            memmove(t + pos + length, t + pos + n, tail);
        if (text)
            memcpy(t + pos, text, length);
    }

    if (scratch && scratch != stackScratch)
        FreeMemory(scratch, kMemTempAlloc);
    return *this;
}

// The result is an owned copy under the same label, even when this string is borrowed. A position
// at or past the end gives an empty string, and count is cut to what remains.
string string::substr(size_type pos, size_type count) const
{
    if (pos >= m_size)
        return string(m_label);
    const size_type n = count < m_size - pos ? count : m_size - pos;
    return string(c_str() + pos, n, m_label);
}

void string::swap(string& other)
{
    if (this == &other)
        return;
    // With equal labels the raw state can be exchanged in any combination of inline, heap and
    // borrowed, because no state points into the object itself.
    if (m_label == other.m_label)
    {
        char* data = m_data;
        const StorageArea storage = m_storage;
        const size_type size = m_size;
        m_data = other.m_data;
        m_storage = other.m_storage;
        m_size = other.m_size;
        other.m_data = data;
        other.m_storage = storage;
        other.m_size = size;
        return;
    }
    // Each string keeps its own label, so the text is copied across.
    string temp(*this);
    assign(other);
    other.assign(temp);
}

void string::release_storage()
{
    FreeOwnedBlock();
    SetInlineEmpty();
}

int string::compare(const string& other) const
{
    const size_type common = m_size < other.m_size ? m_size : other.m_size;
    // Bytes are compared by length rather than up to a NUL, so embedded NULs take part in the
    // ordering.
    const int result = common ? memcmp(c_str(), other.c_str(), common) : 0;
    if (result != 0)
        return result;
    if (m_size == other.m_size)
        return 0;
    return m_size < other.m_size ? -1 : 1;
}

bool string::equals(const char* text) const
{
    if (!text)
        return m_size == 0;
    const char* own = c_str();
    // strncmp stops at a NUL in either text, so an embedded NUL could match
    // the C string's end: a string holding a NUL never equals a C string.
    if (memchr(own, '\0', m_size))
        return false;
    // A match over m_size characters that hold no NUL proves that the C string is at least that
    // long, so reading text[m_size] stays within it. That character must be the NUL, or the C
    // string is longer.
    return strncmp(own, text, m_size) == 0 && text[m_size] == '\0';
}

string::size_type string::find(const char* text, size_type pos, size_type n) const
{
    // An empty pattern matches at pos itself, even when pos lies beyond the end.
    if (n == 0)
        return pos;
    // Written as two tests so that positions near npos cannot wrap around.
    if (pos > m_size || n > m_size - pos)
        return npos;
    const char* own = c_str();
    const char* last = own + (m_size - n); // last possible start
    for (const char* p = own + pos; p <= last;)
    {
        // Scans for the first character among the remaining possible starts, so the comparison of
        // the other n - 1 bytes stays inside the text. With size 5 and n 2 the last start is index
        // 3.
        p = static_cast<const char*>(memchr(p, text[0], static_cast<size_t>(last - p) + 1));
        if (!p)
            return npos;
        if (memcmp(p + 1, text + 1, n - 1) == 0)
            return static_cast<size_type>(p - own);
        ++p;
    }
    return npos;
}

string::size_type string::find(const char* text, size_type pos) const { return find(text, pos, text ? strlen(text) : 0); }

string::size_type string::rfind(const char* text, size_type pos, size_type n) const
{
    // An empty pattern matches at pos, limited to the end of the text.
    if (n == 0)
        return pos < m_size ? pos : m_size;
    if (m_size < n)
        return npos;
    const char* own = c_str();
    // Starts at the last place where the pattern still fits. The length test above keeps the
    // subtraction from wrapping.
    size_type i = pos < m_size - n ? pos : m_size - n;
    for (;; --i)
    {
        if (own[i] == text[0] && memcmp(own + i + 1, text + 1, n - 1) == 0)
            return i;
        // Tested before the decrement, because the index is unsigned and would wrap from 0 to a
        // huge value.
        if (i == 0)
            return npos;
    }
}

string::size_type string::rfind(const char* text, size_type pos) const { return rfind(text, pos, text ? strlen(text) : 0); }

string::size_type string::find_last_of(TextSpan set, size_type pos) const
{
    if (m_size == 0 || set.empty())
        return npos;
    const char* own = c_str();
    // The default npos is cut to the last character; the empty string has already returned, so
    // m_size - 1 cannot wrap.
    for (size_type i = pos < m_size - 1 ? pos : m_size - 1;; --i)
    {
        if (memchr(set.data(), own[i], set.size()))
            return i;
        if (i == 0)
            return npos;
    }
}

string::size_type string::find_last_not_of(TextSpan set, size_type pos) const
{
    if (m_size == 0)
        return npos;
    const size_type start = pos < m_size - 1 ? pos : m_size - 1;
    // No character belongs to an empty set, so the first one examined is already the answer.
    if (set.empty())
        return start;
    const char* own = c_str();
    for (size_type i = start;; --i)
    {
        if (!memchr(set.data(), own[i], set.size()))
            return i;
        if (i == 0)
            return npos;
    }
}

namespace
{
string Concatenate(const char* left, uint64_t leftSize, const char* right, uint64_t rightSize, MemLabelId label)
{
    string result(label);
    // Reserving the full length first means at most one allocation: two 10-character texts get a
    // capacity of 20, and both the assign and the append then fit. An empty left side keeps the
    // reserved block.
    result.reserve(leftSize + rightSize);
    result.assign(left, leftSize);
    result.append(right, rightSize);
    return result;
}
} // namespace

string operator+(const string& left, const string& right)
{
    return Concatenate(left.c_str(), left.size(), right.c_str(), right.size(), left.get_memory_label());
}

string operator+(const string& left, const char* right)
{
    return Concatenate(left.c_str(), left.size(), right, right ? strlen(right) : 0, left.get_memory_label());
}

// The result takes its label from the right operand, the only one that has one.
string operator+(const char* left, const string& right)
{
    return Concatenate(left, left ? strlen(left) : 0, right.c_str(), right.size(), right.get_memory_label());
}
} // namespace core
