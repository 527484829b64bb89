#include "Runtime/Shaders/Shader.h"
#include <cstring>
#include <new>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Shaders/ShaderProgramBlob.h"

namespace
{
const char kSourceFile[] = "Runtime/Shaders/Shader";
const char kErrorShaderName[] = "Internal-ErrorShader.shader";
const char kClearShaderName[] = "Internal-Clear.shader";
Type gShaderType;
int32_t gErrorShaderInstanceID = 0;
int32_t gClearShaderInstanceID = 0;
} // namespace

Shader::Shader(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

Shader::~Shader()
{
    ReleaseParsedForm();
}

void Shader::CleanupBeforeDelete()
{
    NamedObject::CleanupBeforeDelete();
    // The script mapper skips references that no longer resolve; only the
    // pass that immediate-mode drawing would reuse must be forgotten.
    if (GetInstanceID() == GetLastSetPassShaderID())
        SetLastSetPass(GetLastSetPassShaderID(), -1);
}

const Type* Shader::GetClassType()
{
    return &gShaderType;
}

const Type* Shader::GetType() const
{
    return &gShaderType;
}

void Shader::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gShaderType, NamedObject::GetClassType(), "Shader", "", 48, sizeof(Shader), false, true);
    desc.init.factory = &ProduceObjectOfClass<Shader>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

void Shader::AwakeFromLoad(int32_t mode)
{
    NamedObject::AwakeFromLoad(mode);
    if (m_StoredPassCount >= 0 && !m_Parsed)
        SetPassCount(m_StoredPassCount);
    if (m_RegisteredWithMapper)
        return;
    if (ScriptMapper* mapper = GetScriptMapper())
    {
        mapper->AddShader(*this);
        m_RegisteredWithMapper = true;
    }
}

void Shader::ReleaseParsedForm()
{
    if (!m_Parsed)
        return;
    m_Parsed->~ShaderParsedForm();
    FreeMemory(m_Parsed, kMemShader);
    m_Parsed = nullptr;
}

void Shader::SetPassCount(int32_t passCount)
{
    ReleaseParsedForm();
    m_StoredPassCount = passCount < 0 ? -1 : passCount;
    if (passCount < 0)
        return;
    void* memory = AllocateMemory(sizeof(ShaderParsedForm), alignof(ShaderParsedForm), kMemShader, 0, kSourceFile, __LINE__);
    if (!memory)
        return;
    m_Parsed = new (memory) ShaderParsedForm(kMemShader);
    m_Parsed->softVegetationPasses.resize_filled(static_cast<size_t>(passCount), 0);
}

int32_t Shader::GetPassCount() const
{
    if (m_Parsed)
        return static_cast<int32_t>(m_Parsed->softVegetationPasses.size());
    const Shader* errorShader = LoadErrorShader();
    return errorShader && errorShader != this && errorShader->m_Parsed ? errorShader->GetPassCount() : 0;
}

int32_t Shader::FindKeywordIndex(const char* keyword) const
{
    if (!m_Parsed || !keyword)
        return -1;
    for (const core::string& name : m_Parsed->keywords)
    {
        if (std::strcmp(name.c_str(), keyword) == 0)
            return GetOrCreateGlobalKeywordIndex(keyword);
    }
    return -1;
}

bool Shader::IsSupported(const Shader& shader)
{
    return shader.m_Parsed && &shader != LoadErrorShader();
}

bool Shader::GetProgramBlobEntry(uint32_t index, const uint8_t*& data, uint32_t& size) const
{
    return ::GetProgramBlobEntry(m_ProgramBlob, index, data, size);
}

template <class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // The lists pass through a temporary: a run-time write carries no
    // programs, and a read keeps only the running platform's slice.
    ShaderPlatformPrograms programs(kMemTempAlloc);
    programs.TransferFields(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        const int32_t deviceType = IsGfxDeviceCreated() ? GetRealGfxDevice().GetRenderer() : kGfxRendererNull;
        UnpackProgramBlob(programs, SelectShaderPlatformIndex(deviceType, programs), GetName(), m_ProgramBlob);
    }
    transfer.Transfer(m_StoredPassCount, "m_PassCount");
}

IMPLEMENT_OBJECT_TRANSFER(Shader)

Shader* CreateRuntimeShader(const char* name, int32_t passCount)
{
    Shader* shader = NewRegisteredObject<Shader>(kMemShader);
    if (!shader)
        return nullptr;
    shader->SetName(name);
    shader->SetPassCount(passCount);
    shader->AwakeFromLoad(0);
    return shader;
}

Shader* LoadErrorShader()
{
    if (Shader* kept = PPtr<Shader>::FromInstanceID(gErrorShaderInstanceID).Resolve())
        return kept;
    if (Shader::GetClassType()->GetRuntimeTypeIndex() == kRuntimeTypeIndexUnassigned)
        return nullptr;
    Shader* shader = nullptr;
    // A resource file without the shader is no error: the runtime shader stands in.
    const int32_t builtinID = GetBuiltinResourceManager().GetResourceInstanceID(Shader::GetClassType(), kErrorShaderName);
    shader = PPtr<Shader>::FromInstanceID(builtinID).Resolve();
    if (shader && !shader->GetParsedForm())
        shader->SetPassCount(1);
    if (!shader)
        shader = CreateRuntimeShader(kErrorShaderName, 1);
    gErrorShaderInstanceID = shader ? shader->GetInstanceID() : 0;
    return shader;
}

Shader* GetErrorShader()
{
    return PPtr<Shader>::FromInstanceID(gErrorShaderInstanceID).Resolve();
}

void ForgetBuiltinErrorShaderForTests()
{
    gErrorShaderInstanceID = 0;
}

Shader* GetClearShader()
{
    if (Shader* kept = PPtr<Shader>::FromInstanceID(gClearShaderInstanceID).Resolve())
        return kept;
    if (Shader::GetClassType()->GetRuntimeTypeIndex() == kRuntimeTypeIndexUnassigned)
        return nullptr;
    Object* found = GetBuiltinResourceManager().GetResource(Shader::GetClassType(), kClearShaderName);
    Shader* shader = static_cast<Shader*>(found);
    gClearShaderInstanceID = shader ? shader->GetInstanceID() : 0;
    return shader;
}

void CleanupShaderDefaults()
{
    gErrorShaderInstanceID = 0;
    gClearShaderInstanceID = 0;
}

void ProcessShaderRechecks()
{
    const dynamic_array<int32_t>& queued = GetQueuedShaderRechecks();
    if (queued.empty())
        return;
    // The passes a shader can no longer draw are removed from its runtime
    // form; the stand-in parsed form keeps none to remove.
    ClearQueuedShaderRechecks();
    InvalidateMaterialsUsingShader(nullptr);
}

void InvalidateMaterialsUsingShader(Shader*)
{
}
