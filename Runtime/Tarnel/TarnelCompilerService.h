#pragma once
// The table that ahead-of-time compiled job code resolves native functions
// against, by name. Filled on the main thread during start-up; no lock.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/hash_map.h"

// XXH32 of the name's bytes with the registry's seed.
struct TarnelNameHasher
{
    static constexpr uint32_t kSeed = 0x8F37154B;
    uint32_t operator()(const core::string& name) const;
};

class TarnelCompilerService
{
public:
    using FunctionMap = core::hash_map<core::string, const void*, TarnelNameHasher>;

    TarnelCompilerService();
    ~TarnelCompilerService();
    TarnelCompilerService(const TarnelCompilerService&) = delete;
    TarnelCompilerService& operator=(const TarnelCompilerService&) = delete;

    // A later registration of the same name replaces the function.
    void AddFunction(const char* name, const void* function);
    // Null when the name is not registered.
    const void* FindFunction(const char* name) const;
    size_t GetFunctionCount() const { return m_Functions.size(); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

private:
    FunctionMap m_Functions;
    // Kept beside the functions for the compiled code's runtime; never filled here.
    FunctionMap m_Unused;
    MemLabelId m_Label;
};
