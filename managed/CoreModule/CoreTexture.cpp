// QuarnEngine.Texture and QuarnEngine.Texture2D (format validation,
// constructors, the readability guards, pixel access through the engine)
// and QuarnEngine.Experimental.Rendering.GraphicsFormatUtility.
#include "managed/CoreModule/CoreTexture.h"
#include <algorithm>
#include "managed/CoreModule/CoreSystemInfo.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/Format.h"

namespace QuarnEngine
{
// Implements the script side of textures: construction, size and sampling properties, pixel access
// and format conversion. The constructors of each texture kind funnel into one or two full forms,
// which validate the format, convert it if needed and call the engine's create function; an
// unsupported format is logged and ends the constructor, while a refused creation raises. Pixel
// writes check readability before they reach the engine. ValidateFormat leans on SystemInfo and
// GraphicsFormatUtility, and the static mip default is shared with script code through a
// registered field.
struct QualitySettings : Object {};
} // namespace QuarnEngine

using namespace QuarnEngine;

namespace
{
// Texture.GenerateAllMips: a full mip chain.
int32_t gGenerateAllMips = -1;
// Set by the TextureFormat constructors when the mip count is not 1. The GraphicsFormat
// constructors use the caller's flags instead.
constexpr int32_t kTextureCreationMipChain = 1;
// The usage with which the GraphicsFormat constructors ask whether a format is supported.
constexpr int32_t kFormatUsageSample = 0;

KavexClass* const* TextureSlot()
{
    return &gKavexClassSlot<Texture>;
}
KavexClass* const* Texture2DSlot()
{
    return &gKavexClassSlot<Texture2D>;
}
KavexClass* const* UtilitySlot()
{
    return &gKavexClassSlot<GraphicsFormatUtility>;
}

// Fetches the managed name from the engine and converts it to a core string, for use in the
// readability message.
core::string NameOf(Object* object)
{
    static const KavexInternalCallSite<KavexString*(Object*)> site(&gKavexClassSlot<Object>, "GetName", 1);
    return Scripting::ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(site(object)));
}

// Asks through Texture2D's own get_isReadable, not the one of the base class. Callers run it
// before their engine call, so a texture that is not readable is left untouched.
void RaiseIfNotReadable(Texture2DApi* texture)
{
    if (!texture->get_isReadable())
        KavexRaiseException(TextureApi::CreateNonReadableException(texture));
}

// Returns true or raises, so a caller needs no test of the result. The engine function is static,
// and therefore its count of 7 includes the texture.
bool InternalCreate(Texture2D* texture, int32_t width, int32_t height, int32_t mipCount, int32_t format, int32_t flags, void* native)
{
    static const KavexInternalCallSite<bool(Texture2D*, int32_t, int32_t, int32_t, int32_t, int32_t, void*)> site(
        Texture2DSlot(), "Internal_CreateImpl", 7);
    if (!site(texture, width, height, mipCount, format, flags, native))
        CoreRaise("QuarnException", "Failed to create texture because of invalid parameters.");
    return true;
}
} // namespace

// ---- Texture ----

int32_t TextureApi::get_width()
{
    // The engine function behind the width is called GetDataWidth. The count is 0 because the
    // instance is not counted.
    static const KavexInternalCallSite<int32_t(Texture*)> site(TextureSlot(), "GetDataWidth", 0);
    return site(this);
}

int32_t TextureApi::get_height()
{
    static const KavexInternalCallSite<int32_t(Texture*)> site(TextureSlot(), "GetDataHeight", 0);
    return site(this);
}

// The base property has a setter, but it raises whatever value it is given. The size is fixed when
// the texture is created.
void TextureApi::set_width(int32_t)
{
    CorlibRaise("NotImplementedException", "The width of a texture can not be changed.");
}

void TextureApi::set_height(int32_t)
{
    CorlibRaise("NotImplementedException", "The height of a texture can not be changed.");
}

bool TextureApi::get_isReadable()
{
    static const KavexInternalCallSite<bool(Texture*)> site(TextureSlot(), "get_isReadable", 0);
    return site(this);
}

int32_t TextureApi::get_wrapMode()
{
    static const KavexInternalCallSite<int32_t(Texture*)> site(TextureSlot(), "get_wrapMode", 0);
    return site(this);
}

void TextureApi::set_wrapMode(int32_t mode)
{
    static const KavexInternalCallSite<void(Texture*, int32_t)> site(TextureSlot(), "set_wrapMode", 1);
    site(this, mode);
}

void TextureApi::set_filterMode(int32_t mode)
{
    static const KavexInternalCallSite<void(Texture*, int32_t)> site(TextureSlot(), "set_filterMode", 1);
    site(this, mode);
}

