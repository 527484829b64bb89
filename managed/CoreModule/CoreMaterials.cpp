// QuarnEngine.Shader, QuarnEngine.Material and QuarnEngine.ComputeShader:
// every name-taking member of Material turns the name into a property id
// with Shader.PropertyToID first.
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;

namespace
{
// The engine's own names for the main colour and texture.
KavexString* MainColorName()
{
    // A new string is requested on each call, and the name-taking overload that receives it then
    // looks up the id again. Code that sets the colour often can keep the id and use the int32_t
    // overloads, which skip both steps.
    return KavexStringNew("_Color");
}

KavexString* MainTextureName()
{
    return KavexStringNew("_MainTex");
}

// The shared end of both SetColor overloads and of SetVector, so all three reach the engine
// through one call site. The value is this function's own copy and goes by reference, so the
// reference is good only while the call runs.
void SetColorImpl(Material* self, int32_t id, Color value)
{
    // The site is a function-local static: it is built on the first call and reused afterwards.
    // Its signature names the Material explicitly, whereas the matching InternalCall registration
    // below leaves it out. The name string and the remaining parameter types have to agree in both
    // places.
    static const KavexInternalCallSite<void(Material*, int32_t, Color&)> site(&gKavexClassSlot<Material>, "SetColorImpl_Injected", 2);
    site(self, id, value);
}

// Both SetFloat overloads and SetInt end here. A float travels by value, so unlike the colour call
// this one needs no reference parameter.
void SetFloatImpl(Material* self, int32_t id, float value)
{
    static const KavexInternalCallSite<void(Material*, int32_t, float)> site(&gKavexClassSlot<Material>, "SetFloatImpl", 2);
    site(self, id, value);
}
} // namespace

Shader* Shader::Find(KavexString* name)
{
    static const KavexInternalCallSite<Shader*(KavexString*)> site(&gKavexClassSlot<Shader>, "Find", 1);
    return site(name);
}

// The step that the name-taking members of Material share. Callers that resolve a name once can
// pass the result to the overloads that take an int32_t.
int32_t Shader::PropertyToID(KavexString* name)
{
    static const KavexInternalCallSite<int32_t(KavexString*)> site(&gKavexClassSlot<Shader>, "PropertyToID", 1);
    return site(name);
}

// The three ctor functions run on a Material object that already exists and pass it to the engine
// as the first argument. That is why their engine calls are registered as static ones with an
// explicit Material parameter.
void Material::ctorWithShader(Shader* shader)
{
    static const KavexInternalCallSite<void(Material*, Shader*)> site(&gKavexClassSlot<Material>, "CreateWithShader", 2);
    site(this, shader);
}

void Material::ctorWithMaterial(Material* source)
{
    static const KavexInternalCallSite<void(Material*, Material*)> site(&gKavexClassSlot<Material>, "CreateWithMaterial", 2);
    site(this, source);
}

// The parameter is unnamed because nothing reads it, so any string, null included, leads to the
// same engine call. It keeps this constructor's signature distinct from the shader and material
// ones.
void Material::ctorWithContents(KavexString*)
{
    // The contents are not passed on: materials are no longer made from text.
    static const KavexInternalCallSite<void(Material*)> site(&gKavexClassSlot<Material>, "CreateWithString", 1);
    site(this);
}

Color Material::get_color()
{
    return GetColor(MainColorName());
}

void Material::set_color(Color value)
{
    SetColor(MainColorName(), value);
}

Object* Material::get_mainTexture()
{
    return GetTexture(MainTextureName());
}

Color Material::GetColor(KavexString* name)
{
    // PropertyToID returns an int32_t, which selects the id overload, so this does not call
    // itself.
    return GetColor(Shader::PropertyToID(name));
}

// The colour comes back through a reference parameter, not as the return value of the engine call.
Color Material::GetColor(int32_t id)
{
    static const KavexInternalCallSite<void(Material*, int32_t, Color&)> site(&gKavexClassSlot<Material>, "GetColorImpl_Injected", 2);
    // Zeroed before the call, so a component the engine does not write reads as 0 and not as stack
    // garbage.
    Color result{0.0f, 0.0f, 0.0f, 0.0f};
    site(this, id, result);
    return result;
}

void Material::SetColor(KavexString* name, Color value)
{
    SetColorImpl(this, Shader::PropertyToID(name), value);
}

void Material::SetColor(int32_t id, Color value)
{
    SetColorImpl(this, id, value);
}

void Material::SetVector(KavexString* name, Vector4 value)
{
    // Vectors have no engine call of their own here: x, y, z and w fill the four Color components
    // in that order. Nothing is clamped or converted on the way, so (1, 2, 3, 4) is passed on as
    // those same numbers.
    SetColorImpl(this, Shader::PropertyToID(name), Color{value.x, value.y, value.z, value.w});
}

void Material::SetFloat(KavexString* name, float value)
{
    SetFloatImpl(this, Shader::PropertyToID(name), value);
}

void Material::SetFloat(int32_t id, float value)
{
    SetFloatImpl(this, id, value);
}

void Material::SetInt(KavexString* name, int32_t value)
{
    // Integers are sent as floats, which are exact only up to 16777216 in magnitude; 16777217
    // arrives as 16777216.
    SetFloatImpl(this, Shader::PropertyToID(name), static_cast<float>(value));
}

// The value is typed as Object and goes on as it is: neither null nor the kind of object is
// checked here.
void Material::SetTexture(KavexString* name, Object* value)
{
    static const KavexInternalCallSite<void(Material*, int32_t, Object*)> site(&gKavexClassSlot<Material>, "SetTextureImpl", 2);
    site(this, Shader::PropertyToID(name), value);
}

