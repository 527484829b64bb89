// Lightmapping's request delegate, the light records it writes and the
// graphics settings' light-intensity flag.
#include "managed/CoreModule/CoreGlobalIllumination.h"
#include <cmath>
#include <cstddef>
#include <cstring>
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Math/MathConstants.h"

using namespace QuarnEngine;
using namespace QuarnEngine::Experimental::GlobalIllumination;

// The engine reads the records at these places.
static_assert(sizeof(LinearColor) == 16);
// This size is also the stride of the output buffer, since DefaultRequestLights places record i at
// i * sizeof(LightDataGI): record 2 starts at byte 176.
static_assert(sizeof(LightDataGI) == 88);
static_assert(offsetof(LightDataGI, color) == 4);
static_assert(offsetof(LightDataGI, indirectColor) == 20);
static_assert(offsetof(LightDataGI, orientation) == 36);
static_assert(offsetof(LightDataGI, position) == 52);
static_assert(offsetof(LightDataGI, range) == 64);
static_assert(offsetof(LightDataGI, coneAngle) == 68);
static_assert(offsetof(LightDataGI, innerConeAngle) == 72);
static_assert(offsetof(LightDataGI, shape0) == 76);
static_assert(offsetof(LightDataGI, shape1) == 80);
static_assert(offsetof(LightDataGI, type) == 84);
// The one-byte falloff ends at byte 88, the record size, so there is no tail padding. Two bytes
// remain between type and falloff.
static_assert(offsetof(LightDataGI, falloff) == 87);

namespace QuarnEngine
{
namespace Rendering
{
struct GraphicsSettings : Object
{
    // The flag is asked for anew on each call, so a change takes effect with the next colour that
    // LinearColor::Convert handles.
    static bool get_lightsUseLinearIntensity()
    {
        static const KavexInternalCallSite<bool()> site(&gKavexClassSlot<GraphicsSettings>, "get_lightsUseLinearIntensity", 0);
        return site();
    }
};
} // namespace Rendering
} // namespace QuarnEngine