void TextureApi::set_anisoLevel(int32_t level)
{
    static const KavexInternalCallSite<void(Texture*, int32_t)> site(TextureSlot(), "set_anisoLevel", 1);
    site(this, level);
}

Vector2 TextureApi::get_texelSize()
{
    static const KavexInternalCallSite<void(Texture*, Vector2&)> site(TextureSlot(), "get_texelSize_Injected", 1);
    Vector2 size{};
    site(this, size);
    return size;
}

// Has three outcomes besides the exception for undefined values. A supported format passes
// quietly, an unsupported compressed one passes with a warning, and any other unsupported one logs
// an error and gives false.
bool TextureApi::ValidateFormat(int32_t textureFormat)
{
    if (SystemInfo::SupportsTextureFormat(textureFormat))
        return true;
    if (GraphicsFormatUtility::IsCompressedTextureFormat(textureFormat))
    {
        // The warning also carries the texture as its context object, which the error further down
        // does not.
        DebugLogWarning(KavexStringNew(Format("'%d' is not supported on this platform. Decompressing texture. Use "
                                              "SystemInfo.SupportsTextureFormat() to check if the format is supported.",
                                              textureFormat)
                                           .c_str()),
                        this);
        // True although the format is unsupported, so the constructor goes on to create the
        // texture.
        return true;
    }
    DebugLogError(KavexStringNew(Format("Texture creation failed. '%d' is not supported on this platform. Use "
                                        "SystemInfo.SupportsTextureFormat() to check if the format is supported.",
                                        textureFormat)
                                     .c_str()));
    // Nothing is raised here. The constructors take false as the sign to return without calling
    // the engine's create function.
    return false;
}

// Chosen by its second argument. Unlike the TextureFormat overload it makes no exception for
// compressed formats: whatever the engine does not support for this usage gives false.
bool TextureApi::ValidateFormat(int32_t graphicsFormat, int32_t usage)
{
    if (SystemInfo::IsFormatSupported(graphicsFormat, usage))
        return true;
    DebugLogError(KavexStringNew(Format("Texture creation failed. GraphicsFormat %d is not supported for usage %d on this "
                                        "platform. Use SystemInfo.IsFormatSupported() to check if the format is supported.",
                                        graphicsFormat, usage)
                                     .c_str()));
    return false;
}

// Builds the exception without raising it. RaiseIfNotReadable raises it, and script code can
// obtain one through the registered static method.
KavexException* TextureApi::CreateNonReadableException(Texture* texture)
{
    const core::string message = Format("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                                        "can make the texture readable in the Texture Import Settings.",
                                        NameOf(texture).c_str());
    return static_cast<KavexException*>(
        KavexExceptionFromNameMessage(KavexFindImage(kCoreModuleImage), "QuarnEngine", "QuarnException", message.c_str()));
}

// ---- Texture2D ----

void Texture2DApi::ctor(int32_t width, int32_t height)
{
    // The mip default is read at the time of the call, so a script that changes GenerateAllMips
    // affects textures made afterwards. With its initial value of -1 the full constructor sets the
    // mip-chain flag.
    ctorFull(width, height, 4, gGenerateAllMips, false, nullptr);
}

void Texture2DApi::ctorMipChain(int32_t width, int32_t height, int32_t textureFormat, bool mipChain)
{
    // True becomes a count of -1, a full chain, and false becomes 1, a single level. The texture
    // is created as not linear and without a native texture.
    ctorFull(width, height, textureFormat, mipChain ? -1 : 1, false, nullptr);
}

// The other two constructors end here. The order matters: the format is validated as a
// TextureFormat, and just then converted to the GraphicsFormat that the engine's create function
// takes.
void Texture2DApi::ctorFull(int32_t width, int32_t height, int32_t textureFormat, int32_t mipCount, bool linear, void* nativeTexture)
{
    // The cast and Api give access to the ValidateFormat of the base class.
    if (!Api(static_cast<Texture*>(this))->ValidateFormat(textureFormat))
        return;
    // The conversion asks whether the format is sRGB, the opposite of linear, hence the negation.
    const int32_t format = GraphicsFormatUtility::GetGraphicsFormat(textureFormat, !linear);
    // A count of 1 gives flags 0; -1 or 5 gives the mip-chain flag. The count itself is passed on
    // separately.
    const int32_t flags = mipCount != 1 ? kTextureCreationMipChain : 0;
    InternalCreate(this, width, height, mipCount, format, flags, nativeTexture);
}

int32_t Texture2DApi::get_format()
{
    static const KavexInternalCallSite<int32_t(Texture2D*)> site(Texture2DSlot(), "get_format", 0);
    return site(this);
}

Texture2D* Texture2DApi::get_whiteTexture()
{
    static const KavexInternalCallSite<Texture2D*()> site(Texture2DSlot(), "get_whiteTexture", 0);
    return site();
}

