// Runs the OpenGL ES device's text edits over arbitrary program texts:
// the stages are split and trimmed, and every in-place edit keeps the
// length and stays inside the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include "Runtime/GfxDevice/opengles/GlslSourceGLES.h"
#include "Runtime/Misc/RuntimeInitialize.h"

namespace
{
bool StartGlslSourceFuzzing()
{
    RuntimeInitialize();
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartGlslSourceFuzzing();
    if (!sStarted || size == 0)
        return 0;
    // The first byte picks the array size and the context's version digits.
    const int32_t arraySize = data[0] * 37;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    core::string stages[kGlslStageCount];
    SplitGlslStages(text.c_str(), stages);
    dynamic_array<uint32_t> positions(kMemTempAlloc);
    for (core::string& stage : stages)
    {
        if (stage.size() > text.size())
            __builtin_trap();
        const size_t length = stage.size();
        if (FindGlslInstancingMacros(stage, positions))
            WriteGlslInstancingArraySize(stage, positions, arraySize);
        for (uint32_t at : positions)
            if (at + kGlslInstancingMacroLength > length)
                __builtin_trap();
        PatchGlslVersionLine(stage, data[0] % 10, data[0] / 10 % 10);
        SwitchGlslDefine(stage, "#define HLSLCC_ENABLE_UNIFORM_BUFFERS 1", '0');
        SwitchGlslDefine(stage, "#define QUARN_DYNAMIC_INDEX_ES2 0", '1');
        ForceGlslHighFragmentPrecision(stage);
        if (stage.size() != length)
            __builtin_trap();
        RemoveGlslExtensionLine(stage, "GL_OES_EGL_image_external");
        if (stage.size() > length)
            __builtin_trap();
        ReadGlslClipDistanceMask(stage);
    }
    return 0;
}