Object* Material::GetTexture(KavexString* name)
{
    static const KavexInternalCallSite<Object*(Material*, int32_t)> site(&gKavexClassSlot<Material>, "GetTextureImpl", 1);
    return site(this, Shader::PropertyToID(name));
}

bool Material::HasProperty(KavexString* name)
{
    return HasProperty(Shader::PropertyToID(name));
}

bool Material::HasProperty(int32_t id)
{
    static const KavexInternalCallSite<bool(Material*, int32_t)> site(&gKavexClassSlot<Material>, "HasProperty", 1);
    return site(this, id);
}

// Keywords are not properties: the string itself goes to the engine, with no PropertyToID step.
// DisableKeyword works the same way.
void Material::EnableKeyword(KavexString* keyword)
{
    static const KavexInternalCallSite<void(Material*, KavexString*)> site(&gKavexClassSlot<Material>, "EnableKeyword", 1);
    site(this, keyword);
}

void Material::DisableKeyword(KavexString* keyword)
{
    static const KavexInternalCallSite<void(Material*, KavexString*)> site(&gKavexClassSlot<Material>, "DisableKeyword", 1);
    site(this, keyword);
}

// The pass index is not range-checked here, and the engine's bool is handed back unchanged for the
// caller to test.
bool Material::SetPass(int32_t pass)
{
    static const KavexInternalCallSite<bool(Material*, int32_t)> site(&gKavexClassSlot<Material>, "SetPass", 1);
    return site(this, pass);
}

// The kernel name is sent as a string, and the site uses the class slot of ComputeShader, not that
// of Material.
int32_t ComputeShader::FindKernel(KavexString* name)
{
    static const KavexInternalCallSite<int32_t(ComputeShader*, KavexString*)> site(&gKavexClassSlot<ComputeShader>, "FindKernel", 1);
    return site(this, name);
}

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Shader", Shader, Object)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Find and PropertyToID are each listed twice: the internal call gives the engine signature
    // that the call site names, and the static method binds the C++ body above.
    kx.StaticInternalCall<Shader*(KavexString*)>("Find");
    kx.StaticInternalCall<int32_t(KavexString*)>("PropertyToID");
    kx.StaticMethod<&Self::Find>("Find");
    kx.StaticMethod<&Self::PropertyToID>("PropertyToID");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Material", Material, Object)
    kx.Flags(kKavexClassPublic);
    kx.StaticInternalCall<void(Material*, Shader*)>("CreateWithShader");
    kx.StaticInternalCall<void(Material*, Material*)>("CreateWithMaterial");
    kx.StaticInternalCall<void(Material*)>("CreateWithString");
    kx.InternalCall<bool(int32_t)>("HasProperty");
    kx.InternalCall<void(KavexString*)>("EnableKeyword");
    kx.InternalCall<void(KavexString*)>("DisableKeyword");
    kx.InternalCall<bool(int32_t)>("SetPass");
    kx.InternalCall<void(int32_t, float)>("SetFloatImpl");
    // Color& here must match the reference in the SetColorImpl call site; the getter's entry below
    // follows the same rule.
    kx.InternalCall<void(int32_t, Color&)>("SetColorImpl_Injected");
    kx.InternalCall<void(int32_t, Object*)>("SetTextureImpl");
    kx.InternalCall<void(int32_t, Color&)>("GetColorImpl_Injected");
    kx.InternalCall<Object*(int32_t)>("GetTextureImpl");
    // The three constructors share the name .ctor and differ only in their parameter type.
    kx.Method<&Self::ctorWithShader>(".ctor", kKavexMethodPublic);
    kx.Method<&Self::ctorWithMaterial>(".ctor", kKavexMethodPublic);
    kx.Method<&Self::ctorWithContents>(".ctor", kKavexMethodPublic);
    kx.Method<&Self::get_color>("get_color");
    kx.Method<&Self::set_color>("set_color");
    kx.Method<&Self::get_mainTexture>("get_mainTexture");
    // The cast picks one overload, since the address of an overloaded member is ambiguous without
    // it. Each overload needs its own entry under the shared name.
    kx.Method<static_cast<Color (Material::*)(KavexString*)>(&Self::GetColor)>("GetColor");
    kx.Method<static_cast<Color (Material::*)(int32_t)>(&Self::GetColor)>("GetColor");
    kx.Method<static_cast<void (Material::*)(KavexString*, Color)>(&Self::SetColor)>("SetColor");
    kx.Method<static_cast<void (Material::*)(int32_t, Color)>(&Self::SetColor)>("SetColor");
    kx.Method<&Self::SetVector>("SetVector");
    kx.Method<static_cast<void (Material::*)(KavexString*, float)>(&Self::SetFloat)>("SetFloat");
    kx.Method<static_cast<void (Material::*)(int32_t, float)>(&Self::SetFloat)>("SetFloat");
    kx.Method<&Self::SetInt>("SetInt");
    kx.Method<&Self::SetTexture>("SetTexture");
    kx.Method<&Self::GetTexture>("GetTexture");
    kx.Method<static_cast<bool (Material::*)(KavexString*)>(&Self::HasProperty)>("HasProperty");
    kx.Method<static_cast<bool (Material::*)(int32_t)>(&Self::HasProperty)>("HasProperty");
    kx.Method<&Self::EnableKeyword>("EnableKeyword");
    kx.Method<&Self::DisableKeyword>("DisableKeyword");
    kx.Method<&Self::SetPass>("SetPass");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ComputeShader", ComputeShader, Object)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.InternalCall<int32_t(KavexString*)>("FindKernel");
    kx.Method<&Self::FindKernel>("FindKernel");
KX_END()
