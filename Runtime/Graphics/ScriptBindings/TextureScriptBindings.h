#pragma once
// The native bodies of QuarnEngine.Texture, QuarnEngine.Texture2D and
// QuarnEngine.Experimental.Rendering.GraphicsFormatUtility. `this` is read
// through the guarded holder: a null or destroyed texture raises
// NullReferenceException; the texture's own checks log and change nothing.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

struct ColorRGBAf;
struct Rectf;
struct Vector2f;

namespace TextureBindings
{
int32_t GetDataWidth(ScriptingObjectPtr self);
int32_t GetDataHeight(ScriptingObjectPtr self);
bool get_isReadable(ScriptingObjectPtr self);
int32_t get_wrapMode(ScriptingObjectPtr self);
void set_wrapMode(ScriptingObjectPtr self, int32_t mode);
void set_filterMode(ScriptingObjectPtr self, int32_t mode);
void set_anisoLevel(ScriptingObjectPtr self, int32_t level);
void get_texelSize_Injected(ScriptingObjectPtr self, Vector2f& result);
} // namespace TextureBindings

namespace Texture2DBindings
{
int32_t get_format(ScriptingObjectPtr self);
bool get_isReadable(ScriptingObjectPtr self);
// The built-in white texture; null before the generated textures exist.
ScriptingObjectPtr get_whiteTexture();
// A new engine texture bound to the wrapper; false (the engine logged why,
// and no native object remains) when the parameters are refused.
bool Internal_CreateImpl(ScriptingObjectPtr texture, int32_t width, int32_t height, int32_t mipCount, int32_t format,
                         int32_t flags, void* nativeTexture);
void ApplyImpl(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable);
void GetPixelBilinearImpl_Injected(ScriptingObjectPtr self, int32_t image, float u, float v, ColorRGBAf& result);
void ReadPixelsImpl_Injected(ScriptingObjectPtr self, const Rectf& source, int32_t destX, int32_t destY, bool recalculateMipMaps);
void SetPixelsImpl(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height, ScriptingArrayPtr pixels,
                   int32_t mipLevel, int32_t frame);
ScriptingArrayPtr GetRawTextureData(ScriptingObjectPtr self);
// An unreadable texture raises QuarnException; a negative or overflowing
// width × height gives null; a refused block reads as zeros.
ScriptingArrayPtr GetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height, int32_t mipLevel);
} // namespace Texture2DBindings

// The other texture classes: each create binds a new engine texture to the
// wrapper, or (the engine logged why) leaves no native object and answers false.
namespace CubemapBindings
{
bool Internal_CreateImpl(ScriptingObjectPtr texture, int32_t extent, int32_t mipCount, int32_t format, int32_t flags, void* nativeTexture);
bool get_isReadable(ScriptingObjectPtr self);
} // namespace CubemapBindings

namespace Texture3DBindings
{
bool Internal_CreateImpl(ScriptingObjectPtr texture, int32_t width, int32_t height, int32_t depth, int32_t mipCount, int32_t format,
                         int32_t flags);
bool get_isReadable(ScriptingObjectPtr self);
} // namespace Texture3DBindings

namespace Texture2DArrayBindings
{
bool Internal_CreateImpl(ScriptingObjectPtr texture, int32_t width, int32_t height, int32_t depth, int32_t mipCount, int32_t format,
                         int32_t flags);
bool get_isReadable(ScriptingObjectPtr self);
} // namespace Texture2DArrayBindings

namespace CubemapArrayBindings
{
bool Internal_CreateImpl(ScriptingObjectPtr texture, int32_t extent, int32_t count, int32_t mipCount, int32_t format, int32_t flags);
bool get_isReadable(ScriptingObjectPtr self);
} // namespace CubemapArrayBindings

namespace GraphicsFormatUtilityBindings
{
int32_t GetGraphicsFormat_Native_TextureFormat(int32_t format, bool isSRGB);
int32_t GetGraphicsFormat_Native_RenderTextureFormat(int32_t format, bool isSRGB);
bool IsSRGBFormat(int32_t format);
bool IsCompressedTextureFormat(int32_t format);
} // namespace GraphicsFormatUtilityBindings
