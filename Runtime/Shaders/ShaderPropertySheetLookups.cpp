// The value of a shader property through a material's sheet and the global one
// (built-ins, defaults and texture bindings included), and the global sheet.
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/DefaultTextures.h"
#include "Runtime/Shaders/TextureDecodeValues.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// What a value nobody set reads as: zeros, enough for one matrix.
alignas(16) const uint8_t kDefaultShaderValue[64] = {};

// The sheets' value of the kind, first sheet first; false when neither has it.
bool LookupInSheets(const ShaderPropertySheet* first, const ShaderPropertySheet* second, ShaderPropertyID id,
                    ShaderPropertyKind kind, ShaderValueLookup& out)
{
    // Either sheet may be null. The order of this array is the precedence: the second sheet is
    // asked only when the first gives nothing usable.
    const ShaderPropertySheet* sheets[2] = {first, second};
    for (int32_t s = 0; s < 2; ++s)
    {
        if (!sheets[s])
            continue;
        uint32_t descriptor = 0;
        if (!sheets[s]->FindPropertyDescriptor(id, kind, descriptor))
            continue;
        const int32_t offset = int32_t(descriptor & kShaderPropertyOffsetMask);
        // This points into the sheet's own storage and is not a copy, so the result is good only
        // while that storage stays in place.
        const uint8_t* value = sheets[s]->GetValueBuffer(kind) + offset;
        // A buffer entry without a buffer is as good as none.
        uint32_t handle = 0;
        if (kind == kShaderPropertyConstantBuffer || kind == kShaderPropertyBuffer)
            std::memcpy(&handle, value, sizeof(handle));
        // Going on instead of returning lets a real buffer in the second sheet stand in for an
        // empty entry in the first.
        if ((kind == kShaderPropertyConstantBuffer || kind == kShaderPropertyBuffer) && handle == 0)
            continue;
        out.offset = offset;
        out.value = value;
        // The descriptor holds the byte offset in its low bits and the element count above it.
        out.count = uint16_t((descriptor >> kShaderPropertyCountShift) & kShaderPropertyCountMask);
        out.source = s == 0 ? kShaderValueFirstSheet : kShaderValueSecondSheet;
        return true;
    }
    return false;
}

// Callers start from this result, so a failed lookup still hands out a readable pointer and never
// null.
ShaderValueLookup DefaultShaderValue()
{
    ShaderValueLookup result;
    result.value = kDefaultShaderValue;
    return result;
}

// The masked bits of an id tell which built-in table it belongs to; LookupShaderTexture takes zero
// here as an ordinary property.
uint32_t BuiltinTag(ShaderPropertyID id)
{
    return uint32_t(id.index) & kShaderPropertyBuiltinMask;
}

// The bits outside the mask are the position in that built-in table.
int32_t BuiltinIndex(ShaderPropertyID id)
{
    return int32_t(uint32_t(id.index) & ~kShaderPropertyBuiltinMask);
}

// Elements from the index to the end of the built-in array there, at least 1.
uint16_t BuiltinElements(uint16_t arraySize, int32_t index, int32_t tableSize)
{
    // An array of 4 at index 10 of a 12-entry table gives 2, and a size of 0 gives 1. The index
    // must be below tableSize, or the upper bound would fall under the lower one; callers check
    // this first.
    return uint16_t(std::clamp<int32_t>(arraySize, 1, tableSize - index));
}
} // namespace

