#pragma once
// A readable shader source (JSON, see game/content/FORMAT.md) read into the
// stored shader records, with each normal pass's GLSL ES 3.00 text and the
// keyword sets of its variants. Every field is checked; a fault names the
// file, the line and what is wrong.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Shaders/SerializedShader.h"
#include "tools/ContentBuilder/JsonSource.h"

// The program of one normal pass: one text holding both stages, compiled
// once per keyword set.
struct ShaderSourceProgram
{
    size_t subShader = 0;
    size_t pass = 0;
    std::string text;
    // Device capabilities every variant needs (bits of the sub-programs' requirements).
    int32_t requirements = 0;
    // Sorted and without repeats within a variant; variants are distinct.
    std::vector<std::vector<std::string>> variants;
};

struct ShaderSource
{
    // Passes hold their state and tags; their programs are empty until built.
    SerializedShader shader;
    std::vector<ShaderSourceProgram> programs;
};

// The program text must hold these blocks, one per stage.
inline constexpr const char* kShaderSourceVertexBlock = "#ifdef VERTEX";
inline constexpr const char* kShaderSourceFragmentBlock = "#ifdef FRAGMENT";

bool ReadShaderSource(const std::string& file, const JsonValue& document, ShaderSource& out, ContentError& error);
// Parses the text first.
bool ParseShaderSource(const std::string& file, const std::string& text, ShaderSource& out, ContentError& error);
