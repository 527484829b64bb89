/*
 * Creates the CPU storage of 3D textures, 2D texture arrays and cube arrays and registers their
 * runtime types. Each InitTexture checks its sides against the device's limits, logs the first
 * failure and then hands over to the shared Allocate. Allocate settles the mip count, adds up the
 * bytes of the chain and stores size and pixels once the total is accepted. The classes differ
 * there mainly in whether depth shrinks with the mips, as in a 3D texture, or stays a fixed slice
 * count.
 */
#include "Runtime/Graphics/TextureVolume.h"
#include <algorithm>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The addresses of these three records identify the classes: registration passes them on, and
// GetClassType and GetType return the same ones.
Type gTexture3DType;
Type gTexture2DArrayType;
Type gCubemapArrayType;
// 2,147,483,648 bytes. A texture of exactly this size still passes, since the test in Allocate is
// a greater-than.
constexpr uint64_t kMaxVolumeBytes = uint64_t(1) << 31;
constexpr int32_t kCubemapFaceCount = 6;

template <class T>
void RegisterVolumeClass(Type* type, const char* name, int32_t classID, const char* moduleName)
{
    // The parent is Texture itself, so TextureVolume does not appear in the runtime type tree.
    TypeRegistrationDesc desc = MakeTypeRegistration(type, Texture::GetClassType(), name, "", classID, sizeof(T), false);
    desc.init.factory = &ProduceObjectOfClass<T>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}
} // namespace

TextureVolume::TextureVolume(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode)
{
}

// The caller passes its own line, so the log entry points at the check that failed rather than at
// this helper.
void TextureVolume::LogError(const char* message, int32_t line) const
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, "Runtime/Graphics/TextureVolume.cpp", line);
    entry.instanceID = GetInstanceID();
    SubmitLogEntry(entry);
}

// Expects sides already checked as positive. shrinkDepth is true for 3D textures, whose depth
// halves with each level, and false for arrays. A refused size returns before any member changes,
// so an earlier allocation stays as it was.
bool TextureVolume::Allocate(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, uint32_t flags, int32_t mipCount,
                             bool shrinkDepth, const char* tooLarge)
{
    const uint32_t format = GetGraphicsFormatColumn(textureFormat, false);
    // Arrays pass a depth of 1, so a large slice count cannot lengthen the mip chain.
    const int32_t fullChain = ComputeMipLevelCount(width, height, shrinkDepth ? depth : 1, format);
    // A count below 1 leaves the choice to the creation flags: the full chain or a single level.
    if (mipCount < 1)
        mipCount = (flags & kTextureCreationMipChain) ? fullChain : 1;
    // Held between 1 and the full chain: a request for 20 levels where the chain has 7 gives 7,
    // and a chain reported as 0 still gives 1.
    mipCount = std::max(1, std::min(mipCount, std::max(fullChain, 1)));
    uint64_t bytes = 0;
    for (int32_t mip = 0; mip < mipCount; ++mip)
    {
        // A 3D texture of depth 8 has 8, 4, 2, 1, 1 slices over five levels; an array of 8 slices
        // has 8 at each.
        const int32_t slices = shrinkDepth ? std::max(depth >> mip, 1) : depth;
        // Sides stop at 1, so a 16x4 image is 2x1 at mip 3. The 64-bit factor keeps the product
        // from being cut to 32 bits before the limit is tested.
        bytes += ComputeImageSize(std::max(width >> mip, 1), std::max(height >> mip, 1), format) * uint64_t(slices);
    }
    if (bytes > kMaxVolumeBytes)
    {
        LogError(tooLarge, __LINE__);
        return false;
    }
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_TextureFormat = textureFormat;
    m_MipCount = mipCount;
    m_Pixels.resize_zeroed(size_t(bytes), true);
    m_IsReadable = true;
    return true;
}

Texture3D::Texture3D(MemLabelId label, ObjectCreationMode mode) : TextureVolume(label, mode)
{
}

const Type* Texture3D::GetClassType()
{
    return &gTexture3DType;
}

const Type* Texture3D::GetType() const
{
    return &gTexture3DType;
}

void Texture3D::RegisterClass(const char* moduleName)
{
    RegisterVolumeClass<Texture3D>(&gTexture3DType, "Texture3D", 117, moduleName);
}

