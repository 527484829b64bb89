#pragma once
// The private text copies the shader tables keep as keys (label "Shader",
// 16-byte aligned), and the hash and equality of such keys.
#include <cstdint>

// Null when memory ran out.
char* CopyShaderText(const char* text);
void FreeShaderText(const char* text);

struct ShaderTextHash
{
    uint32_t operator()(const char* text) const;
};

struct ShaderTextEqual
{
    bool operator()(const char* a, const char* b) const;
};