namespace
{
// Null until SetDelegate or ResetDelegate stores a delegate. RequestLights and GetDelegate read
// null as the default one.
RequestLightsDelegate* gRequestLightsDelegate = nullptr;
// Filled by DefaultDelegate on first need, then reused.
RequestLightsDelegate* gDefaultRequestLightsDelegate = nullptr;

// Light types as scripts number them.
enum ScriptLightType : int32_t
{
    kScriptLightSpot = 0,
    kScriptLightDirectional = 1,
    kScriptLightPoint = 2,
    kScriptLightRectangle = 3,
    // Also the upper bound of the known-type test in Extract. A type added after it needs that
    // test widened and its own case, or the default case would record it as a disc.
    kScriptLightDisc = 4,
};

// The numbering differs from ScriptLightType: spot is 0 there and 2 here, directional 1 and 0,
// point 2 and 1. Only rectangle and disc agree, so a script type must be mapped, not cast.
enum LightDataGIType : uint8_t
{
    kGIDirectional = 0,
    kGIPoint = 1,
    kGISpot = 2,
    kGIRectangle = 3,
    kGIDisc = 4,
};

constexpr uint8_t kFalloffInverseSquared = 3;
constexpr uint8_t kFalloffUndefined = 4;
// Written only for a light whose type Extract does not know; the other lights get mode 0.
constexpr uint8_t kModeUnknownLight = 3;
// The inner cone of a spot light is 46/64 of its half angle's tangent.
constexpr float kInnerConeTangentFactor = 46.0f / 64.0f;

// Creates the delegate over Lightmapping::DefaultRequestLights once. The target is null because
// that method is static.
RequestLightsDelegate* DefaultDelegate()
{
    if (!gDefaultRequestLightsDelegate)
    {
        KavexMethod* method = CoreFindDeclaredMethod(gKavexClassSlot<Lightmapping>, "DefaultRequestLights", 2);
        gDefaultRequestLightsDelegate = static_cast<RequestLightsDelegate*>(
            CorlibDelegateCreate(gKavexClassSlot<RequestLightsDelegate>, nullptr, method));
    }
    return gDefaultRequestLightsDelegate;
}

// Reads the id through the runtime's GetInstanceID. The integer comes back boxed, so it is unboxed
// before reading, and a null result counts as id 0.
int32_t InstanceIDOf(Object* object)
{
    static KavexMethod* const method = CoreFindDeclaredMethod(gKavexClassSlot<Object>, "GetInstanceID", 0);
    KavexObject* exception = nullptr;
    KavexObject* boxed = KavexRuntimeInvoke(method, object, nullptr, &exception);
    return boxed ? *static_cast<const int32_t*>(KavexObjectUnbox(boxed)) : 0;
}

// The call site uses Component's slot, not Light's, because that is where get_transform is looked
// up.
TransformApi* TransformOf(Light* light)
{
    static const KavexInternalCallSite<Transform*(Component*)> site(&gKavexClassSlot<Component>, "get_transform", 0);
    return Api(site(light));
}

// The colours, shadow flag and instance id every extracted light shares.
void FillCommon(Light* light, LightDataGI& record)
{
    record.instanceID = InstanceIDOf(light);
    const Color color = light->get_color();
    const float intensity = light->get_intensity();
    record.color = LinearColor::Convert(color, intensity);
    // Only the intensity is scaled for bounced light: intensity 2 with bounce 0.5 converts the
    // same colour at 1. Converting anew, instead of scaling record.color, matters when the
    // conversion is applied after the intensity.
    record.indirectColor = LinearColor::Convert(color, intensity * light->get_bounceIntensity());
    // Every non-zero shadow setting collapses to 1, so the record tells only whether the light
    // casts shadows, not which kind.
    record.shadow = light->get_shadows() != 0 ? 1 : 0;
    record.mode = 0;
}

// Expects a zeroed record: each case writes just the fields its light type uses and leaves the
// others at 0.
void Extract(Light* light, LightDataGI& record)
{
    const int32_t type = light->get_type();
    // Relies on the script types being contiguous from 0 to 4; -1 or 5 is unknown.
    const bool known = type >= kScriptLightSpot && type <= kScriptLightDisc;
    // A light of another type gets only its id and mode; the record was zeroed.
    if (!known)
    {
        record.instanceID = InstanceIDOf(light);
        // The type field stays 0 here, the same number as kGIDirectional, so only the mode tells
        // this record from a directional light's.
        record.mode = kModeUnknownLight;
        return;
    }
    FillCommon(light, record);
    TransformApi* transform = TransformOf(light);
    // An all-zero quaternion is not a rotation, so identity is set first. Point lights keep it;
    // the other cases overwrite it.
    record.orientation = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    switch (type)
    {
    case kScriptLightSpot:
    {
        const float spotAngle = light->get_spotAngle();
        record.position = transform->get_position();
        record.orientation = transform->get_rotation();
        record.range = light->get_range();
        // Both cone values are full angles in radians, derived from the same angle in degrees.
        record.coneAngle = SpotConeAngle(spotAngle);
        record.innerConeAngle = SpotInnerConeAngle(spotAngle);
        record.type = kGISpot;
        record.falloff = kFalloffInverseSquared;
        break;
    }
    case kScriptLightDirectional:
        // Rebuilt from the forward vector and world up, so the transform's roll about the light's
        // direction is dropped. Position and range stay 0.
        record.orientation = Quaternion::LookRotation(transform->get_forward(), Vector3(0.0f, 1.0f, 0.0f));
        record.type = kGIDirectional;
        record.falloff = kFalloffUndefined;
        break;
    case kScriptLightPoint:
        record.position = transform->get_position();
        record.range = light->get_range();
        record.type = kGIPoint;
        record.falloff = kFalloffInverseSquared;
        break;
    // Only rectangle and disc get here, because unknown types returned earlier; that is why a
    // two-way choice of type is enough.
    default:
        record.position = transform->get_position();
        record.orientation = transform->get_rotation();
        record.range = light->get_range();
        record.type = type == kScriptLightRectangle ? kGIRectangle : kGIDisc;
        record.falloff = kFalloffInverseSquared;
        break;
    }
}

struct RequestLightsDelegateMembers : RequestLightsDelegate
{
    void Invoke(KavexArrayOf<Light*>* lights, LightDataGIBuffer output)
    {
        // A reference argument is passed as the pointer itself, a struct as its address. The
        // output struct lives in this frame, so its address is valid only during the call.
        void* arguments[] = {lights, &output};
        CorlibDelegateInvoke(this, arguments);
    }
};
} // namespace

