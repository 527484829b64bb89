/*
 * Builds the runtime form that drawing uses from a shader's stored record tree, and keeps one
 * default runtime form shared by shaders that have no usable form of their own. Transfer or
 * SetStoredForm fills the parsed form; AwakeFromLoad or ParseIfNeeded then runs Parse, which
 * creates the runtime form, releases the parsed form and the program blob, and is followed by
 * UpdateSelection. A shader either owns its runtime form or borrows the default, and
 * m_OwnsRuntimeForm tells which, so only an owned form is destroyed with the shader. The default
 * comes from the error shader: LoadErrorShader hands its form over, and
 * DestroyDefaultRuntimeShader frees it.
 */
#include "Runtime/Shaders/Shader.h"
#include <cstring>
#include <new>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderBuild.h"
#include "Runtime/Shaders/ShaderImpl/PassApply.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderProgramBlob.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Runtime/Shaders/Shader";
const char kErrorShaderName[] = "Internal-ErrorShader.shader";
const char kClearShaderName[] = "Internal-Clear.shader";
// Longer shader names are cut to this length for the log entry only; the console line prints them
// whole.
constexpr size_t kMaxNameInMessage = 254;
Type gShaderType;
int32_t gErrorShaderInstanceID = 0;
int32_t gClearShaderInstanceID = 0;
// Once handed over, this form belongs to no shader object. Borrowing shaders hold the bare
// pointer, without a reference count.
RuntimeShader* gDefaultRuntimeShader = nullptr;

// Returns null when the allocation fails, so callers test the result. The memory must go back
// through DeleteSerializedShader, which runs the destructor and frees under the same label.
SerializedShader* NewSerializedShader()
{
    void* memory = AllocateMemory(sizeof(SerializedShader), alignof(SerializedShader), kMemShader, 0, kSourceFile, __LINE__);
    return memory ? new (memory) SerializedShader() : nullptr;
}

void DeleteSerializedShader(SerializedShader* shader)
{
    if (!shader)
        return;
    shader->~SerializedShader();
    FreeMemory(shader, kMemShader);
}

void LogShaderError(const core::string& message, int32_t instanceID)
{
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}
} // namespace

