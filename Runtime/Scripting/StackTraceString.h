#pragma once
// Small owned text used for the stack traces and file name that the script
// stack-trace callback fills. Allocated under TempAlloc; never null when read.
#include <cstddef>

class StackTraceString
{
public:
    StackTraceString() = default;
    ~StackTraceString();
    StackTraceString(const StackTraceString&) = delete;
    StackTraceString& operator=(const StackTraceString&) = delete;

    // Both return false (text left unchanged) when memory ran out.
    bool Assign(const char* text);
    bool Assign(const char* text, size_t length);
    bool Append(const char* text, size_t length);

    const char* c_str() const { return m_Data ? m_Data : ""; }
    size_t size() const { return m_Length; }
    bool empty() const { return m_Length == 0; }

private:
    bool Reserve(size_t length);

    char* m_Data = nullptr;
    size_t m_Length = 0;
    size_t m_Capacity = 0;
};
