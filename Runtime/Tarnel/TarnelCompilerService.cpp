/*
 * Maps names to native functions for compiled job code; a null name is neither stored nor found.
 */
#include "Runtime/Tarnel/TarnelCompilerService.h"
#include <xxhash.h>

uint32_t TarnelNameHasher::operator()(const core::string& name) const { return XXH32(name.c_str(), name.size(), kSeed); }

TarnelCompilerService::TarnelCompilerService() : m_Label(kMemManager) {}

TarnelCompilerService::~TarnelCompilerService() = default;

void TarnelCompilerService::AddFunction(const char* name, const void* function)
{
    if (!name)
        return;
    // A known name yields its existing slot, so the store overwrites in place; without a slot the
    // registration is dropped silently.
    if (const void** slot = m_Functions.find_or_insert(core::string(name)))
        *slot = function;
}

const void* TarnelCompilerService::FindFunction(const char* name) const
{
    if (!name)
        return nullptr;
    const auto it = m_Functions.find(core::string(name));
    return it == m_Functions.end() ? nullptr : it->second;
}