// Hides the base version and calls the engine function registered for Texture2D.
// RaiseIfNotReadable depends on this one.
bool Texture2DApi::get_isReadable()
{
    static const KavexInternalCallSite<bool(Texture2D*)> site(Texture2DSlot(), "get_isReadable", 0);
    return site(this);
}

void Texture2DApi::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    static const KavexInternalCallSite<void(Texture2D*, bool, bool)> site(Texture2DSlot(), "ApplyImpl", 2);
    // The guard stands before the engine call, so a texture that fails it is not uploaded or
    // changed.
    RaiseIfNotReadable(this);
    site(this, updateMipmaps, makeNoLongerReadable);
}

void Texture2DApi::Apply(bool updateMipmaps)
{
    Apply(updateMipmaps, false);
}

void Texture2DApi::Apply()
{
    // Without arguments the mipmaps are updated and the texture is not asked to give up its
    // readability.
    Apply(true, false);
}

// The engine function takes one more integer than this method offers, and it is always passed as 0
// from here. The seven counted parameters leave out the texture.
void Texture2DApi::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, KavexArrayOf<Color>* colors, int32_t mipLevel)
{
    static const KavexInternalCallSite<void(Texture2D*, int32_t, int32_t, int32_t, int32_t, KavexArrayOf<Color>*, int32_t, int32_t)> site(
        Texture2DSlot(), "SetPixelsImpl", 7);
    RaiseIfNotReadable(this);
    site(this, x, y, blockWidth, blockHeight, colors, mipLevel, 0);
}

// Covers the whole of mip level 0. The readability check is left to the long overload, so it runs
// after the two size reads.
void Texture2DApi::SetPixels(KavexArrayOf<Color>* colors)
{
    TextureApi* texture = Api(static_cast<Texture*>(this));
    SetPixels(0, 0, texture->get_width(), texture->get_height(), colors, 0);
}

// Reads a complete mip level, working out that level's size from the size of level 0.
KavexArrayOf<Color>* Texture2DApi::GetPixels(int32_t mipLevel)
{
    static const KavexInternalCallSite<KavexArrayOf<Color>*(Texture2D*, int32_t, int32_t, int32_t, int32_t, int32_t)> site(
        Texture2DSlot(), "GetPixels", 5);
    TextureApi* texture = Api(static_cast<Texture*>(this));
    // Each level halves the size, and the lower bound of 1 keeps the short side of an oblong
    // texture from reaching zero. For a 256 by 64 texture at level 7, 256 >> 7 is 2, while 64 >> 7
    // is 0 and becomes 1.
    const int32_t width = std::max(texture->get_width() >> mipLevel, 1);
    const int32_t height = std::max(texture->get_height() >> mipLevel, 1);
    return site(this, 0, 0, width, height, mipLevel);
}

KavexArrayOf<Color>* Texture2DApi::GetPixels()
{
    return GetPixels(0);
}

Color Texture2DApi::GetPixelBilinear(float u, float v)
{
    static const KavexInternalCallSite<void(Texture2D*, int32_t, float, float, Color&)> site(Texture2DSlot(),
                                                                                         "GetPixelBilinearImpl_Injected", 4);
    RaiseIfNotReadable(this);
    Color color{};
    // The integer before the coordinates is fixed at 0. Together with u, v and the colour
    // reference it makes up the four parameters counted in the site.
    site(this, 0, u, v, color);
    return color;
}

void Texture2DApi::ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps)
{
    static const KavexInternalCallSite<void(Texture2D*, Rect&, int32_t, int32_t, bool)> site(Texture2DSlot(), "ReadPixelsImpl_Injected", 4);
    RaiseIfNotReadable(this);
    // The rectangle goes by reference to this call's own copy, so the caller's value stays as it
    // was.
    site(this, source, destX, destY, recalculateMipMaps);
}

KavexArrayOf<uint8_t>* Texture2DApi::GetRawTextureData()
{
    // Script code reaches the engine function directly: the registration lists it as an internal
    // call and has no method entry for this wrapper.
    static const KavexInternalCallSite<KavexArrayOf<uint8_t>*(Texture2D*)> site(Texture2DSlot(), "GetRawTextureData", 0);
    return site(this);
}

// ---- Cubemap, Texture3D, Texture2DArray, CubemapArray ----

