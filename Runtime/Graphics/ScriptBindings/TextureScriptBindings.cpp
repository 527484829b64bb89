/*
 * Creates engine textures for script wrappers and gives scripts access to their settings, pixels
 * and formats. Each texture class supplies its own storage initialiser to a shared creation
 * routine, which binds the wrapper only once that initialiser has succeeded. Later calls resolve
 * the wrapper back to the native texture and forward to it. Pixel reads return newly allocated
 * managed arrays holding copies, so changing such an array does not alter the texture;
 * SetPixelsImpl sends data the other way. The format helpers work on format values alone and need
 * no texture.
 */
#include "Runtime/Graphics/ScriptBindings/TextureScriptBindings.h"
#include <algorithm>
#include <cstring>
#include <type_traits>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

Texture& SelfTexture(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Texture>(self).GetReference();
}

Texture2D& SelfTexture2D(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Texture2D>(self).GetReference();
}

// A new T initialised by init with the GraphicsFormat and its TextureFormat,
// bound to the wrapper; destroyed again when init refuses.
template <class T, class Init>
bool CreateForScript(ScriptingObjectPtr wrapper, int32_t format, Init init)
{
    // The descriptor supplies both the TextureFormat offered to init and the sRGB flag used after
    // it.
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(uint32_t(format));
    T* created = NewRegisteredObject<T>();
    // Puts the new object into its default state before init fills in the storage.
    created->Reset();
    if (!init(*created, uint32_t(format), desc.textureFormat))
    {
        // The wrapper has not been connected yet, so a refused texture leaves it with no link to
        // the destroyed object.
        DestroySingleObject(created);
        return false;
    }
    // Texture2D is initialised from the TextureFormat alone, so the sRGB choice of the
    // GraphicsFormat is stored separately: 1 when the flag is set, otherwise 0. The other classes
    // receive the GraphicsFormat itself.
    if constexpr (std::is_same_v<Texture2D, T>)
        created->SetStoredColorSpace((desc.flags & kFormatPropertySRGB) != 0 ? 1 : 0);
    // Connected before AwakeFromLoad, so the wrapper is already in place when the texture awakes
    // with its storage ready.
    Scripting::ConnectScriptingWrapperToObject(wrapper, created);
    created->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return true;
}

ScriptingClassPtr ColorClass()
{
    return CommonScriptingClasses::GetClass("QuarnEngine.CoreModule.dll", "QuarnEngine", "Color");
}
} // namespace

int32_t TextureBindings::GetDataWidth(ScriptingObjectPtr self)
{
    return SelfTexture(self).GetDataWidth();
}

int32_t TextureBindings::GetDataHeight(ScriptingObjectPtr self)
{
    return SelfTexture(self).GetDataHeight();
}

bool TextureBindings::get_isReadable(ScriptingObjectPtr self)
{
    return SelfTexture(self).IsReadable();
}

int32_t TextureBindings::get_wrapMode(ScriptingObjectPtr self)
{
    // Reports the U axis only; a texture whose axes differ still answers with the U mode.
    return SelfTexture(self).GetTextureSettings().wrapU;
}

void TextureBindings::set_wrapMode(ScriptingObjectPtr self, int32_t mode)
{
    SelfTexture(self).SetWrapMode(mode);
}

void TextureBindings::set_filterMode(ScriptingObjectPtr self, int32_t mode)
{
    SelfTexture(self).SetFilterMode(mode);
}

void TextureBindings::set_anisoLevel(ScriptingObjectPtr self, int32_t level)
{
    SelfTexture(self).SetAnisoLevel(level);
}

// The struct result is written through the reference instead of being returned, as in the other
// _Injected getters.
void TextureBindings::get_texelSize_Injected(ScriptingObjectPtr self, Vector2f& result)
{
    result = SelfTexture(self).GetTexelSize();
}

int32_t Texture2DBindings::get_format(ScriptingObjectPtr self)
{
    return SelfTexture2D(self).GetTextureFormat();
}

bool Texture2DBindings::get_isReadable(ScriptingObjectPtr self)
{
    return SelfTexture2D(self).IsReadable();
}

ScriptingObjectPtr Texture2DBindings::get_whiteTexture()
{
    Texture2D* white = GetBuiltinWhiteTexture();
    return white ? Scripting::ScriptingWrapperFor(white) : nullptr;
}

