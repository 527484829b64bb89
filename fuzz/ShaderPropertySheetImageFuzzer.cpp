// Shader property sheet images from arbitrary bytes: read in place and
// copied, then every entry looked up and its values read.
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
// Touches every value an accepted sheet claims to hold.
uint32_t WalkSheetImage(const ShaderPropertySheet& sheet)
{
    uint32_t sum = 0;
    const uint8_t* values = sheet.GetValueBuffer(kShaderPropertyFloat);
    for (int32_t k = 0; k < kShaderPropertyKindCount; ++k)
    {
        int32_t begin = 0, end = 0;
        sheet.GetKindRange(ShaderPropertyKind(k), begin, end);
        for (int32_t i = begin; i < end; ++i)
        {
            const int32_t offset = sheet.FindPropertyOffset(sheet.GetPropertyName(i), ShaderPropertyKind(k));
            const uint32_t count = (sheet.GetPropertyDescriptor(i) >> kShaderPropertyCountShift) & kShaderPropertyCountMask;
            const size_t bytes = size_t(count) * kShaderPropertyValueSize[k];
            for (size_t b = 0; b < bytes; ++b)
                sum += values[size_t(offset) + b];
        }
    }
    return sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ShaderPropertySheet view;
    if (view.ReadFlat(data, size))
        WalkSheetImage(view);
    ShaderPropertySheet copy;
    if (copy.Deserialize(data, size))
        WalkSheetImage(copy);
    return 0;
}
