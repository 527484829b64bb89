#include "Runtime/Shaders/ShaderText.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/CityHash.h"

namespace
{
constexpr size_t kShaderTextAlignment = 16;
}

char* CopyShaderText(const char* text)
{
    const size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(AllocateMemory(length, kShaderTextAlignment, kMemShader, 0, __FILE__, __LINE__));
    if (copy)
        std::memcpy(copy, text, length);
    return copy;
}

void FreeShaderText(const char* text)
{
    FreeMemory(const_cast<char*>(text), kMemShader);
}

uint32_t ShaderTextHash::operator()(const char* text) const
{
    const uint64_t hash = CityHash64(text, std::strlen(text));
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

bool ShaderTextEqual::operator()(const char* a, const char* b) const
{
    return std::strcmp(a, b) == 0;
}