bool Texture2DBindings::Internal_CreateImpl(ScriptingObjectPtr texture, int32_t width, int32_t height, int32_t mipCount, int32_t format,
                                            int32_t flags, void* nativeTexture)
{
    return CreateForScript<Texture2D>(texture, format, [&](Texture2D& created, uint32_t, int32_t textureFormat) {
        // Takes the TextureFormat and ignores the GraphicsFormat, unlike the other texture
        // classes. The native pointer is passed on as an integer of pointer size.
        return created.InitializeStorage(width, height, textureFormat, uint32_t(flags), 1, mipCount, reinterpret_cast<intptr_t>(nativeTexture));
    });
}

void Texture2DBindings::ApplyImpl(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    SelfTexture2D(self).Apply(updateMipmaps, makeNoLongerReadable);
}

void Texture2DBindings::GetPixelBilinearImpl_Injected(ScriptingObjectPtr self, int32_t image, float u, float v, ColorRGBAf& result)
{
    result = SelfTexture2D(self).GetPixelBilinear(image, u, v);
}

// The float rectangle is truncated toward zero, not rounded: an x of 10.9 reads from column 10,
// and a width of 31.5 covers 31 pixels.
void Texture2DBindings::ReadPixelsImpl_Injected(ScriptingObjectPtr self, const Rectf& source, int32_t destX, int32_t destY,
                                                bool recalculateMipMaps)
{
    // Flags byte 1: rebuild the mips.
    SelfTexture2D(self).ReadPixels(0, int32_t(source.x), int32_t(source.y), int32_t(source.width), int32_t(source.height), destX, destY,
                                   recalculateMipMaps ? 0x100u : 0u);
}

void Texture2DBindings::SetPixelsImpl(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height, ScriptingArrayPtr pixels,
                                      int32_t mipLevel, int32_t frame)
{
    Texture2D& texture = SelfTexture2D(self);
    const size_t count = Scripting::GetScriptingArraySize(pixels);
    // An empty array has no first element to point at, so null accompanies a count of 0. The count
    // is passed along because width and height do not tell how many colours the script really
    // supplied.
    const ColorRGBAf* colors = count ? Scripting::GetScriptingArrayStart<ColorRGBAf>(pixels) : nullptr;
    texture.SetPixels(x, y, width, height, colors, count, mipLevel, frame);
}

ScriptingArrayPtr Texture2DBindings::GetRawTextureData(ScriptingObjectPtr self)
{
    const Texture2D& texture = SelfTexture2D(self);
    const SharedTextureData* data = texture.GetPixelData();
    // Takes the smaller of the computed size and the bytes actually held, so the copy below cannot
    // read past the buffer. With an imageSize of 64 and 6 images the computed size is 384, but a
    // buffer of 320 bytes limits it to 320. Missing data or a negative image count gives 0, and
    // the product is formed in 64 bits.
    const size_t size = data ? size_t(std::min<uint64_t>(data->imageSize * uint64_t(std::max(data->imageCount, 0)), data->data.size())) : 0;
    // Only logs, then carries on to return an empty array. Both conditions matter: a readable
    // texture with no data stays silent, and an unreadable one that still holds data returns it.
    if (size == 0 && !texture.IsReadable())
    {
        LogEntry entry = MakeLogEntry("Texture needs to be marked as Read/Write to be able to GetRawTextureData in player", kLogModeError,
                                      "Runtime/Graphics/ScriptBindings/TextureScriptBindings.cpp", __LINE__);
        entry.instanceID = texture.GetInstanceID();
        SubmitLogEntry(entry);
    }
    // The array length is a uint32_t, so a larger size would be cut short by the cast below.
    if (size > UINT32_MAX)
        return nullptr;
    ScriptingArrayPtr bytes = Scripting::NewScriptingArray(GetCommonScriptingClasses()->byteClass, 1, uint32_t(size));
    // Skips the copy when allocation gave nothing or there are no bytes. The size test also
    // protects data, which may be null when size is 0.
    if (bytes && size)
    {
        std::memcpy(Scripting::GetScriptingArrayStart<uint8_t>(bytes), data->data.data(), size);
    }
    return bytes;
}