// Searches the first sheet, the second sheet, then the built-in tables, and ends with zeros. A
// value set in a sheet therefore hides a built-in of the same id. The result's source tells which
// of these answered.
ShaderValueLookup LookupShaderValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                    const GfxBuiltinParams* builtins, ShaderPropertyID id, ShaderPropertyKind kind)
{
    ShaderValueLookup result = DefaultShaderValue();
    if (!id.IsValid())
        result.source = kShaderValueNoProperty;
    // Kinds outside the float to matrix range are not served here and read as the zero default.
    if (!id.IsValid() || kind < kShaderPropertyFloat || kind > kShaderPropertyMatrix)
        return result;
    if (LookupInSheets(first, second, id, kind, result) || !builtins)
        return result;
    const uint32_t tag = BuiltinTag(id);
    const int32_t index = BuiltinIndex(id);
    // A built-in vector answers each accepted kind but matrix, and a built-in matrix answers only
    // the matrix kind. A mismatch falls through to the zero default.
    if (tag == kShaderPropertyBuiltinVector && kind != kShaderPropertyMatrix && index < kBuiltinVectorCount)
    {
        result.value = &builtins->vectors[index];
        // Vectors are 16 bytes apart: a float reads only the first x.
        result.count = kind == kShaderPropertyFloat ? 1 : BuiltinElements(GetBuiltinVectorArraySize(index), index, kBuiltinVectorCount);
    }
    else if (tag == kShaderPropertyBuiltinMatrix && kind == kShaderPropertyMatrix && index < kBuiltinMatrixCount)
    {
        result.value = &builtins->matrices[index];
        result.count = BuiltinElements(GetBuiltinMatrixArraySize(index), index, kBuiltinMatrixCount);
    }
    else
        return result;
    // For a built-in the offset is the table index, not a byte offset as it is for a sheet.
    result.offset = index;
    result.source = kShaderValueBuiltin;
    return result;
}

// Fills the result only on success, so a caller can pass its default result and keep it intact on
// failure. An expected dimension of 1 accepts whatever the slot holds.
bool LookupBuiltinTexture(const GfxBuiltinParams* builtins, int32_t index, int32_t expectedDimension, ShaderValueLookup& out)
{
    if (!builtins || index < 0 || index >= kBuiltinTextureSlotCount)
        return false;
    const int32_t* slot = builtins->textureSlots[index];
    // The first number of a slot is the texture id, with 0 for an empty slot, and the second is
    // its dimension.
    if (slot[0] == 0 || (expectedDimension != 1 && slot[1] != expectedDimension))
        return false;
    out.value = slot;
    out.offset = index;
    out.count = 1;
    out.source = kShaderValueBuiltin;
    out.textureID = uint32_t(slot[0]);
    out.textureDimension = slot[1];
    out.textureFlag = 0;
    return true;
}

// Resolves a texture in steps: a built-in slot for a built-in id, otherwise the sheet entry, then
// the built-in named as that entry's default, and last the default texture for the expected
// dimension.
ShaderValueLookup LookupShaderTexture(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                      const GfxBuiltinParams* builtins, ShaderPropertyID id, int32_t expectedDimension)
{
    ShaderValueLookup result = DefaultShaderValue();
    // Built-in ids are not looked for in the sheets; an empty or mismatched slot goes straight to
    // the default texture at the end.
    if (id.IsValid() && BuiltinTag(id) != 0)
    {
        if (BuiltinTag(id) == kShaderPropertyBuiltinTexture && LookupBuiltinTexture(builtins, BuiltinIndex(id), expectedDimension, result))
            return result;
    }
    else if (id.IsValid())
    {
        const ShaderPropertySheet* sheets[2] = {first, second};
        for (int32_t s = 0; s < 2; ++s)
        {
            uint32_t descriptor = 0;
            if (!sheets[s] || !sheets[s]->FindPropertyDescriptor(id, kShaderPropertyTexture, descriptor))
                continue;
            const int32_t offset = int32_t(descriptor & kShaderPropertyOffsetMask);
            const uint8_t* value = sheets[s]->GetValueBuffer(kShaderPropertyTexture) + offset;
            ShaderTextureProperty entry;
            // Copied out because the value is only a byte address, which need not be aligned for
            // the struct.
            std::memcpy(static_cast<void*>(&entry), value, sizeof(entry));
            if (entry.textureID != 0 && (expectedDimension == 1 || entry.dimension == expectedDimension))
            {
                result.value = value;
                result.offset = offset;
                result.source = s == 0 ? kShaderValueFirstSheet : kShaderValueSecondSheet;
                result.textureID = uint32_t(entry.textureID);
                result.textureDimension = entry.dimension;
                result.textureFlag = entry.flag;
                return result;
            }
            // The entry exists but has no texture, or one of another dimension, so the built-in
            // texture it names is tried under the same dimension rule.
            const ShaderPropertyID fallback{entry.defaultTextureName};
            if (fallback.IsValid() && BuiltinTag(fallback) == kShaderPropertyBuiltinTexture &&
                LookupBuiltinTexture(builtins, BuiltinIndex(fallback), expectedDimension, result))
                return result;
            // The first sheet that has an entry decides. Unlike LookupInSheets, an unusable entry
            // here does not pass the search on to the second sheet.
            break;
        }
    }
    // Only the id and dimension are filled in; value and source still are those of the zero
    // default.
    result.textureID = GetDefaultTextureForDimension(expectedDimension);
    result.textureDimension = expectedDimension;
    return result;
}

