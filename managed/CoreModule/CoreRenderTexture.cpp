// QuarnEngine.RenderTexture (constructors, format choice and descriptor
// checks) and the QuarnEngine.RenderTextureDescriptor value type.
#include "managed/CoreModule/CoreRenderTexture.h"
#include "managed/CoreModule/CoreSystemInfo.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Utilities/Format.h"

using namespace QuarnEngine;

namespace
{
// Builds render textures on top of the runtime's internal calls and checks descriptors before they
// are applied. Apart from the empty one, the constructors lead to three routes: a whole
// descriptor, a size with a graphics format, or the same with a mip count. The others work out a
// format or read a descriptor and forward it. On each route the native object is created before
// any property is set on it. The accessors reach the engine through call sites that are bound by
// name to the internal calls registered at the end.
constexpr int32_t kFormatUsageRender = 4;
constexpr int32_t kDefaultRenderTextureFormat = 7;
// 130 does not contain the bit 4, so adding the sRGB flag gives 134 and the two cases stay
// distinct.
constexpr int32_t kDescriptorDefaultFlags = 130;
constexpr int32_t kDescriptorSRGBFlag = 4;
// Descriptors store an index into this table, not the bit count itself.
const int32_t kDepthBufferBits[3] = {0, 16, 24};

KavexClass* const* Slot()
{
    return &gKavexClassSlot<RenderTexture>;
}

int32_t DepthIndexForBits(int32_t bits)
{
    // Requests round up to the next table entry and stop at the last one: 1 to 16 give index 1, 20
    // gives index 2, and 32 also gives index 2, which reads back as 24. Zero and negative counts
    // mean no depth buffer.
    return bits <= 0 ? 0 : (bits <= 16 ? 1 : 2);
}

void InternalCreate(RenderTexture* texture)
{
    // The site is a function-local static, so it is built once, on the first call. Internal_Create
    // is registered as static, so the texture itself is its one parameter.
    static const KavexInternalCallSite<void(RenderTexture*)> site(Slot(), "Internal_Create", 1);
    site(texture);
}

void SetSRGBReadWrite(RenderTexture* texture, bool sRGB)
{
    // This is an instance call: the count of 1 covers only the flag, although the signature lists
    // the texture first. The other instance sites below count the same way.
    static const KavexInternalCallSite<void(RenderTexture*, bool)> site(Slot(), "SetSRGBReadWrite", 1);
    site(texture, sRGB);
}

[[noreturn]] void RaiseArgument(const char* exceptionName, const char* message, const char* parameter)
{
    KavexObject* exception = KavexExceptionFromNameMessage(KavexGetCorlib(), "System", exceptionName, message);
    // The cast holds only for ArgumentException and classes derived from it, so exceptionName must
    // name one of those. ArgumentNullException qualifies.
    static_cast<System::ArgumentException*>(exception)->m_ParamName = KavexStringNew(parameter);
    KavexRaiseException(exception);
}

// Callers rely on this not returning and carry on after their check without a return of their own.
[[noreturn]] void RaiseDescriptor(const char* message, const char* parameter)
{
    RaiseArgument("ArgumentException", message, parameter);
}
} // namespace

// ---- RenderTextureDescriptor ----

RenderTextureDescriptor RenderTextureDescriptor::Make(int32_t width, int32_t height, int32_t graphicsFormat, int32_t depthBufferBits,
                                                      int32_t mipCount)
{
    // The braces zero every field, so those not assigned below, such as vrUsage and memoryless,
    // start at 0.
    RenderTextureDescriptor desc{};
    desc.width = width;
    desc.height = height;
    desc.msaaSamples = 1;
    desc.volumeDepth = 1;
    desc.mipCount = mipCount;
    desc.graphicsFormat = graphicsFormat;
    // The bit count is rounded here, so a descriptor made with 32 reports 24.
    desc.depthBufferBitsIndex = DepthIndexForBits(depthBufferBits);
    desc.dimension = 2;
    desc.shadowSamplingMode = 2;
    // The sRGB bit follows from the format, so callers don't pass it separately.
    desc.flags = kDescriptorDefaultFlags | (GraphicsFormatUtility::IsSRGBFormat(graphicsFormat) ? kDescriptorSRGBFlag : 0);
    return desc;
}

