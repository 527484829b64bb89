#pragma once
// Keyword texts to and from keyword sets within one shader's keyword space:
// a text is the shader's local keyword when it has one, else the global
// keyword, which is created when new. A text no map can take (a full map)
// changes nothing.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ShaderKeywordSpace;

// The set of the space-separated keywords (empty pieces skipped).
void ParseKeywordString(ShaderKeywordSpace& space, const char* text, ShaderKeywordSet& set);
// True when the set changed.
bool EnableKeyword(ShaderKeywordSpace& space, ShaderKeywordSet& set, const char* text);
bool DisableKeyword(ShaderKeywordSpace& space, ShaderKeywordSet& set, const char* text);
bool IsKeywordEnabled(ShaderKeywordSpace& space, const ShaderKeywordSet& set, const char* text);
// The local name, else the global one; null (and an error) when neither map
// knows the index.
const char* KeywordIndexToName(const ShaderKeywordSpace& space, int32_t index);
// The names of the set's keywords, sorted byte-wise.
void KeywordSetToNames(const ShaderKeywordSpace& space, const ShaderKeywordSet& set, dynamic_array<core::string>& names);
// Those names joined with single spaces.
void KeywordSetToString(const ShaderKeywordSpace& space, const ShaderKeywordSet& set, core::string& text);
