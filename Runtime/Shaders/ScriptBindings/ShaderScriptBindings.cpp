/*
 * Bridges managed calls to the native shader, material and compute shader objects. Each call turns
 * its managed object into a native one and its strings into UTF-8, then forwards to the native
 * method with property ids wrapped from plain integers. The create calls make a native material
 * and connect it to the managed object passed in. Problems surface in two ways: a null creation
 * source or an unknown kernel raises a managed exception, while a bad pass index is logged and
 * reported as false.
 */
#include "Runtime/Shaders/ScriptBindings/ShaderScriptBindings.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kBindingsFile[] = "ShaderScriptBindings";

// Callers use the reference without a test of their own, so a missing native object has to be
// dealt with inside GetReference.
Material& SelfMaterial(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Material>(self).GetReference();
}

core::string ToUTF8(ScriptingStringPtr string)
{
    // The converted argument lives only within this function, so the text is copied into a string
    // the caller owns.
    ManagedStringArgument text(string);
    return core::string(text.ToCoreString(), kMemString);
}

void BindMaterial(ScriptingObjectPtr self, Material* material)
{
    // With no material the managed object is left unconnected.
    if (material)
        Scripting::ConnectScriptingWrapperToObject(self, material);
}

bool IsSoftVegetationOn()
{
    // Without quality settings soft vegetation counts as on, so SetPass does not refuse those
    // passes.
    const QualitySettings* quality = GetQualitySettings();
    return !quality || quality->GetCurrent().softVegetation;
}

// Copies the channels in r, g, b, a order with no colour space conversion; GetColorImpl_Injected
// undoes it in the same order.
Vector4f ToVector(const ColorRGBAf& color)
{
    return Vector4f(color.r, color.g, color.b, color.a);
}
} // namespace

ScriptingObjectPtr ShaderScriptBindings::Find(ScriptingStringPtr name)
{
    const core::string text = ToUTF8(name);
    const ScriptMapper* mapper = GetScriptMapper();
    // Without a script mapper the lookup gives null, just as if no shader had been found.
    return Scripting::ScriptingWrapperFor(mapper ? mapper->FindShader(text.c_str()) : nullptr);
}

int32_t ShaderScriptBindings::PropertyToID(ScriptingStringPtr name)
{
    // A null name gives -1 without a lookup. Other ids hold only for the running process, so they
    // should not be stored.
    if (!name)
        return -1;
    return PropertyIDFromName(ToUTF8(name).c_str()).index;
}

void ShaderScriptBindings::CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    Shader* native = ScriptingObjectOfType<Shader>(shader).GetPtr();
    if (!native)
        Scripting::RaiseArgumentNullException("shader");
    BindMaterial(self, Material::CreateMaterial(native, 0));
}

void ShaderScriptBindings::CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    const Material* native = ScriptingObjectOfType<Material>(source).GetPtr();
    // Relies on the raise not returning, because the source is dereferenced right after it.
    if (!native)
        Scripting::RaiseArgumentNullException("source");
    BindMaterial(self, Material::CreateMaterial(*native, 0));
}

void ShaderScriptBindings::CreateWithString(ScriptingObjectPtr self)
{
    SubmitLogEntry(MakeLogEntry("Trying to create a material from string - this is no longer supported.", kLogModeError,
                                kBindingsFile, __LINE__));
    // After the error is logged, self is still given a material, one that uses the error shader.
    BindMaterial(self, Material::CreateMaterial(LoadErrorShader(), 0));
}

bool ShaderScriptBindings::HasProperty(ScriptingObjectPtr self, int32_t id)
{
    return SelfMaterial(self).HasProperty(ShaderPropertyID{id});
}

void ShaderScriptBindings::EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Material& material = SelfMaterial(self);
    // The temporary string lives until the end of this statement, so the pointer is valid for the
    // duration of the call but must not be kept beyond it.
    material.EnableKeyword(ToUTF8(keyword).c_str());
}

void ShaderScriptBindings::DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Material& material = SelfMaterial(self);
    material.DisableKeyword(ToUTF8(keyword).c_str());
}

bool ShaderScriptBindings::SetPass(ScriptingObjectPtr self, int32_t pass)
{
    Material& material = SelfMaterial(self);
    const int32_t count = material.GetPassCount();
    // With 2 passes only 0 and 1 are accepted; with none, every index is refused. The log entry
    // carries the material's instance id so the message can be tied to that object.
    if (pass < 0 || pass >= count)
    {
        const core::string message = Format("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.",
                                            pass, material.GetName(), count);
        LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kBindingsFile, __LINE__);
        entry.instanceID = material.GetInstanceID();
        SubmitLogEntry(entry);
        return false;
    }
    // A soft vegetation pass is refused without a message while the setting is off. This happens
    // before anything is applied, so the last set pass stays as it was.
    if (material.IsPassSoftVegetation(pass) && !IsSoftVegetationOn())
        return false;
    const Shader* shader = material.GetShader();
    const int32_t channels = material.SetPassInShader(pass, 0);
    // The outcome is recorded even when the pass could not be set: channels is then -1, and the
    // caller gets false.
    SetLastSetPass(shader ? shader->GetInstanceID() : 0, channels);
    return channels != -1;
}

void ShaderScriptBindings::SetFloatImpl(ScriptingObjectPtr self, int32_t id, float value)
{
    SelfMaterial(self).SetFloat(ShaderPropertyID{id}, value);
}

void ShaderScriptBindings::SetColorImpl_Injected(ScriptingObjectPtr self, int32_t id, const ColorRGBAf& value)
{
    SelfMaterial(self).SetColor(ShaderPropertyID{id}, ToVector(value));
}

void ShaderScriptBindings::SetTextureImpl(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr texture)
{
    Material& material = SelfMaterial(self);
    // Looked up as a plain Object, not a Texture, so the kind of object is not checked here and
    // the material receives whatever was passed.
    material.SetTexture(ShaderPropertyID{id}, ScriptingObjectOfType<Object>(texture).GetPtr());
}

void ShaderScriptBindings::GetColorImpl_Injected(ScriptingObjectPtr self, int32_t id, ColorRGBAf& result)
{
    const Vector4f color = SelfMaterial(self).GetColor(ShaderPropertyID{id});
    result = ColorRGBAf(color.x, color.y, color.z, color.w);
}

ScriptingObjectPtr ShaderScriptBindings::GetTextureImpl(ScriptingObjectPtr self, int32_t id)
{
    return Scripting::ScriptingWrapperFor(SelfMaterial(self).GetTexture(ShaderPropertyID{id}));
}

int32_t ShaderScriptBindings::FindKernel(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    const ComputeShader& shader = ScriptingObjectOfType<ComputeShader>(self).GetReference();
    int32_t kernel = -1;
    // Declared outside the block because the error message below still needs the name.
    core::string text(kMemString);
    {
        text = ToUTF8(name);
        // Kernels are looked up by property id, so the name goes through the same name-to-id table
        // as shader properties.
        kernel = shader.FindKernel(PropertyIDFromName(text.c_str()));
    }
    if (kernel < 0)
    {
        const core::string message = Format("Kernel '%s' not found.", text.c_str());
        // The finished message is passed as an argument to "%s", so a percent sign in the kernel
        // name is not taken as a format code.
        Scripting::RaiseArgumentException("%s", message.c_str());
    }
    return kernel;
}