ScriptingArrayPtr Texture2DBindings::GetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height, int32_t mipLevel)
{
    const Texture2D& texture = SelfTexture2D(self);
    // Raises an exception where GetRawTextureData merely logs, and does so before the size check
    // and the allocation.
    if (!texture.IsReadable())
        Scripting::RaiseQuarnException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make "
                                       "the texture readable in the Texture Import Settings.",
                                       texture.GetName());
    // In 64 bits: a negative or overflowing product allocates nothing.
    const int64_t count = int64_t(width) * int64_t(height);
    // Two 32-bit factors cannot overflow the 64-bit product. A request of 65536 by 65536 gives
    // 4294967296 and is turned away, as is -2 by 3 with -6.
    if (count > INT32_MAX || count < 0)
        return nullptr;
    ScriptingArrayPtr colors = Scripting::NewScriptingArray(ColorClass(), int32_t(sizeof(ColorRGBAf)), uint32_t(count));
    // A zero width or height returns an empty array without asking the texture for pixels.
    if (colors && count > 0)
        texture.GetPixels(x, y, width, height, mipLevel, Scripting::GetScriptingArrayStart<ColorRGBAf>(colors), 0);
    return colors;
}

bool CubemapBindings::Internal_CreateImpl(ScriptingObjectPtr texture, int32_t extent, int32_t mipCount, int32_t format, int32_t flags,
                                          void* nativeTexture)
{
    // The GraphicsFormat goes straight to storage, and the extent serves as both width and height
    // because cube faces are square.
    return CreateForScript<Cubemap>(texture, format, [&](Cubemap& created, uint32_t graphicsFormat, int32_t) {
        return created.InitializeStorage(extent, extent, graphicsFormat, uint32_t(flags), mipCount, reinterpret_cast<intptr_t>(nativeTexture));
    });
}

bool CubemapBindings::get_isReadable(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Cubemap>(self).GetReference().IsReadable();
}

bool Texture3DBindings::Internal_CreateImpl(ScriptingObjectPtr texture, int32_t width, int32_t height, int32_t depth, int32_t mipCount,
                                            int32_t format, int32_t flags)
{
    return CreateForScript<Texture3D>(texture, format, [&](Texture3D& created, uint32_t graphicsFormat, int32_t) {
        return created.InitializeStorage(width, height, depth, graphicsFormat, uint32_t(flags), mipCount);
    });
}

bool Texture3DBindings::get_isReadable(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Texture3D>(self).GetReference().IsReadable();
}

bool Texture2DArrayBindings::Internal_CreateImpl(ScriptingObjectPtr texture, int32_t width, int32_t height, int32_t depth, int32_t mipCount,
                                                 int32_t format, int32_t flags)
{
    // Here depth is the number of array slices, passed in the same position that Texture3D uses
    // for its depth.
    return CreateForScript<Texture2DArray>(texture, format, [&](Texture2DArray& created, uint32_t graphicsFormat, int32_t) {
        return created.InitializeStorage(width, height, depth, graphicsFormat, uint32_t(flags), mipCount);
    });
}

bool Texture2DArrayBindings::get_isReadable(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Texture2DArray>(self).GetReference().IsReadable();
}

bool CubemapArrayBindings::Internal_CreateImpl(ScriptingObjectPtr texture, int32_t extent, int32_t count, int32_t mipCount, int32_t format,
                                               int32_t flags)
{
    // One extent gives both face dimensions, and count takes the place that depth has in the 2D
    // array.
    return CreateForScript<CubemapArray>(texture, format, [&](CubemapArray& created, uint32_t graphicsFormat, int32_t) {
        return created.InitializeStorage(extent, extent, count, graphicsFormat, uint32_t(flags), mipCount);
    });
}

bool CubemapArrayBindings::get_isReadable(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<CubemapArray>(self).GetReference().IsReadable();
}

int32_t GraphicsFormatUtilityBindings::GetGraphicsFormat_Native_TextureFormat(int32_t format, bool isSRGB)
{
    return int32_t(GetGraphicsFormat(format, isSRGB));
}

int32_t GraphicsFormatUtilityBindings::GetGraphicsFormat_Native_RenderTextureFormat(int32_t format, bool isSRGB)
{
    // The sRGB request is honoured only while the active colour space is 1; otherwise the lookup
    // is made as if isSRGB were false. The TextureFormat variant above passes the flag on
    // unchanged.
    return int32_t(GetGraphicsFormatFromRenderTextureFormat(format, isSRGB && GetActiveColorSpace() == 1));
}

bool GraphicsFormatUtilityBindings::IsSRGBFormat(int32_t format)
{
    // The leading :: is needed: without it the name would resolve to this function itself and
    // recurse without end. The same holds for IsCompressedTextureFormat below.
    return ::IsSRGBFormat(uint32_t(format));
}

bool GraphicsFormatUtilityBindings::IsCompressedTextureFormat(int32_t format)
{
    return ::IsCompressedTextureFormat(format);
}