int32_t RenderTextureDescriptor::get_depthBufferBits() const
{
    // The index is a field that can be written directly, without the setter's rounding, so it is
    // checked before the table is read.
    if (depthBufferBitsIndex < 0 || depthBufferBitsIndex >= 3)
        CorlibRaise("IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return kDepthBufferBits[depthBufferBitsIndex];
}

void RenderTextureDescriptor::set_depthBufferBits(int32_t bits)
{
    // Reading back may give another number than was set: 10 becomes index 1, which reads as 16.
    depthBufferBitsIndex = DepthIndexForBits(bits);
}

namespace
{
struct DescriptorMembers : RenderTextureDescriptor
{
    // The whole value is replaced, so fields without a parameter also get the values Make gives
    // them.
    void ctor(int32_t width, int32_t height, int32_t graphicsFormat, int32_t depthBufferBits, int32_t mipCount)
    {
        *static_cast<RenderTextureDescriptor*>(this) = Make(width, height, graphicsFormat, depthBufferBits, mipCount);
    }
};
} // namespace

// ---- RenderTexture ----

void RenderTextureApi::ctor() {}

void RenderTextureApi::ctorDescriptor(RenderTextureDescriptor desc)
{
    // Checking first means a bad descriptor raises before a native object is created.
    // SetRenderTextureDescriptor checks again because it can also be called on its own.
    ValidateRenderTextureDesc(desc);
    InternalCreate(this);
    SetRenderTextureDescriptor(desc);
}

void RenderTextureApi::ctorCopy(RenderTexture* textureToCopy)
{
    if (!textureToCopy)
        RaiseArgument("ArgumentNullException", "Value cannot be null.", "textureToCopy");
    // Only the descriptor is taken from the source texture; nothing here copies its contents.
    ctorDescriptor(Api(textureToCopy)->get_descriptor());
}

void RenderTextureApi::ctorGraphicsFormat(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat)
{
    // If the format is refused, no native object was created and the sRGB call must be skipped.
    if (CreateSized(width, height, depth, graphicsFormat))
        SetSRGBReadWrite(this, GraphicsFormatUtility::IsSRGBFormat(graphicsFormat));
}

void RenderTextureApi::ctorGraphicsFormatMips(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat, int32_t mipCount)
{
    if (!CreateSized(width, height, depth, graphicsFormat))
        return;
    // The descriptor brings in the mip count, which CreateSized has no parameter for, and sets the
    // size, format and depth again. It is validated on the way, so a width of 0 raises an
    // ArgumentException here.
    SetRenderTextureDescriptor(RenderTextureDescriptor::Make(width, height, graphicsFormat, depth, mipCount));
    SetSRGBReadWrite(this, GraphicsFormatUtility::IsSRGBFormat(graphicsFormat));
}

bool RenderTextureApi::CreateSized(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat)
{
    // A refused format ends construction without raising from this function: it returns false, and
    // the callers make no further native calls.
    if (!Api(static_cast<Texture*>(this))->ValidateFormat(graphicsFormat, kFormatUsageRender))
        return false;
    // The setters below work on the native object, so it has to exist first.
    InternalCreate(this);
    set_width(width);
    set_height(height);
    set_depth(depth);
    set_graphicsFormat(graphicsFormat);
    return true;
}

void RenderTextureApi::ctorDefaultFormat(int32_t width, int32_t height, int32_t depth, int32_t defaultFormat)
{
    ctorGraphicsFormat(width, height, depth, SystemInfo::GetGraphicsFormat(defaultFormat));
}

void RenderTextureApi::ctorFormat(int32_t width, int32_t height, int32_t depth, int32_t renderTextureFormat, int32_t readWrite)
{
    // The requested format may be swapped for a compatible one with a warning, so the texture can
    // end up with a different format than was asked for.
    ctorGraphicsFormat(width, height, depth, GetCompatibleFormat(renderTextureFormat, readWrite));
}

void RenderTextureApi::ctorFormatDefault(int32_t width, int32_t height, int32_t depth, int32_t renderTextureFormat)
{
    // 0 is passed as readWrite, the same value that ctorSize and ctorFormatMips use.
    ctorFormat(width, height, depth, renderTextureFormat, 0);
}

void RenderTextureApi::ctorSize(int32_t width, int32_t height, int32_t depth)
{
    ctorFormat(width, height, depth, kDefaultRenderTextureFormat, 0);
}

void RenderTextureApi::ctorFormatMips(int32_t width, int32_t height, int32_t depth, int32_t renderTextureFormat, int32_t mipCount)
{
    // The format is settled before the mip route starts, so the descriptor built there already
    // carries the compatible one.
    ctorGraphicsFormatMips(width, height, depth, GetCompatibleFormat(renderTextureFormat, 0), mipCount);
}

int32_t RenderTextureApi::get_width()
{
    static const KavexInternalCallSite<int32_t(RenderTexture*)> site(Slot(), "get_width", 0);
    return site(this);
}

int32_t RenderTextureApi::get_height()
{
    static const KavexInternalCallSite<int32_t(RenderTexture*)> site(Slot(), "get_height", 0);
    return site(this);
}

void RenderTextureApi::set_width(int32_t width)
{
    static const KavexInternalCallSite<void(RenderTexture*, int32_t)> site(Slot(), "set_width", 1);
    site(this, width);
}

void RenderTextureApi::set_height(int32_t height)
{
    static const KavexInternalCallSite<void(RenderTexture*, int32_t)> site(Slot(), "set_height", 1);
    site(this, height);
}

void RenderTextureApi::set_useMipMap(bool mipMap)
{
    static const KavexInternalCallSite<void(RenderTexture*, bool)> site(Slot(), "set_useMipMap", 1);
    site(this, mipMap);
}

void RenderTextureApi::set_depth(int32_t bits)
{
    static const KavexInternalCallSite<void(RenderTexture*, int32_t)> site(Slot(), "set_depth", 1);
    site(this, bits);
}

void RenderTextureApi::set_graphicsFormat(int32_t format)
{
    static const KavexInternalCallSite<void(RenderTexture*, int32_t)> site(Slot(), "set_graphicsFormat", 1);
    site(this, format);
}

void RenderTextureApi::set_active(RenderTexture* texture)
{
    // SetActive is static, so the texture counts as its parameter, and a null texture is passed on
    // unchanged. Its bool result is dropped.
    static const KavexInternalCallSite<bool(RenderTexture*)> site(Slot(), "SetActive", 1);
    site(texture);
}

bool RenderTextureApi::Create()
{
    static const KavexInternalCallSite<bool(RenderTexture*)> site(Slot(), "Create", 0);
    return site(this);
}

RenderTextureDescriptor RenderTextureApi::get_descriptor()
{
    static const KavexInternalCallSite<void(RenderTexture*, RenderTextureDescriptor&)> site(Slot(), "GetDescriptor_Injected", 1);
    // The call fills the descriptor through a reference, and zeroing it first gives it defined
    // contents beforehand.
    RenderTextureDescriptor desc{};
    site(this, desc);
    return desc;
}

int32_t RenderTextureApi::GetCompatibleFormat(int32_t renderTextureFormat, int32_t readWrite)
{
    const int32_t requested = GraphicsFormatUtility::GetGraphicsFormatForReadWrite(renderTextureFormat, readWrite);
    const int32_t compatible = SystemInfo::GetCompatibleFormat(requested, kFormatUsageRender);
    // A substitution is only logged, and the caller gets the compatible format. The formatted text
    // is a temporary that lives until the end of this statement, long enough for the string to be
    // made from it.
    if (requested != compatible)
        DebugLogWarning(KavexStringNew(Format("'%d' is not supported. RenderTexture::GetCompatibleFormat returned '%d'", requested,
                                              compatible)
                                           .c_str()),
                        nullptr);
    return compatible;
}

void RenderTextureApi::ValidateRenderTextureDesc(RenderTextureDescriptor desc)
{
    // The checks run in order and the first failure raises, so a descriptor with several bad
    // fields reports only one of them.
    if (!SystemInfo::IsFormatSupported(desc.graphicsFormat, kFormatUsageRender))
        RaiseDescriptor(Format("RenderTextureDesc graphicsFormat must be a supported GraphicsFormat. %d is not supported.",
                               desc.graphicsFormat)
                            .c_str(),
                        "desc.graphicsFormat");
    if (desc.width <= 0)
        RaiseDescriptor("RenderTextureDesc width must be greater than zero.", "desc.width");
    if (desc.height <= 0)
        RaiseDescriptor("RenderTextureDesc height must be greater than zero.", "desc.height");
    if (desc.volumeDepth <= 0)
        RaiseDescriptor("RenderTextureDesc volumeDepth must be greater than zero.", "desc.volumeDepth");
    // The sample count must match exactly: 0 and 3 are refused, while the 1 that Make sets passes.
    if (desc.msaaSamples != 1 && desc.msaaSamples != 2 && desc.msaaSamples != 4 && desc.msaaSamples != 8)
        RaiseDescriptor("RenderTextureDesc msaaSamples must be 1, 2, 4, or 8.", "desc.msaaSamples");
    // An index outside 0 to 2 raises IndexOutOfRangeException inside the getter, not an
    // ArgumentException from here.
    const int32_t bits = desc.get_depthBufferBits();
    if (bits != 0 && bits != 16 && bits != 24)
        RaiseDescriptor("RenderTextureDesc depthBufferBits must be 0, 16, or 24.", "desc.depthBufferBits");
}

void RenderTextureApi::SetRenderTextureDescriptor(RenderTextureDescriptor desc)
{
    static const KavexInternalCallSite<void(RenderTexture*, RenderTextureDescriptor&)> site(Slot(), "SetRenderTextureDescriptor_Injected", 1);
    ValidateRenderTextureDesc(desc);
    // The descriptor was passed by value, so the reference given to the call points to this
    // function's copy and the caller's stays untouched.
    site(this, desc);
}

KX_CLASS(kCoreModuleImage, "QuarnEngine", "RenderTextureDescriptor", RenderTextureDescriptor, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    KX_FIELD(width)
    KX_FIELD(height)
    KX_FIELD(msaaSamples)
    KX_FIELD(volumeDepth)
    KX_FIELD(mipCount)
    KX_FIELD(graphicsFormat)
    KX_FIELD(depthBufferBitsIndex)
    KX_FIELD(dimension)
    KX_FIELD(shadowSamplingMode)
    KX_FIELD(vrUsage)
    KX_FIELD(flags)
    KX_FIELD(memoryless)
    kx.Method<&DescriptorMembers::ctor>(".ctor");
    KX_METHOD(get_depthBufferBits)
    KX_METHOD(set_depthBufferBits)
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "RenderTexture", RenderTexture, Texture)
    using Api = RenderTextureApi;
    kx.Flags(kKavexClassPublic);
    // The names and parameter lists from here to GetDescriptor_Injected must agree with the call
    // sites above, which look them up by string and count.
    kx.InternalCall<int32_t()>("get_width");
    kx.InternalCall<int32_t()>("get_height");
    kx.InternalCall<void(int32_t)>("set_width");
    kx.InternalCall<void(int32_t)>("set_height");
    kx.InternalCall<void(int32_t)>("set_graphicsFormat");
    kx.InternalCall<void(bool)>("set_useMipMap");
    kx.InternalCall<void(int32_t)>("set_depth");
    kx.InternalCall<void(bool)>("SetSRGBReadWrite");
    // A static entry lists the texture as a parameter, while the instance entries leave it out.
    kx.StaticInternalCall<bool(RenderTexture*)>("SetActive");
    kx.InternalCall<bool()>("Create");
    kx.StaticInternalCall<void(RenderTexture*)>("Internal_Create");
    kx.InternalCall<void(RenderTextureDescriptor&)>("SetRenderTextureDescriptor_Injected");
    kx.InternalCall<void(RenderTextureDescriptor&)>("GetDescriptor_Injected");
    // .NET constructors all carry the name .ctor, so the overloads share it here and only the C++
    // names differ.
    kx.Method<&Api::ctor>(".ctor");
    kx.Method<&Api::ctorDescriptor>(".ctor");
    kx.Method<&Api::ctorCopy>(".ctor");
    kx.Method<&Api::ctorSize>(".ctor");
    kx.Method<&Api::ctorGraphicsFormat>(".ctor");
    kx.Method<&Api::ctorGraphicsFormatMips>(".ctor");
    kx.Method<&Api::ctorDefaultFormat>(".ctor");
    kx.Method<&Api::ctorFormatDefault>(".ctor");
    kx.Method<&Api::ctorFormat>(".ctor");
    kx.Method<&Api::ctorFormatMips>(".ctor");
    kx.Method<&Api::get_width>("get_width");
    kx.Method<&Api::get_height>("get_height");
    kx.Method<&Api::set_width>("set_width");
    kx.Method<&Api::set_height>("set_height");
    kx.Method<&Api::set_useMipMap>("set_useMipMap");
    kx.StaticMethod<&Api::set_active>("set_active");
    kx.Method<&Api::Create>("Create");
    kx.Method<&Api::get_descriptor>("get_descriptor");
    kx.Method<&Api::set_ignoredFlag>("set_ignoredFlag");
    kx.StaticMethod<&Api::GetCompatibleFormat>("GetCompatibleFormat");
    kx.StaticMethod<&Api::ValidateRenderTextureDesc>("ValidateRenderTextureDesc");
    // Managed callers come in through this method, and so pass the validation before the injected
    // call.
    kx.Method<&Api::SetRenderTextureDescriptor>("SetRenderTextureDescriptor");
KX_END()
