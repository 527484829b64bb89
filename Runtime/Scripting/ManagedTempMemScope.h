#pragma once
// A per-thread scope for script bindings' scratch memory. Until the managed
// scratch allocators exist it only keeps the nesting: each thread knows how
// many scopes are open, and closing restores the previous one.
#include <cstdint>

class ManagedTempMemScope
{
public:
    explicit ManagedTempMemScope(bool enabled);
    ~ManagedTempMemScope() { Close(); }
    ManagedTempMemScope(const ManagedTempMemScope&) = delete;
    ManagedTempMemScope& operator=(const ManagedTempMemScope&) = delete;

    void Open();
    void Close();
    bool IsOpen() const { return m_Open; }

    // Scopes open on the calling thread.
    static int32_t GetDepth();

private:
    bool m_Open = false;
};