// Splits a colour into channels scaled so that the largest is 1, and an intensity holding the
// scale. The flag decides whether intensity multiplies after the gamma conversion or before it; as
// the conversion is not linear, the two orders give different results for the same light.
LinearColor LinearColor::Convert(Color color, float intensity)
{
    float r, g, b;
    if (Rendering::GraphicsSettings::get_lightsUseLinearIntensity())
    {
        r = Mathf::GammaToLinearSpace(color.r) * intensity;
        g = Mathf::GammaToLinearSpace(color.g) * intensity;
        b = Mathf::GammaToLinearSpace(color.b) * intensity;
    }
    else
    {
        r = Mathf::GammaToLinearSpace(color.r * intensity);
        g = Mathf::GammaToLinearSpace(color.g * intensity);
        b = Mathf::GammaToLinearSpace(color.b * intensity);
    }
    const float largest = std::fmax(r, std::fmax(g, b));
    // Written as a negated comparison so that NaN takes this branch too, along with zero and
    // negative values. It also keeps the division below from dividing by zero.
    if (!(largest > 0.0f))
        return Black();
    // Linear channels 2, 1 and 0.5 become 1, 0.5 and 0.25 with intensity 2.
    return LinearColor{r / largest, g / largest, b / largest, largest};
}

// Converts the whole cone angle, not its half: 60 degrees gives about 1.047.
float QuarnEngine::Experimental::GlobalIllumination::SpotConeAngle(float spotAngleDegrees)
{
    return spotAngleDegrees * kDegreesToRadians;
}

float QuarnEngine::Experimental::GlobalIllumination::SpotInnerConeAngle(float spotAngleDegrees)
{
    // The factor applies to the tangent of the half angle, and the result is doubled back to a
    // full angle. For 60 degrees: tan 30° is 0.577, times 0.71875 is 0.415, whose arctangent is
    // 0.393, so the inner cone is about 0.787 radians, or 45 degrees.
    return 2.0f * std::atan(std::tan(spotAngleDegrees * kDegreesToRadians * 0.5f) * kInnerConeTangentFactor);
}

// Wraps the raw memory and its record count for the current delegate. The memory stays the
// caller's and must hold count records of LightDataGI.
void Lightmapping::RequestLights(KavexArrayOf<Light*>* lights, void* outputLights, int32_t count)
{
    RequestLightsDelegate* current = gRequestLightsDelegate ? gRequestLightsDelegate : DefaultDelegate();
    LightDataGIBuffer output{outputLights, count};
    static_cast<RequestLightsDelegateMembers*>(current)->Invoke(lights, output);
}

void Lightmapping::SetDelegate(RequestLightsDelegate* del)
{
    // Null selects the default delegate, so passing null has the same effect as ResetDelegate.
    gRequestLightsDelegate = del ? del : DefaultDelegate();
}

RequestLightsDelegate* Lightmapping::GetDelegate()
{
    // Falls back to the default without storing it as the current delegate.
    return gRequestLightsDelegate ? gRequestLightsDelegate : DefaultDelegate();
}

void Lightmapping::ResetDelegate()
{
    gRequestLightsDelegate = DefaultDelegate();
}

