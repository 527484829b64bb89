#pragma once
// core::string: the engine's owning byte string. Text below 16 characters is
// kept inline; longer text lives in a heap block under the string's label; a
// string may also borrow text it does not own until it has to write to it.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/TextSpan.h"
#include "Runtime/Containers/TriviallyRelocatable.h"

namespace core
{
// Tag of the constructor that borrows text instead of copying it.
struct not_owned_t
{
    explicit not_owned_t() = default;
};
inline constexpr not_owned_t not_owned{};

class string
{
public:
    using size_type = uint64_t;
    using value_type = char;
    static constexpr size_type npos = ~size_type(0);
    static constexpr size_type kInlineCapacity = 15;

    explicit string(MemLabelId label = kMemString);
    string(const char* text, MemLabelId label = kMemString);
    string(const char* text, size_type length, MemLabelId label = kMemString);
    string(const char* first, const char* last, MemLabelId label = kMemString);
    explicit string(TextSpan text, MemLabelId label = kMemString);
    // From a standard-library string or string view (anything with character
    // traits), without making this header depend on <string>.
    template <class StdString>
        requires requires(const StdString& s) { typename StdString::traits_type; s.data(); s.size(); }
    explicit string(const StdString& text, MemLabelId label = kMemString) : string(text.data(), text.size(), label)
    {
    }
    // Borrows text that stays owned by the caller: no copy is made, and the
    // text is never written or freed. It must outlive the string and be
    // NUL-terminated at `length` for c_str to be a C string.
    string(not_owned_t, const char* text, size_type length, MemLabelId label = kMemString);

    // Takes the source's label; a borrowed source stays borrowed.
    string(const string& other);
    string(string&& other) noexcept;
    ~string();

    string& operator=(const string& other) { return assign(other); }
    string& operator=(string&& other) noexcept;
    string& operator=(const char* text);
    string& operator=(TextSpan text) { return assign(text.data(), text.size()); }

    // Text access.
    const char* c_str() const { return m_data ? m_data : m_storage.inlineText; }
    const char* data() const { return c_str(); }
    size_type size() const { return m_size; }
    size_type length() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // 15 inline, the heap capacity when owned, the size when borrowed.
    size_type capacity() const;
    bool owns_data() const { return !m_data || m_storage.capacity != 0; }
    bool is_inline() const { return !m_data; }
    MemLabelId get_memory_label() const { return m_label; }

    const char* begin() const { return c_str(); }
    const char* end() const { return c_str() + m_size; }
    // The mutable accessors first turn borrowed text into a private copy.
    char* begin();
    char* end() { return begin() + m_size; }
    char* data() { return begin(); }
    char operator[](size_type i) const { return c_str()[i]; }
    char& operator[](size_type i) { return begin()[i]; }
    char back() const { return c_str()[m_size - 1]; }

    operator TextSpan() const { return TextSpan(c_str(), m_size); }

    // Assignment and growth.
    string& assign(const char* text, size_type length);
    string& assign(const char* text);
    string& assign(const string& other);
    void reserve(size_type n);
    // New characters are left uninitialised; `geometric` grows to at least
    // twice the capacity so repeated calls are amortised.
    void resize(size_type n, bool geometric = false);
    string& append(const char* text, size_type length);
    string& append(const char* text);
    string& append(const string& other) { return append(other.c_str(), other.size()); }
    template <class InputIterator>
    string& append(InputIterator first, InputIterator last)
    {
        for (; first != last; ++first)
            push_back(static_cast<char>(*first));
        return *this;
    }
    void push_back(char c)
    {
        if (m_size < kInlineCapacity && !m_data)
        {
            m_storage.inlineText[m_size++] = c;
            m_storage.inlineText[m_size] = '\0';
            return;
        }
        PushBackSlow(c);
    }
    string& operator+=(const string& other) { return append(other.c_str(), other.size()); }
    string& operator+=(const char* text) { return append(text); }
    string& operator+=(char c)
    {
        push_back(c);
        return *this;
    }
    string& erase(size_type pos, size_type count = npos);
    string& replace(size_type pos, size_type count, const char* text, size_type length);
    string substr(size_type pos, size_type count = npos) const;
    void swap(string& other);
    // Frees the heap block and returns to the empty inline state; the label stays.
    void release_storage();
    void clear() { release_storage(); }

    // Comparison: bytes compare unsigned; on a common prefix the shorter comes first.
    int compare(const string& other) const;
    bool equals(const char* text) const;

    // Search; positions are characters, npos means not found.
    size_type find(const char* text, size_type pos, size_type n) const;
    size_type find(const char* text, size_type pos = 0) const;
    size_type find(const string& text, size_type pos = 0) const { return find(text.c_str(), pos, text.size()); }
    size_type find(char c, size_type pos = 0) const { return find(&c, pos, 1); }
    size_type rfind(const char* text, size_type pos, size_type n) const;
    size_type rfind(const char* text, size_type pos = npos) const;
    size_type rfind(const string& text, size_type pos = npos) const { return rfind(text.c_str(), pos, text.size()); }
    size_type rfind(char c, size_type pos = npos) const { return rfind(&c, pos, 1); }
    size_type find_last_of(TextSpan set, size_type pos = npos) const;
    size_type find_last_of(const char* set, size_type pos = npos) const { return find_last_of(TextSpan(set), pos); }
    size_type find_last_not_of(TextSpan set, size_type pos = npos) const;
    size_type find_last_not_of(const char* set, size_type pos = npos) const { return find_last_not_of(TextSpan(set), pos); }

private:
    char* MutableText() { return m_data ? m_data : m_storage.inlineText; }
    void SetInlineEmpty();
    bool SetupStorage(size_type n);
    bool ReserveStorage(size_type n);
    void MakeOwned();
    void FreeOwnedBlock();
    void SetSize(size_type n);
    void PushBackSlow(char c);

    // While m_data is null the area is the inline buffer (15 characters and
    // the NUL); while it is set, `capacity` is the heap capacity in characters,
    // 0 meaning the text is borrowed. The inline state holds no pointer into
    // the object, so a string may be moved bytewise.
    union StorageArea
    {
        uint64_t capacity;
        char inlineText[16];
    };

    char* m_data;
    StorageArea m_storage;
    size_type m_size;
    MemLabelId m_label;
};

string operator+(const string& left, const string& right);
string operator+(const string& left, const char* right);
string operator+(const char* left, const string& right);

inline bool operator==(const string& a, const string& b) { return a.size() == b.size() && a.compare(b) == 0; }
inline bool operator==(const string& a, const char* b) { return a.equals(b); }
inline bool operator<(const string& a, const string& b) { return a.compare(b) < 0; }
inline bool operator>(const string& a, const string& b) { return b < a; }
inline bool operator<=(const string& a, const string& b) { return !(b < a); }
inline bool operator>=(const string& a, const string& b) { return !(a < b); }

inline void swap(string& a, string& b) { a.swap(b); }
} // namespace core

// A string keeps no pointer into itself, so arrays may relocate it bytewise.
template <>
struct IsTriviallyRelocatable<core::string> : std::true_type
{
};
