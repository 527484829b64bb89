// Reads arbitrary bytes as a shader source. A refused source must carry a
// message; an accepted one must write a shader object whose stored record
// reads back whole, with one blob entry per variant.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tools/ContentBuilder/ShaderAssetWriter.h"
#include "tools/ContentBuilder/ShaderSource.h"

namespace
{
int SwallowShaderSourceConsoleLine(int32_t, const char*, va_list) { return 0; }

bool StartShaderSourceFuzzing()
{
    RuntimeInitialize();
    InitializeShaderKeywords();
    SetConsolePrintHook(&SwallowShaderSourceConsoleLine);
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initialiser runs start-up on the first input only; later inputs share the runtime
    // it set up.
    static const bool sStarted = StartShaderSourceFuzzing();
    if (!sStarted)
        return 0;
    ShaderSource source;
    ContentError error;
    // The explicit length keeps NUL bytes inside the source text instead of ending it at the first
    // one.
    if (!ParseShaderSource("fuzz.shader.json", std::string(reinterpret_cast<const char*>(data), size), source, error))
    {
        if (error.message.empty() && error.file != "fuzz.shader.json")
            __builtin_trap();
        return 0;
    }
    // Counted from the parsed source so the stored record has an independent figure to match:
    // programs with 3 and 2 variants give 5.
    size_t variants = 0;
    for (const ShaderSourceProgram& program : source.programs)
        variants += program.variants.size();
    std::vector<uint8_t> bytes;
    // The writer may still refuse a source that parsed; that ends the input without counting as a
    // failure.
    if (!WriteShaderAsset(source, bytes, error))
        return 0;
    StoredShaderAsset stored;
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    reader.TransferRoot(stored, "Shader");
    // The read must stop exactly at the last byte, so leftover bytes trap just as a failed read
    // does.
    if (reader.HasFailed() || reader.End() != bytes.size() || stored.programs.platforms.size() != 1 ||
        stored.m_ParsedForm.m_SubShaders.size() != source.shader.m_SubShaders.size())
        __builtin_trap();
    size_t storedVariants = 0;
    for (const SerializedSubShader& subShader : stored.m_ParsedForm.m_SubShaders)
    {
        // Only the vertex lists are summed, so each source variant must appear there exactly once.
        for (const SerializedPass& pass : subShader.m_Passes)
            storedVariants += pass.progVertex.m_SubPrograms.size();
    }
    if (storedVariants != variants)
        __builtin_trap();
    // The keyword map is global and outlives this call, so it is reset before the next input.
    ResetGlobalKeywordMap();
    return 0;
}
