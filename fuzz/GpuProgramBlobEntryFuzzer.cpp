// Reads arbitrary bytes as one program blob entry. An accepted entry must
// hold its code inside the bytes and survive the pass name table's round
// trip; a refused one must leave nothing behind.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramBlobEntry.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
int SwallowConsoleLine(int32_t, const char*, va_list) { return 0; }

bool Start()
{
    RuntimeInitialize();
    InitializeShaderKeywords();
    SetConsolePrintHook(&SwallowConsoleLine);
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted)
        return 0;
    ShaderKeywordSpace space(GetShaderGlobalKeywordMap());
    int32_t codeOffset = -1;
    SerializedSubProgram* sub = LoadSubProgramFromBlobEntry(data, data + size, codeOffset, space);
    if (!sub)
        return 0;
    if (codeOffset < 0 || static_cast<size_t>(codeOffset) + sub->m_ProgramCode.size() > size)
        __builtin_trap();
    if (!sub->m_ProgramCode.empty() && std::memcmp(data + codeOffset, sub->m_ProgramCode.data(), sub->m_ProgramCode.size()) != 0)
        __builtin_trap();
    SerializedPass pass;
    pass.m_ProgramMask = 1u << kShaderStageVertex;
    pass.progVertex.m_SubPrograms.push_back(*sub);
    DeleteBlobSubProgram(sub);
    pass.BuildNameIndices(space);
    pass.ResolveNameIndices(space);
    // Keywords the fuzzer invents must not fill the global map for later runs.
    ResetGlobalKeywordMap();
    return 0;
}
