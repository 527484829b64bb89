#pragma once
// Non-owning view of text: a pointer and a length, passed by value to parsers
// and constructors. The text need not be NUL-terminated.
#include <cstdint>

struct TextSpan
{
    const char* m_data = nullptr;
    uint64_t m_length = 0;

    constexpr TextSpan() = default;
    constexpr TextSpan(const char* data, uint64_t length) : m_data(data), m_length(length) {}
    // From a NUL-terminated C string (null counts as empty).
    constexpr TextSpan(const char* text) : m_data(text), m_length(text ? __builtin_strlen(text) : 0) {}

    constexpr const char* data() const { return m_data; }
    constexpr uint64_t size() const { return m_length; }
    constexpr uint64_t length() const { return m_length; }
    constexpr bool empty() const { return m_length == 0; }
    constexpr const char* begin() const { return m_data; }
    constexpr const char* end() const { return m_data + m_length; }
    constexpr char operator[](uint64_t i) const { return m_data[i]; }
};