// A new shader starts on the borrowed default form, which is null until the error shader has
// handed its form over.
Shader::Shader(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_KeywordSpace(GetShaderGlobalKeywordMap())
{
    if (!gDefaultRuntimeShader)
        InitializeGlobalMaximumLOD();
    m_RuntimeForm = gDefaultRuntimeShader;
    m_ParsedForm = NewSerializedShader();
    if (mode != kCreateUnregistered)
        UpdateSelection();
}

// After CleanupBeforeDelete the runtime and parsed forms are already null, and the two release
// calls do nothing. Clearing the error shader's ID does not touch the default form, which outlives
// the object it came from.
Shader::~Shader()
{
    if (gErrorShaderInstanceID == GetInstanceID())
        gErrorShaderInstanceID = 0;
    DestroyOwnRuntimeForm();
    DeleteSerializedShader(m_ParsedForm);
}

// An owned form is destroyed, a borrowed one only let go. The cached shadow caster pass points
// into the form, so it is cleared along with it in both cases.
void Shader::DestroyOwnRuntimeForm()
{
    if (m_RuntimeForm && m_OwnsRuntimeForm)
    {
        // Immediate-mode drawing must not reuse a pass of the destroyed form.
        if (GetInstanceID() == GetLastSetPassShaderID())
            SetLastSetPass(GetLastSetPassShaderID(), -1);
        DestroyRuntimeShader(m_RuntimeForm);
    }
    m_RuntimeForm = nullptr;
    m_OwnsRuntimeForm = false;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

// Leaves the shader without any form when no default exists yet.
void Shader::UseDefaultRuntimeForm()
{
    DestroyOwnRuntimeForm();
    m_RuntimeForm = gDefaultRuntimeShader;
}

// The shader keeps using the form but no longer frees it. Nothing happens when the form is
// borrowed, so a second call, or a call on an error shader that itself fell back to the default,
// changes nothing.
void Shader::HandOverRuntimeFormAsDefault()
{
    if (!m_OwnsRuntimeForm)
        return;
    gDefaultRuntimeShader = m_RuntimeForm;
    m_OwnsRuntimeForm = false;
}

// Drops the pointers without destroying anything, for a form that is borrowed or about to be freed
// by its holder.
void Shader::ForgetRuntimeForm()
{
    m_RuntimeForm = nullptr;
    m_OwnsRuntimeForm = false;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

void Shader::CleanupBeforeDelete()
{
    NamedObject::CleanupBeforeDelete();
    // Done here as well because DestroyOwnRuntimeForm resets the last set pass only for an owned
    // form, while a shader on the default form can also be the last one set.
    if (GetInstanceID() == GetLastSetPassShaderID())
        SetLastSetPass(GetLastSetPassShaderID(), -1);
    DestroyOwnRuntimeForm();
    DeleteSerializedShader(m_ParsedForm);
    // Keeps the destructor from freeing the parsed form a second time.
    m_ParsedForm = nullptr;
    InvalidateMaterialsUsingShader(this);
}

QUARN_IMPLEMENT_CLASS(Shader, NamedObject, 48, .isSealed = true)

void Shader::SetName(const char* name)
{
    NamedObject::SetName(name);
    m_ShaderName = name ? name : "";
}

void Shader::AfterDataRead()
{
    // A shader with its own runtime form is not parsed again by a repeated read; otherwise the
    // borrowed form is dropped and the new data waits for Parse.
    if (m_OwnsRuntimeForm)
        return;
    ForgetRuntimeForm();
    m_NeedsParse = true;
}

void Shader::AwakeFromLoad(int32_t mode)
{
    NamedObject::AwakeFromLoad(mode);
    if (m_NeedsParse || !m_RuntimeForm)
    {
        Parse();
        UpdateSelection();
    }
    // Registration happens once per object. If the mapper does not exist yet the flag stays false,
    // and a later awake tries again.
    if (m_RegisteredWithMapper)
        return;
    if (ScriptMapper* mapper = GetScriptMapper())
    {
        mapper->AddShader(*this);
        m_RegisteredWithMapper = true;
    }
}

void Shader::ParseIfNeeded()
{
    if (!m_NeedsParse)
        return;
    Parse();
    UpdateSelection();
}

// Consumes the parsed form: a second call returns at the null check until SetStoredForm or a write
// creates a new one. The caller runs UpdateSelection afterwards, since the shadow caster cache is
// left empty here.
void Shader::Parse()
{
    if (!m_ParsedForm)
        return;
    m_NeedsParse = false;
    DestroyOwnRuntimeForm();
    // A stored form without a name leaves the object's current name in place.
    if (!m_ParsedForm->m_Name.empty())
        SetName(m_ParsedForm->m_Name.c_str());
    m_RuntimeForm = ::CreateRuntimeShader(*m_ParsedForm, m_Dependencies, m_ShaderIsBaked, this);
    m_OwnsRuntimeForm = m_RuntimeForm != nullptr;
    AnalyseSubProgramLayout(m_RuntimeForm, m_Layout);
    DeleteSerializedShader(m_ParsedForm);
    m_ParsedForm = nullptr;
    m_ProgramBlob.clear_dealloc();
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    // A form with no sub-shaders is logged as an error against this object, while a null form
    // gives only a console warning. Both end on the default form, and UseDefaultRuntimeForm first
    // destroys the empty form that this shader owns.
    if (m_RuntimeForm && m_RuntimeForm->GetSubShaderCount() == 0)
    {
        ConsolePrintf("ERROR: Shader ");
        ConsolePrintf("%s - Has No SubShaders - Setting to default shader.\n", m_ShaderName.c_str());
        const core::string name(m_ShaderName.c_str(), std::min(m_ShaderName.size(), kMaxNameInMessage), kMemTempAlloc);
        LogShaderError(Format("No valid subshaders in '%s'.shader", name.c_str()), GetInstanceID());
        UseDefaultRuntimeForm();
    }
    else if (!m_RuntimeForm)
    {
        ConsolePrintf("WARNING: Shader ");
        ConsolePrintf("Unsupported: '%s' - Setting to default shader.\n", m_ShaderName.c_str());
        UseDefaultRuntimeForm();
    }
    // Runs after the fallback decision, so a shader on the default form ends with an empty keyword
    // set.
    GatherVariantKeywords();
}

// Forms the union of the keyword sets of all variants in the owned form; FindKeywordIndex answers
// from it.
void Shader::GatherVariantKeywords()
{
    m_VariantKeywords.Reset();
    if (!m_OwnsRuntimeForm)
        return;
    for (const SubShader* subShader : m_RuntimeForm->subShaders)
    {
        for (const Pass* pass : subShader->passes)
        {
            for (const Program* program : pass->state.programs)
            {
                if (program)
                    program->ForEachVariant([this](const SubProgram& variant) { m_VariantKeywords.Or(variant.GetKeywords()); });
            }
        }
    }
}

// Picks the sub-shaders and caches the first shadow caster pass in sub-shader order. With
// shadowCasterPass values of -1, 2 and 0 the second sub-shader wins, and the cached index is 2,
// counted within that sub-shader. The cache points into the form, so this must run again whenever
// the form or its sub-shaders change.
void Shader::UpdateSelection()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (!m_RuntimeForm)
        return;
    const ShaderOwner owner{m_ShaderName.c_str(), GetInstanceID()};
    m_RuntimeForm->SelectSubShaders(&owner);
    for (const SubShader* subShader : m_RuntimeForm->subShaders)
    {
        if (subShader->shadowCasterPass < 0)
            continue;
        m_ShadowCasterPass = subShader->GetPass(subShader->shadowCasterPass);
        m_ShadowCasterPassIndex = static_cast<uint32_t>(subShader->shadowCasterPass);
        break;
    }
}

// Drops sub-shaders that are no longer supported and falls back to the default form when none
// remain. A borrowed form is left alone, as other shaders share it.
void Shader::Recheck()
{
    if (!m_OwnsRuntimeForm)
        return;
    m_RuntimeForm->RemoveUnsupportedSubShaders();
    if (m_RuntimeForm->GetSubShaderCount() == 0)
    {
        UseDefaultRuntimeForm();
        return;
    }
    // The cached pass may have belonged to a sub-shader just removed, so it is looked up again.
    if (m_ShadowCasterPass)
        UpdateSelection();
}

const ShaderPropertySheet* Shader::GetDefaultProperties() const
{
    return m_RuntimeForm ? m_RuntimeForm->GetDefaultProperties() : nullptr;
}

int32_t Shader::GetPassCount() const
{
    const RuntimeShader* form = m_RuntimeForm;
    if (!form)
    {
        const Shader* errorShader = GetErrorShader();
        // The comparison with this matters when the error shader itself has no form: there is
        // nothing further to fall back to, and the count is 0.
        form = errorShader && errorShader != this ? errorShader->m_RuntimeForm : nullptr;
    }
    if (!form || form->GetSubShaderCount() == 0)
        return 0;
    // When the error shader's form stands in, m_RuntimeForm is null and the active index is 0, so
    // its first sub-shader is counted.
    return form->GetSubShader(GetActiveSubShaderIndex()).GetPassCount();
}

bool Shader::IsPassSoftVegetation(int32_t pass) const
{
    if (!m_RuntimeForm || m_RuntimeForm->GetSubShaderCount() == 0)
        return false;
    const SubShader& active = m_RuntimeForm->GetSubShader(GetActiveSubShaderIndex());
    return pass >= 0 && pass < active.GetPassCount() && (active.GetPass(pass)->optionFlags & kPassOptionSoftVegetation) != 0;
}

// An active index outside the form's range becomes 0. The result is also 0 for a missing or empty
// form, so callers check the sub-shader count before using it.
int32_t Shader::GetActiveSubShaderIndex() const
{
    if (!m_RuntimeForm)
        return 0;
    const int32_t active = m_RuntimeForm->activeSubShader;
    return active >= 0 && active < m_RuntimeForm->GetSubShaderCount() ? active : 0;
}

// A sub-shader's own shadow caster pass comes first, then the shader-wide one cached by
// UpdateSelection. If sub-shader 0 casts shadows without such a pass and sub-shader 1 has it at
// index 2, asking for 0 returns that pass with passIndex 2, an index into sub-shader 1. The result
// may be null even for a sub-shader that casts shadows.
Pass* Shader::GetShadowCasterPassToUse(int32_t subShader, int32_t& passIndex) const
{
    passIndex = 0;
    if (!m_RuntimeForm || subShader < 0 || subShader >= m_RuntimeForm->GetSubShaderCount())
        return nullptr;
    const SubShader& chosen = m_RuntimeForm->GetSubShader(subShader);
    if (!chosen.castsShadows)
        return nullptr;
    if (chosen.shadowCasterPass >= 0)
    {
        passIndex = chosen.shadowCasterPass;
        return chosen.GetPass(chosen.shadowCasterPass);
    }
    passIndex = static_cast<int32_t>(m_ShadowCasterPassIndex);
    return m_ShadowCasterPass;
}

int32_t Shader::FindSubShaderByTag(int32_t tag, int32_t value) const
{
    if (!m_RuntimeForm)
        return -1;
    for (int32_t i = 0; i < m_RuntimeForm->GetSubShaderCount(); ++i)
    {
        const ShaderTagMap& tags = m_RuntimeForm->GetSubShader(i).tags;
        // Has is asked first so that whatever Find yields for an absent tag cannot count as a
        // match.
        if (tags.Has(tag) && tags.Find(tag) == value)
            return i;
    }
    return -1;
}

// Only global keywords are looked up, and one that no variant of this shader uses gives -1 even if
// it is known globally.
int32_t Shader::FindKeywordIndex(const char* keyword) const
{
    if (!keyword)
        return -1;
    const int32_t index = FindGlobalKeywordIndex(keyword);
    return m_VariantKeywords.IsEnabled(index) ? index : -1;
}

// Having a form is not enough: a shader drawing with the borrowed default counts as unsupported.
bool Shader::IsSupported() const
{
    return m_RuntimeForm && m_OwnsRuntimeForm;
}

bool Shader::GetProgramBlobEntry(uint32_t index, const uint8_t*& data, uint32_t& size) const
{
    return ::GetProgramBlobEntry(m_ProgramBlob, index, data, size);
}

// Replaces the stored form even when the shader owns a runtime form; that one stays in use until
// the next Parse destroys it.
void Shader::SetStoredForm(const SerializedShader& stored)
{
    if (!m_ParsedForm)
        m_ParsedForm = NewSerializedShader();
    if (!m_ParsedForm)
        return;
    *m_ParsedForm = stored;
    // The texts of parameters and keywords travel through the name indices, as stored.
    m_ParsedForm->BeforeWrite(m_KeywordSpace);
    m_ParsedForm->AfterRead(m_KeywordSpace);
    m_NeedsParse = true;
}

// The order of the transfers is the stored layout, so reading and writing must go through the same
// sequence.
template <class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
        m_ShaderName = NamedObject::GetName();
    if constexpr (TransferFunction::IsWriting())
    {
        // Parse has released the source data by the time a run-time copy is made, so an empty form
        // is written to keep the layout complete.
        if (!m_ParsedForm)
        {
            LogShaderError(Format("Trying to clone shader (%s) at runtime.\nAs we unload shader source data after loading it, we "
                                  "cannot create a copy, so error shader will be used instead.",
                                  GetName()),
                           GetInstanceID());
            m_ParsedForm = NewSerializedShader();
        }
        if (m_ParsedForm)
            m_ParsedForm->BeforeWrite(m_KeywordSpace);
    }
    // A shader parsed already reads into a scratch form: it is read once.
    SerializedShader scratch;
    SerializedShader& form = m_ParsedForm ? *m_ParsedForm : scratch;
    transfer.Transfer(form, "m_ParsedForm");
    if constexpr (TransferFunction::IsReading())
        form.AfterRead(m_KeywordSpace);

    // The lists pass through a temporary: a run-time write carries no
    // programs, and a read keeps only the running platform's slice.
    ShaderPlatformPrograms programs(kMemTempAlloc);
    programs.TransferFields(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        // The blob serves only a form still to be parsed; a read into the scratch form leaves it
        // untouched.
        if (m_ParsedForm)
        {
            const int32_t deviceType = IsGfxDeviceCreated() ? GetRealGfxDevice().GetRenderer() : kGfxRendererNull;
            UnpackProgramBlob(programs, SelectShaderPlatformIndex(deviceType, programs), GetName(), m_ProgramBlob);
        }
    }
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_NonModifiableTextures, "m_NonModifiableTextures");
    if constexpr (TransferFunction::IsWriting())
    {
        // Writing stores true whatever m_ShaderIsBaked holds; only reading sets the member.
        bool baked = true;
        transfer.Transfer(baked, "m_ShaderIsBaked");
    }
    else
    {
        transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
    }
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(Shader)

void MakePlaceholderStoredShader(SerializedShader& stored, const char* name, int32_t passCount)
{
    stored = SerializedShader();
    stored.m_Name = name ? name : "";
    // The reference stays valid because no further sub-shader is added. The pass reference below
    // is taken anew in each round, as adding a pass may move the earlier ones.
    SerializedSubShader& subShader = stored.m_SubShaders.emplace_back();
    for (int32_t i = 0; i < passCount; ++i)
    {
        SerializedPass& pass = subShader.m_Passes.emplace_back();
        // Stage numbers are bit positions: vertex 1 and fragment 2 give 2 | 4 = 6. Each of the two
        // programs gets a single variant that keeps the default blob index, kNoBlobData.
        pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
        for (SerializedProgram* program : {&pass.progVertex, &pass.progFragment})
            program->m_SubPrograms.emplace_back().m_GpuProgramType = static_cast<int8_t>(kGpuProgramTypeGLES3);
    }
}

Shader* CreateShaderFromStoredForm(const SerializedShader& stored)
{
    Shader* shader = NewRegisteredObject<Shader>(kMemShader);
    if (!shader)
        return nullptr;
    shader->SetName(stored.m_Name.c_str());
    // Must come before AwakeFromLoad: it sets m_NeedsParse, without which a shader that started on
    // the default form would keep that form and never be parsed.
    shader->SetStoredForm(stored);
    shader->AwakeFromLoad(0);
    return shader;
}

Shader* CreateRuntimeShader(const char* name, int32_t passCount)
{
    SerializedShader stored;
    // A negative pass count is treated as 0.
    MakePlaceholderStoredShader(stored, name, passCount < 0 ? 0 : passCount);
    return CreateShaderFromStoredForm(stored);
}

Shader* LoadErrorShader()
{
    if (Shader* kept = PPtr<Shader>::FromInstanceID(gErrorShaderInstanceID).Resolve())
        return kept;
    // Without a registered class, no shader object can be looked up or created yet.
    if (Shader::GetClassType()->GetRuntimeTypeIndex() == kRuntimeTypeIndexUnassigned)
        return nullptr;
    // A resource file without the shader is no error: a one-pass shader of
    // that name stands in.
    const int32_t builtinID = GetBuiltinResourceManager().GetResourceInstanceID(Shader::GetClassType(), kErrorShaderName);
    Shader* shader = PPtr<Shader>::FromInstanceID(builtinID).Resolve();
    if (!shader)
        shader = CreateRuntimeShader(kErrorShaderName, 1);
    gErrorShaderInstanceID = shader ? shader->GetInstanceID() : 0;
    if (shader)
    {
        // From here on newly constructed shaders start on this form, and it survives the
        // destruction of the error shader object.
        shader->HandOverRuntimeFormAsDefault();
        SetErrorShaderRuntimeForm(shader->GetParsedForm());
    }
    return shader;
}

// Gives null until LoadErrorShader has recorded an instance ID, and again once that shader is
// destroyed.
Shader* GetErrorShader()
{
    // Only what is in memory: materials ask for it while a shader is being
    // destroyed under the object registry's lock, where a load from disk
    // would take the persistent manager's lock in the wrong order.
    Object* kept = Object::IDToPointer(gErrorShaderInstanceID);
    return kept && kept->Is<Shader>() ? static_cast<Shader*>(kept) : nullptr;
}

void ForgetBuiltinErrorShaderForTests()
{
    DestroyDefaultRuntimeShader();
}

Shader* GetClearShader()
{
    if (Shader* kept = PPtr<Shader>::FromInstanceID(gClearShaderInstanceID).Resolve())
        return kept;
    if (Shader::GetClassType()->GetRuntimeTypeIndex() == kRuntimeTypeIndexUnassigned)
        return nullptr;
    Object* found = GetBuiltinResourceManager().GetResource(Shader::GetClassType(), kClearShaderName);
    Shader* shader = static_cast<Shader*>(found);
    // No placeholder is made for a missing resource: the ID stays 0, null is returned, and the
    // next call searches again.
    gClearShaderInstanceID = shader ? shader->GetInstanceID() : 0;
    return shader;
}

RuntimeShader* GetDefaultRuntimeShader()
{
    return gDefaultRuntimeShader;
}

// The error shader and the separately registered pointer let go of the form before it is freed, so
// neither is left pointing at released memory. Clearing the ID makes the next LoadErrorShader
// start afresh.
void DestroyDefaultRuntimeShader()
{
    // Shaders still on the default form hold it without owning it.
    if (Shader* errorShader = GetErrorShader())
        errorShader->ForgetRuntimeForm();
    SetErrorShaderRuntimeForm(nullptr);
    DestroyRuntimeShader(gDefaultRuntimeShader);
    gDefaultRuntimeShader = nullptr;
    gErrorShaderInstanceID = 0;
}

void CleanupShaderDefaults()
{
    DestroyDefaultRuntimeShader();
    ResetGlobalMaximumLODInit();
    gClearShaderInstanceID = 0;
}

void ProcessShaderRechecks()
{
    const dynamic_array<int32_t>& queued = GetQueuedShaderRechecks();
    if (queued.empty())
        return;
    for (int32_t instanceID : queued)
    {
        // The queue holds instance IDs, so a shader destroyed since it was queued resolves to null
        // and is skipped.
        if (Shader* shader = PPtr<Shader>::FromInstanceID(instanceID).Resolve())
            shader->Recheck();
    }
    // The list above is a reference to the queue itself, so it may be cleared only after the loop.
    ClearQueuedShaderRechecks();
    InvalidateMaterialsUsingShader(nullptr);
}

