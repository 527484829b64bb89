#pragma once
// Text routines for back ends that compile shader source at run time and
// learn their uniforms from the compiled program's reflection.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

// The text inside every "#ifdef <defineName>" block of the source (the tag
// must be followed by whitespace; nested #if blocks stay inside). The
// remainder, when given, receives the source without those blocks: all of it
// when no complete block was found. Unterminated blocks stay in the remainder.
core::string ExtractShaderStageSource(const char* defineName, const core::string& source, core::string* remainder = nullptr);

// True when the name ends in "[0]" (and is longer than that) or the reported
// size is above 1; the flag, when given, tells the first case.
bool IsArrayUniformName(const char* name, size_t length, int32_t arraySize, bool* endsWithFirstIndex = nullptr);

// Takes apart "S[3].M" (struct S, member M, index 3) and "SArray.M" (struct
// SArray, member M, index 0). True for those forms, also when the error text
// is set instead of the outputs (nested arrays, an unreadable index); false,
// outputs untouched, for any other name.
bool ParseStructArrayMemberName(const char* name, core::string& structName, core::string& memberName, int32_t& index,
                                core::string& error);