namespace
{
// Cubemap and Texture3D share this text. It is the same wording InternalCreate uses for Texture2D.
constexpr char kCreateFailed[] = "Failed to create texture because of invalid parameters.";
constexpr char kCreateArrayFailed[] = "Failed to create 2D array texture because of invalid parameters.";
constexpr char kCreateCubeArrayFailed[] = "Failed to create cubemap array texture because of invalid parameters.";

// Turns the script-side yes or no into a mip count. The result 1 also keeps the mip-chain flag off
// in CreateWithTextureFormat, and -1 turns it on.
int32_t ChainMips(bool mipChain)
{
    return mipChain ? -1 : 1;
}

// The GraphicsFormat forms: validated for sampling, then created with the caller's flags.
template <class Create>
void CreateWithGraphicsFormat(Texture* texture, int32_t format, int32_t flags, const char* failure, Create create)
{
    // The second argument selects the GraphicsFormat overload. When it gives false, create is not
    // called and the constructor ends with the error already logged.
    if (!Api(texture)->ValidateFormat(format, kFormatUsageSample))
        return;
    // The callable wraps the engine's create function of one texture kind and reports success.
    // False is turned into an exception with that kind's message.
    if (!create(format, flags))
        CoreRaise("QuarnException", failure);
}

// The TextureFormat forms: validated, converted, with the mip-chain flag when the count is not 1.
template <class Create>
void CreateWithTextureFormat(Texture* texture, int32_t textureFormat, int32_t mipCount, bool isSRGB, const char* failure, Create create)
{
    // The one-argument overload. It may raise for an undefined value, and it lets unsupported
    // compressed formats through with a warning.
    if (!Api(texture)->ValidateFormat(textureFormat))
        return;
    // From here on the GraphicsFormat is used, since the create functions do not take a
    // TextureFormat.
    const int32_t format = GraphicsFormatUtility::GetGraphicsFormat(textureFormat, isSRGB);
    // A count of 1 gives flags 0, while -1 or 4 gives the mip-chain flag. The count is not passed
    // to the callable, which captures it itself.
    if (!create(format, mipCount != 1 ? kTextureCreationMipChain : 0))
        CoreRaise("QuarnException", failure);
}

} // namespace

// The first link of a chain: the default format is resolved by the engine, ctorGraphics adds the
// shared mip default, and ctorGraphicsMips does the creation.
void CubemapApi::ctorDefault(int32_t width, int32_t defaultFormat, int32_t flags)
{
    ctorGraphics(width, SystemInfo::GetGraphicsFormat(defaultFormat), flags);
}
void CubemapApi::ctorGraphics(int32_t width, int32_t graphicsFormat, int32_t flags)
{
    ctorGraphicsMips(width, graphicsFormat, flags, gGenerateAllMips);
}
// The flags go to the engine as given. Unlike in the TextureFormat forms, the mip count does not
// change them.
void CubemapApi::ctorGraphicsMips(int32_t width, int32_t graphicsFormat, int32_t flags, int32_t mipCount)
{
    // Capturing by reference is sound because the helper calls the lambda before it returns and
    // does not keep it.
    CreateWithGraphicsFormat(this, graphicsFormat, flags, kCreateFailed, [&](int32_t format, int32_t creationFlags) {
        // A static inside the lambda is built once and outlives the call. It captures nothing of
        // the arguments; they are passed on each use.
        static const KavexInternalCallSite<bool(Cubemap*, int32_t, int32_t, int32_t, int32_t, void*)> site(&gKavexClassSlot<Cubemap>,
                                                                                                         "Internal_CreateImpl", 6);
        return site(this, width, mipCount, format, creationFlags, nullptr);
    });
}
void CubemapApi::ctorMips(int32_t width, int32_t textureFormat, int32_t mipCount)
{
    ctorNativeMips(width, textureFormat, mipCount, nullptr);
}
void CubemapApi::ctorChain(int32_t width, int32_t textureFormat, bool mipChain)
{
    ctorNativeMips(width, textureFormat, ChainMips(mipChain), nullptr);
}
// The one cubemap constructor offered to scripts that takes a native texture; the others pass
// null.
void CubemapApi::ctorNative(int32_t width, int32_t textureFormat, bool mipChain, void* nativeTexture)
{
    ctorNativeMips(width, textureFormat, ChainMips(mipChain), nativeTexture);
}
// The common end of the TextureFormat constructors for cubemaps. It is not registered itself, so
// scripts reach it through the shorter forms.
void CubemapApi::ctorNativeMips(int32_t width, int32_t textureFormat, int32_t mipCount, void* nativeTexture)
{
    // The false asks for the format that is not sRGB. Texture2D's short constructors ask for the
    // sRGB one.
    CreateWithTextureFormat(this, textureFormat, mipCount, false, kCreateFailed, [&](int32_t format, int32_t flags) {
        static const KavexInternalCallSite<bool(Cubemap*, int32_t, int32_t, int32_t, int32_t, void*)> site(&gKavexClassSlot<Cubemap>,
                                                                                                         "Internal_CreateImpl", 6);
        return site(this, width, mipCount, format, flags, nativeTexture);
    });
}