// Fills one record per light, in array order, up to the shorter of the array and the buffer: three
// lights and room for two give two records. Records past that count are left untouched. A null
// light within the count raises an exception after the records before it have been written.
void Lightmapping::DefaultRequestLights(KavexArrayOf<Light*>* lights, LightDataGIBuffer output)
{
    if (!lights)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    const int32_t count = static_cast<int32_t>(lights->Length()) < output.m_Length ? static_cast<int32_t>(lights->Length())
                                                                                     : output.m_Length;
    for (int32_t i = 0; i < count; ++i)
    {
        Light* light = (*lights)[i];
        if (!light)
            CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
        // Each light starts from a zeroed record, so nothing of the previous light is left in it.
        LightDataGI record;
        memset(&record, 0, sizeof(record));
        Extract(light, record);
        // The index is widened before multiplying, so the byte offset is computed in size_t rather
        // than 32-bit arithmetic.
        memcpy(static_cast<char*>(output.m_Buffer) + static_cast<size_t>(i) * sizeof(LightDataGI), &record, sizeof(record));
    }
}

KX_CLASS(kCoreModuleImage, "QuarnEngine.Rendering", "GraphicsSettings", Rendering::GraphicsSettings, Object)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // The internal call and the method below share one name: the first is the engine entry that
    // the call site looks up, the second the C++ wrapper around it.
    kx.StaticInternalCall<bool()>("get_lightsUseLinearIntensity");
    kx.StaticMethod<&Self::get_lightsUseLinearIntensity>("get_lightsUseLinearIntensity");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Experimental.GlobalIllumination", "LinearColor", LinearColor, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // The registered names differ from the C++ members, so a lookup by name must use the m_ form.
    kx.Field("m_red", &Self::red, kKavexFieldPrivate);
    kx.Field("m_green", &Self::green, kKavexFieldPrivate);
    kx.Field("m_blue", &Self::blue, kKavexFieldPrivate);
    kx.Field("m_intensity", &Self::intensity, kKavexFieldPrivate);
    kx.StaticMethod<&Self::Convert>("Convert");
    kx.StaticMethod<&Self::Black>("Black");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Experimental.GlobalIllumination", "LightDataGI", LightDataGI, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("instanceID", &Self::instanceID);
    kx.Field("color", &Self::color);
    kx.Field("indirectColor", &Self::indirectColor);
    kx.Field("orientation", &Self::orientation);
    kx.Field("position", &Self::position);
    kx.Field("range", &Self::range);
    kx.Field("coneAngle", &Self::coneAngle);
    kx.Field("innerConeAngle", &Self::innerConeAngle);
    kx.Field("shape0", &Self::shape0);
    kx.Field("shape1", &Self::shape1);
    kx.Field("type", &Self::type);
    kx.Field("mode", &Self::mode);
    kx.Field("shadow", &Self::shadow);
    kx.Field("falloff", &Self::falloff);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Experimental.GlobalIllumination", "LightDataGIBuffer", LightDataGIBuffer, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_Buffer", &Self::m_Buffer, kKavexFieldPrivate);
    kx.Field("m_Length", &Self::m_Length, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Experimental.GlobalIllumination", "RequestLightsDelegate", RequestLightsDelegate,
         System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<Lightmapping>();
    kx.Method<&RequestLightsDelegateMembers::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Experimental.GlobalIllumination", "Lightmapping", Lightmapping, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    // Both fields are registered over the file's own variables, so the runtime and the C++ code
    // share the same storage.
    kx.StaticField("s_RequestLightsDelegate", &gRequestLightsDelegate, kKavexFieldPrivate);
    kx.StaticField("s_DefaultDelegate", &gDefaultRequestLightsDelegate, kKavexFieldPrivate);
    kx.StaticMethod<&Self::RequestLights>("RequestLights");
    kx.StaticMethod<&Self::SetDelegate>("SetDelegate");
    kx.StaticMethod<&Self::GetDelegate>("GetDelegate");
    kx.StaticMethod<&Self::ResetDelegate>("ResetDelegate");
    // DefaultDelegate finds this method by its name and parameter count of two, so a change to
    // either must be made there as well.
    kx.StaticMethod<&Self::DefaultRequestLights>("DefaultRequestLights");
KX_END()