bool Texture3D::InitTexture(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, uint32_t flags, int32_t mipCount)
{
    // Column value 0 means that no graphics format matches, and Allocate could not size the
    // images.
    if (GetGraphicsFormatColumn(textureFormat, false) == 0)
    {
        LogError(Format("Invalid texture format (%d) for Texture3D", textureFormat).c_str(), __LINE__);
        return false;
    }
    if (IsCompressedTextureFormat(textureFormat))
    {
        LogError(Format("Texture3D does not support compressed formats (format %d)", textureFormat).c_str(), __LINE__);
        return false;
    }
    const int32_t maxSize = GetGraphicsCaps().maxTexture3DSize;
    // Checked ahead of Allocate, which shifts and multiplies these values.
    if (width <= 0 || height <= 0 || depth <= 0 || width > maxSize || height > maxSize || depth > maxSize)
    {
        LogError(Format("Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)", width, height, depth, maxSize).c_str(),
                 __LINE__);
        return false;
    }
    // The formatted message is a temporary that lives until this full expression ends, so the
    // pointer stays valid throughout Allocate.
    return Allocate(width, height, depth, textureFormat, flags, mipCount, true,
                    Format("Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height, depth).c_str());
}

Texture2DArray::Texture2DArray(MemLabelId label, ObjectCreationMode mode) : TextureVolume(label, mode)
{
}

const Type* Texture2DArray::GetClassType()
{
    return &gTexture2DArrayType;
}

const Type* Texture2DArray::GetType() const
{
    return &gTexture2DArrayType;
}

void Texture2DArray::RegisterClass(const char* moduleName)
{
    RegisterVolumeClass<Texture2DArray>(&gTexture2DArrayType, "Texture2DArray", 187, moduleName);
}

bool Texture2DArray::InitTexture(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, uint32_t flags, int32_t mipCount)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // One row for each side, checked in this order, and the first failure returns, so a bad size
    // logs one error. Each text takes the value first and the maximum second.
    const struct
    {
        int32_t value;
        int32_t maximum;
        const char* text;
    } sides[] = {{width, caps.maxTextureSize, "Texture2DArray has out of range width (got %i max supported %i)"},
                 {height, caps.maxTextureSize, "Texture2DArray has out of range height (got %i max supported %i)"},
                 {depth, caps.maxTextureArraySlices, "Texture2DArray has out of range depth (got %i max supported %i)"}};
    for (const auto& side : sides)
        if (side.value <= 0 || side.value > side.maximum)
        {
            LogError(Format(side.text, side.value, side.maximum).c_str(), __LINE__);
            return false;
        }
    return Allocate(width, height, depth, textureFormat, flags, mipCount, false, "Texture2DArray is too large; only support up to 2GB sizes");
}

CubemapArray::CubemapArray(MemLabelId label, ObjectCreationMode mode) : TextureVolume(label, mode)
{
}

const Type* CubemapArray::GetClassType()
{
    return &gCubemapArrayType;
}

const Type* CubemapArray::GetType() const
{
    return &gCubemapArrayType;
}

void CubemapArray::RegisterClass(const char* moduleName)
{
    RegisterVolumeClass<CubemapArray>(&gCubemapArrayType, "CubemapArray", 188, moduleName);
}

bool CubemapArray::InitTexture(int32_t extent, int32_t cubemapCount, int32_t textureFormat, uint32_t flags, int32_t mipCount)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The cube limit is the slice limit divided by six and rounded down: 2048 slices allow 341
    // cubes, which use 2046.
    const struct
    {
        int32_t value;
        int32_t maximum;
        const char* text;
    } sides[] = {{extent, caps.maxCubeMapSize, "TextureCubeArray has out of range width (got %i max supported %i)"},
                 {extent, caps.maxCubeMapSize, "TextureCubeArray has out of range height (got %i max supported %i)"},
                 {cubemapCount, caps.maxTextureArraySlices / kCubemapFaceCount,
                  "TextureCubeArray has out of range cubemap count (got %i max supported %i)"}};
    for (const auto& side : sides)
        if (side.value <= 0 || side.value > side.maximum)
        {
            LogError(Format(side.text, side.value, side.maximum).c_str(), __LINE__);
            return false;
        }
    // Storage counts faces, not cubes: 4 cubes become 24 slices, and GetDepth reports 24.
    return Allocate(extent, extent, cubemapCount * kCubemapFaceCount, textureFormat, flags, mipCount, false,
                    "TextureCubeArray is too large; only support up to 2GB sizes");
}