namespace
{
using VolumeSite = KavexInternalCallSite<bool(Texture*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>;
// Shared by Texture3D and Texture2DArray, whose create functions take the same parameters. The
// site decides which class's function runs, so the texture must be of the class the site was made
// for.
bool CreateVolume(const VolumeSite& site, Texture* texture, int32_t width, int32_t height, int32_t depth, int32_t mipCount,
                  int32_t format, int32_t flags)
{
    return site(texture, width, height, depth, mipCount, format, flags);
}
// Bound to the class slot of Texture3D. The array kind has its own site below, although the
// function name and the count are equal.
const VolumeSite& Texture3DSite()
{
    static const VolumeSite site(&gKavexClassSlot<Texture3D>, "Internal_CreateImpl", 7);
    return site;
}
const VolumeSite& Texture2DArraySite()
{
    static const VolumeSite site(&gKavexClassSlot<Texture2DArray>, "Internal_CreateImpl", 7);
    return site;
}
} // namespace

// Resolves the default format and then follows the same chain as the cubemap constructors, ending
// in ctorGraphicsMips.
void Texture3DApi::ctorDefault(int32_t width, int32_t height, int32_t depth, int32_t defaultFormat, int32_t flags)
{
    ctorGraphics(width, height, depth, SystemInfo::GetGraphicsFormat(defaultFormat), flags);
}
void Texture3DApi::ctorGraphics(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat, int32_t flags)
{
    ctorGraphicsMips(width, height, depth, graphicsFormat, flags, gGenerateAllMips);
}
// Validates for sampling and creates with the caller's flags. A refused creation raises the
// general message, not the array one.
void Texture3DApi::ctorGraphicsMips(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat, int32_t flags, int32_t mipCount)
{
    CreateWithGraphicsFormat(this, graphicsFormat, flags, kCreateFailed, [&](int32_t format, int32_t creationFlags) {
        return CreateVolume(Texture3DSite(), this, width, height, depth, mipCount, format, creationFlags);
    });
}
// A volume made from a TextureFormat is requested as not sRGB, and there is no linear parameter to
// change that.
void Texture3DApi::ctorMips(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, int32_t mipCount)
{
    CreateWithTextureFormat(this, textureFormat, mipCount, false, kCreateFailed, [&](int32_t format, int32_t flags) {
        return CreateVolume(Texture3DSite(), this, width, height, depth, mipCount, format, flags);
    });
}
void Texture3DApi::ctorChain(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, bool mipChain)
{
    // The yes or no becomes -1 or 1 here, so ctorMips alone decides on validation, conversion and
    // flags.
    ctorMips(width, height, depth, textureFormat, ChainMips(mipChain));
}

void Texture2DArrayApi::ctorDefault(int32_t width, int32_t height, int32_t depth, int32_t defaultFormat, int32_t flags)
{
    ctorGraphics(width, height, depth, SystemInfo::GetGraphicsFormat(defaultFormat), flags);
}
void Texture2DArrayApi::ctorGraphics(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat, int32_t flags)
{
    ctorGraphicsMips(width, height, depth, graphicsFormat, flags, gGenerateAllMips);
}
// Differs from the Texture3D form in its call site and its failure message.
void Texture2DArrayApi::ctorGraphicsMips(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat, int32_t flags,
                                         int32_t mipCount)
{
    CreateWithGraphicsFormat(this, graphicsFormat, flags, kCreateArrayFailed, [&](int32_t format, int32_t creationFlags) {
        return CreateVolume(Texture2DArraySite(), this, width, height, depth, mipCount, format, creationFlags);
    });
}
// The caller chooses the colour handling here. The helper expects isSRGB, so linear is negated:
// linear = true requests the format that is not sRGB.
void Texture2DArrayApi::ctorMips(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, int32_t mipCount, bool linear)
{
    CreateWithTextureFormat(this, textureFormat, mipCount, !linear, kCreateArrayFailed, [&](int32_t format, int32_t flags) {
        return CreateVolume(Texture2DArraySite(), this, width, height, depth, mipCount, format, flags);
    });
}
void Texture2DArrayApi::ctorChainLinear(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, bool mipChain, bool linear)
{
    ctorMips(width, height, depth, textureFormat, ChainMips(mipChain), linear);
}
void Texture2DArrayApi::ctorChain(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, bool mipChain)
{
    // Leaving out the linear argument means false, so the sRGB format is requested. Texture3D's
    // constructor with the same parameters requests the other one.
    ctorMips(width, height, depth, textureFormat, ChainMips(mipChain), false);
}

namespace
{
// A cubemap array has one width and a cubemap count where the volume kinds have width, height and
// depth. That leaves six parameters with the texture, so it can't use CreateVolume.
bool CreateCubeArray(CubemapArray* texture, int32_t width, int32_t count, int32_t mipCount, int32_t format, int32_t flags)
{
    static const KavexInternalCallSite<bool(CubemapArray*, int32_t, int32_t, int32_t, int32_t, int32_t)> site(
        &gKavexClassSlot<CubemapArray>, "Internal_CreateImpl", 6);
    return site(texture, width, count, mipCount, format, flags);
}
} // namespace

// Same chain as the other kinds: default format to GraphicsFormat, then the shared mip default,
// then creation.
void CubemapArrayApi::ctorDefault(int32_t width, int32_t cubemapCount, int32_t defaultFormat, int32_t flags)
{
    ctorGraphics(width, cubemapCount, SystemInfo::GetGraphicsFormat(defaultFormat), flags);
}
void CubemapArrayApi::ctorGraphics(int32_t width, int32_t cubemapCount, int32_t graphicsFormat, int32_t flags)
{
    ctorGraphicsMips(width, cubemapCount, graphicsFormat, flags, gGenerateAllMips);
}
// A format unsupported for sampling ends the constructor quietly after the log entry; a refused
// creation raises the cubemap array message.
void CubemapArrayApi::ctorGraphicsMips(int32_t width, int32_t cubemapCount, int32_t graphicsFormat, int32_t flags, int32_t mipCount)
{
    CreateWithGraphicsFormat(this, graphicsFormat, flags, kCreateCubeArrayFailed, [&](int32_t format, int32_t creationFlags) {
        return CreateCubeArray(this, width, cubemapCount, mipCount, format, creationFlags);
    });
}
// The end point of the three TextureFormat constructors of this kind. As for Texture2DArray,
// linear is negated into isSRGB.
void CubemapArrayApi::ctorMips(int32_t width, int32_t cubemapCount, int32_t textureFormat, int32_t mipCount, bool linear)
{
    CreateWithTextureFormat(this, textureFormat, mipCount, !linear, kCreateCubeArrayFailed, [&](int32_t format, int32_t flags) {
        return CreateCubeArray(this, width, cubemapCount, mipCount, format, flags);
    });
}
void CubemapArrayApi::ctorChainLinear(int32_t width, int32_t cubemapCount, int32_t textureFormat, bool mipChain, bool linear)
{
    ctorMips(width, cubemapCount, textureFormat, ChainMips(mipChain), linear);
}
void CubemapArrayApi::ctorChain(int32_t width, int32_t cubemapCount, int32_t textureFormat, bool mipChain)
{
    // Passes linear as false, which requests the sRGB format.
    ctorMips(width, cubemapCount, textureFormat, ChainMips(mipChain), false);
}

// ---- GraphicsFormatUtility ----

int32_t GraphicsFormatUtility::GetGraphicsFormat(int32_t textureFormat, bool isSRGB)
{
    // The engine has separate conversions for texture formats and render texture formats, told
    // apart by the suffix of the name. The integers of the two enumerations must not be mixed up,
    // as both overloads take a plain int32_t.
    static const KavexInternalCallSite<int32_t(int32_t, bool)> site(UtilitySlot(), "GetGraphicsFormat_Native_TextureFormat", 2);
    return site(textureFormat, isSRGB);
}

int32_t GraphicsFormatUtility::GetRenderTextureGraphicsFormat(int32_t renderTextureFormat, bool isSRGB)
{
    static const KavexInternalCallSite<int32_t(int32_t, bool)> site(UtilitySlot(), "GetGraphicsFormat_Native_RenderTextureFormat", 2);
    return site(renderTextureFormat, isSRGB);
}

// Turns the read-write setting into the isSRGB flag and then uses the render texture conversion.
int32_t GraphicsFormatUtility::GetGraphicsFormatForReadWrite(int32_t renderTextureFormat, int32_t readWrite)
{
    static const KavexInternalCallSite<int32_t()> colorSpace(&gKavexClassSlot<QualitySettings>, "get_activeColorSpace", 0);
    // A setting of 0 follows the project and gives sRGB when the active colour space is 1. A
    // setting of 2 gives sRGB regardless, and 1 or another value does not; in those cases the
    // colour space is not queried.
    const bool isSRGB = readWrite == 0 ? colorSpace() == 1 : readWrite == 2;
    return GetRenderTextureGraphicsFormat(renderTextureFormat, isSRGB);
}

bool GraphicsFormatUtility::IsSRGBFormat(int32_t graphicsFormat)
{
    static const KavexInternalCallSite<bool(int32_t)> site(UtilitySlot(), "IsSRGBFormat", 1);
    return site(graphicsFormat);
}

bool GraphicsFormatUtility::IsCompressedTextureFormat(int32_t textureFormat)
{
    static const KavexInternalCallSite<bool(int32_t)> site(UtilitySlot(), "IsCompressedTextureFormat", 1);
    return site(textureFormat);
}

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Texture", Texture, Object)
    using Api = TextureApi;
    kx.Flags(kKavexClassPublic);
    // Bound to the C++ variable, so a script's write to this field is what the constructors read
    // as their mip default.
    kx.StaticField("GenerateAllMips", &gGenerateAllMips);
    kx.InternalCall<int32_t()>("GetDataWidth");
    kx.InternalCall<int32_t()>("GetDataHeight");
    kx.InternalCall<bool()>("get_isReadable");
    kx.InternalCall<int32_t()>("get_wrapMode");
    kx.InternalCall<void(int32_t)>("set_wrapMode");
    kx.InternalCall<void(int32_t)>("set_filterMode");
    kx.InternalCall<void(int32_t)>("set_anisoLevel");
    kx.InternalCall<void(Vector2&)>("get_texelSize_Injected");
    kx.Method<&Api::get_width>("get_width");
    kx.Method<&Api::get_height>("get_height");
    // The setters are registered although they just raise, so script code that assigns a size gets
    // the exception and not a missing member.
    kx.Method<&Api::set_width>("set_width");
    kx.Method<&Api::set_height>("set_height");
    kx.Method<&Api::get_isReadable>("get_isReadable");
    kx.Method<&Api::get_wrapMode>("get_wrapMode");
    kx.Method<&Api::set_wrapMode>("set_wrapMode");
    kx.Method<&Api::set_filterMode>("set_filterMode");
    kx.Method<&Api::set_anisoLevel>("set_anisoLevel");
    kx.Method<&Api::get_texelSize>("get_texelSize");
    // Two overloads share this name, so the cast selects one by its signature. Without it the
    // member address would be ambiguous.
    kx.Method<static_cast<bool (Api::*)(int32_t)>(&Api::ValidateFormat)>("ValidateFormat");
    kx.Method<static_cast<bool (Api::*)(int32_t, int32_t)>(&Api::ValidateFormat)>("ValidateFormat");
    kx.StaticMethod<&Api::CreateNonReadableException>("CreateNonReadableException");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Texture2D", Texture2D, Texture)
    using Api = Texture2DApi;
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.InternalCall<int32_t()>("get_format");
    kx.StaticInternalCall<Texture2D*()>("get_whiteTexture");
    // Static, so the texture is listed as the first parameter. The non-static entries around it
    // leave the instance out.
    kx.StaticInternalCall<bool(Texture2D*, int32_t, int32_t, int32_t, int32_t, int32_t, void*)>("Internal_CreateImpl");
    kx.InternalCall<bool()>("get_isReadable");
    kx.InternalCall<void(bool, bool)>("ApplyImpl");
    kx.InternalCall<void(int32_t, float, float, Color&)>("GetPixelBilinearImpl_Injected");
    kx.InternalCall<void(Rect&, int32_t, int32_t, bool)>("ReadPixelsImpl_Injected");
    kx.InternalCall<void(int32_t, int32_t, int32_t, int32_t, KavexArrayOf<Color>*, int32_t, int32_t)>("SetPixelsImpl");
    kx.InternalCall<KavexArrayOf<uint8_t>*()>("GetRawTextureData");
    kx.InternalCall<KavexArrayOf<Color>*(int32_t, int32_t, int32_t, int32_t, int32_t)>("GetPixels");
    // The constructors have separate C++ names but one runtime name, and are told apart by their
    // parameters: two integers, three integers and a bool, or the full six.
    kx.Method<&Api::ctor>(".ctor");
    kx.Method<&Api::ctorMipChain>(".ctor");
    kx.Method<&Api::ctorFull>(".ctor");
    kx.Method<&Api::get_format>("get_format");
    kx.StaticMethod<&Api::get_whiteTexture>("get_whiteTexture");
    kx.Method<&Api::get_isReadable>("get_isReadable");
    kx.Method<static_cast<void (Api::*)(bool, bool)>(&Api::Apply)>("Apply");
    kx.Method<static_cast<void (Api::*)(bool)>(&Api::Apply)>("Apply");
    kx.Method<static_cast<void (Api::*)()>(&Api::Apply)>("Apply");
    // The six-parameter form is the one that reaches SetPixelsImpl; the overload registered next
    // calls it.
    kx.Method<static_cast<void (Api::*)(int32_t, int32_t, int32_t, int32_t, KavexArrayOf<Color>*, int32_t)>(&Api::SetPixels)>("SetPixels");
    kx.Method<static_cast<void (Api::*)(KavexArrayOf<Color>*)>(&Api::SetPixels)>("SetPixels");
    kx.Method<static_cast<KavexArrayOf<Color>* (Api::*)(int32_t)>(&Api::GetPixels)>("GetPixels");
    kx.Method<static_cast<KavexArrayOf<Color>* (Api::*)()>(&Api::GetPixels)>("GetPixels");
    kx.Method<&Api::GetPixelBilinear>("GetPixelBilinear");
    kx.Method<&Api::ReadPixels>("ReadPixels");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Cubemap", Cubemap, Texture)
    using Api = CubemapApi;
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.StaticInternalCall<bool(Cubemap*, int32_t, int32_t, int32_t, int32_t, void*)>("Internal_CreateImpl");
    // Registered as an internal call with no C++ wrapper for this class. The other kinds below do
    // the same, while Texture2D adds a method.
    kx.InternalCall<bool()>("get_isReadable");
    kx.Method<&Api::ctorDefault>(".ctor");
    kx.Method<&Api::ctorGraphics>(".ctor");
    kx.Method<&Api::ctorGraphicsMips>(".ctor");
    // This form and the next both take three arguments. They differ in the last type alone, an
    // integer mip count here and a bool there.
    kx.Method<&Api::ctorMips>(".ctor");
    kx.Method<&Api::ctorChain>(".ctor");
    kx.Method<&Api::ctorNative>(".ctor");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Texture3D", Texture3D, Texture)
    using Api = Texture3DApi;
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // The parameter list must keep the order in which CreateVolume passes its values: width,
    // height, depth, mip count, format, flags. Since they are all int32_t, a swap would compile
    // unnoticed.
    kx.StaticInternalCall<bool(Texture3D*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>("Internal_CreateImpl");
    kx.InternalCall<bool()>("get_isReadable");
    kx.Method<&Api::ctorDefault>(".ctor");
    kx.Method<&Api::ctorGraphics>(".ctor");
    kx.Method<&Api::ctorGraphicsMips>(".ctor");
    kx.Method<&Api::ctorMips>(".ctor");
    kx.Method<&Api::ctorChain>(".ctor");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Texture2DArray", Texture2DArray, Texture)
    using Api = Texture2DArrayApi;
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.StaticInternalCall<bool(Texture2DArray*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>("Internal_CreateImpl");
    kx.InternalCall<bool()>("get_isReadable");
    kx.Method<&Api::ctorDefault>(".ctor");
    kx.Method<&Api::ctorGraphics>(".ctor");
    kx.Method<&Api::ctorGraphicsMips>(".ctor");
    kx.Method<&Api::ctorMips>(".ctor");
    // Has one bool more than the form registered next, and that extra bool is the linear choice.
    kx.Method<&Api::ctorChainLinear>(".ctor");
    kx.Method<&Api::ctorChain>(".ctor");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "CubemapArray", CubemapArray, Texture)
    using Api = CubemapArrayApi;
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // One integer fewer than the volume kinds, matching the count of 6 in CreateCubeArray.
    kx.StaticInternalCall<bool(CubemapArray*, int32_t, int32_t, int32_t, int32_t, int32_t)>("Internal_CreateImpl");
    kx.InternalCall<bool()>("get_isReadable");
    kx.Method<&Api::ctorDefault>(".ctor");
    kx.Method<&Api::ctorGraphics>(".ctor");
    kx.Method<&Api::ctorGraphicsMips>(".ctor");
    kx.Method<&Api::ctorMips>(".ctor");
    kx.Method<&Api::ctorChainLinear>(".ctor");
    kx.Method<&Api::ctorChain>(".ctor");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Experimental.Rendering", "GraphicsFormatUtility", GraphicsFormatUtility, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    kx.StaticInternalCall<int32_t(int32_t, bool)>("GetGraphicsFormat_Native_TextureFormat");
    kx.StaticInternalCall<int32_t(int32_t, bool)>("GetGraphicsFormat_Native_RenderTextureFormat");
    kx.StaticInternalCall<bool(int32_t)>("IsSRGBFormat");
    kx.StaticInternalCall<bool(int32_t)>("IsCompressedTextureFormat");
    kx.StaticMethod<&GraphicsFormatUtility::GetGraphicsFormat>("GetGraphicsFormat");
    kx.StaticMethod<&GraphicsFormatUtility::GetRenderTextureGraphicsFormat>("GetGraphicsFormat");
    // Published as GetGraphicsFormat although the C++ name is longer. Its second parameter is the
    // integer read-write setting, where the two entries before it take a bool.
    kx.StaticMethod<&GraphicsFormatUtility::GetGraphicsFormatForReadWrite>("GetGraphicsFormat");
    kx.StaticMethod<&GraphicsFormatUtility::IsSRGBFormat>("IsSRGBFormat");
    kx.StaticMethod<&GraphicsFormatUtility::IsCompressedTextureFormat>("IsCompressedTextureFormat");
KX_END()