// No built-ins take part here. An entry with a zero handle counts as missing, so the result then
// points at zeros.
ShaderValueLookup LookupShaderBuffer(const ShaderPropertySheet* first, const ShaderPropertySheet* second, ShaderPropertyID id)
{
    ShaderValueLookup result = DefaultShaderValue();
    if (!id.IsValid())
        result.source = kShaderValueNoProperty;
    else
        LookupInSheets(first, second, id, kShaderPropertyBuffer, result);
    return result;
}

// Returns the buffer handle, or 0 with secondValue 0 when nothing is bound.
uint32_t LookupConstantBufferBinding(const ShaderPropertySheet* first, const ShaderPropertySheet* second, ShaderPropertyID id,
                                     uint64_t& secondValue)
{
    secondValue = 0;
    ShaderValueLookup found;
    if (!id.IsValid() || !LookupInSheets(first, second, id, kShaderPropertyConstantBuffer, found))
        return 0;
    ShaderConstantBufferBinding binding;
    std::memcpy(&binding, found.value, sizeof(binding));
    // Offset in the low half, size in the high half: offset 256 and size 64 give 0x4000000100.
    secondValue = uint64_t(binding.offset) | (uint64_t(binding.size) << 32);
    return binding.buffer;
}

GfxTextureParam MakeTextureBinding(uint32_t textureID, int32_t textureIndex, int32_t samplerIndex, bool multisampled)
{
    GfxTextureParam binding;
    binding.values[0] = uint32_t(textureIndex);
    binding.values[1] = uint32_t(samplerIndex);
    binding.values[2] = multisampled ? 1u : 0u;
    binding.textureID = textureID;
    return binding;
}

// Checks the texture against the sampler before binding. On a mismatch it logs an error and binds
// the default texture of the same dimension, so the draw goes on without the texture asked for.
GfxTextureParam MakeTextureBinding(const ShaderValueLookup& texture, int32_t textureIndex, int32_t samplerIndex, bool samplerMultisampled)
{
    const bool textureMultisampled = texture.textureFlag != 0;
    if (textureMultisampled != samplerMultisampled)
    {
        const char* message = textureMultisampled
                                  ? "A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid "
                                    "undefined behavior. Please use Texture2DMS in the shader."
                                  : "A non-multisampled texture being bound to a multisampled sampler. Disabling in order to avoid "
                                    "undefined behavior. Please enable the bindMS flag on the texture.";
        SubmitLogEntry(MakeLogEntry(message, kLogModeError, "Runtime/Shaders/ShaderPropertySheet", __LINE__));
        return MakeTextureBinding(GetDefaultTextureForDimension(texture.textureDimension), textureIndex, samplerIndex, textureMultisampled);
    }
    // An id of 0 means no texture was found, and the default for its dimension takes its place.
    const uint32_t textureID = texture.textureID != 0 ? texture.textureID : GetDefaultTextureForDimension(texture.textureDimension);
    return MakeTextureBinding(textureID, textureIndex, samplerIndex, samplerMultisampled);
}

// The sheet returned changes once the pass context exists, so a reference should not be kept
// across graphics start-up.
ShaderPropertySheet& GetGlobalShaderPropertySheet()
{
    // The global pass context carries the global values while it exists;
    // what was set before graphics start-up is copied into it.
    if (ShaderPassContext* context = GetShaderPassContext())
        return context->properties;
    return GetStartUpGlobalShaderPropertySheet();
}

ShaderPropertySheet& GetStartUpGlobalShaderPropertySheet()
{
    // Built on the first call, so it can be used however early global values are set.
    static ShaderPropertySheet sGlobalSheet(kMemShader);
    return sGlobalSheet;
}

void SetGlobalTextureProperty(ShaderPropertyID id, uint32_t textureID, int32_t dimension)
{
    // Clearing with texture id 0 also stores dimension 0, whatever dimension was passed.
    GetGlobalShaderPropertySheet().SetTexture(id, int32_t(textureID), textureID ? dimension : 0);
}
