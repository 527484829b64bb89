/*
 * Turns a shader's stored record tree into the runtime form, level by level: shader, sub-shader,
 * pass, program, variant. A failing level returns null and the level above mostly leaves it out
 * and goes on, so an unsupported variant costs only itself, while a use-pass that finds nothing
 * costs its whole sub-shader. Two globals carry context past the parameter lists: the running
 * build, for lookups of other shaders, and the pass's cache of blob entries. Both are stack
 * objects linked to the one before, because looking up a shader may parse it and so start another
 * build inside this one. Code pointers lead into the owner's program blob, which therefore has to
 * stay in place until the build returns.
 */
#include "Runtime/Shaders/ShaderBuild.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramBlobEntry.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBuildRules.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kBuildSourceFile[] = "Runtime/Shaders/SerializedShader";
const char kUnknownShaderName[] = "<unknown shader>";

// The innermost running build, for the fallback and dependency lookups.
struct RunningBuild
{
    // The caller's list, borrowed for the length of the build. A baked build searches it; an
    // unbaked one appends each shader it finds by name.
    ShaderDependencyList* dependencies;
    bool baked;
    RunningBuild* outer;
};
// Null when no build runs. An inner build points this at its own record and puts the outer one
// back at its end, so an outer build goes on with its own list.
RunningBuild* gRunningBuild = nullptr;

// The blob entries read while one pass is built: the stages of a GLSL
// variant name one entry, read once for all of them, and the later stages
// copy the variant the first one built. The code stays in the blob, which
// outlives the build.
struct EntryRecord
{
    // Belongs to the cache's `owned` list. This struct is copied freely, so it must not delete the
    // record itself.
    SerializedSubProgram* record = nullptr;
    const uint8_t* code = nullptr;
    uint32_t codeSize = 0;
    // Lives in its program until the pass is finished.
    const SubProgram* built = nullptr;
};

struct PassEntryCache
{
    // Keyed by blob index, so stages that name the same entry meet here.
    core::hash_map<uint32_t, EntryRecord> records{kMemTempAlloc};
    dynamic_array<SerializedSubProgram*> owned{kMemTempAlloc};
    PassEntryCache* outer = nullptr;
    // The creation flags of the pass's device programs.
    uint32_t creationFlags = 0;

    // Each record is listed in `owned` once, when it enters the cache, so it is deleted once
    // however many stages used it. Built variants are not deleted here: their programs hold them.
    ~PassEntryCache()
    {
        for (SerializedSubProgram* record : owned)
            DeleteBlobSubProgram(record);
    }
};
// Set only while BuildPass builds its stages. When null, BuildSubProgram reads an entry for itself
// and deletes the record again, and variants get creation flags of 0.
PassEntryCache* gPassEntryCache = nullptr;

RuntimeShader* NewRuntimeShader()
{
    // Memory comes from the engine's allocator and the object is constructed in place, so a plain
    // delete would not match; DestroyRuntimeShader runs the destructor and frees under the same
    // label.
    void* memory = AllocateMemory(sizeof(RuntimeShader), alignof(RuntimeShader), kMemShader, 0, __FILE__, __LINE__);
    return memory ? new (memory) RuntimeShader() : nullptr;
}

ShaderPropertySheet* NewShaderPropertySheet()
{
    void* memory = AllocateMemory(sizeof(ShaderPropertySheet), alignof(ShaderPropertySheet), kMemShader, 0, __FILE__, __LINE__);
    return memory ? new (memory) ShaderPropertySheet(kMemShader) : nullptr;
}

int32_t CurrentDeviceType()
{
    return IsGfxDeviceCreated() ? GetRealGfxDevice().GetRenderer() : kGfxRendererNull;
}

const char* OwnerName(const Shader* owner)
{
    return owner ? owner->GetName() : kUnknownShaderName;
}

void LogBuildWarning(const core::string& message, const Shader* owner)
{
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kBuildSourceFile, __LINE__);
    entry.instanceID = owner ? owner->GetInstanceID() : 0;
    SubmitLogEntry(entry);
}

ShaderFloatValue ConvertValue(const SerializedShaderFloatValue& source)
{
    ShaderFloatValue value;
    value.property = source.name;
    // A value bound to a property keeps the property and loses its stored number: a stored 2 with
    // a valid name becomes 0 plus that name. Code that needs the stored number must read the
    // source, as the bias test in ConvertShaderState does.
    value.value = source.name.IsValid() ? 0.0f : source.val;
    return value;
}

ShaderPropertyID PropertyIDOf(const core::string& name)
{
    return PropertyIDFromName(name.c_str());
}

void FillDefaultProperties(const SerializedShader& source, ShaderPropertySheet& sheet)
{
    for (const SerializedProperty& property : source.m_PropInfo.m_Props)
    {
        const ShaderBuildRules::DefaultPropertyRule rule = ShaderBuildRules::DefaultPropertyRuleFor(property.m_Type, property.m_Flags);
        const ShaderPropertyID id = PropertyIDOf(property.m_Name);
        const uint32_t flags = rule.isColor ? kPropertyFlagColor : 0;
        switch (rule.kind)
        {
        case ShaderBuildRules::kDefaultValueVector:
            sheet.SetVector(id, Vector4f(property.m_DefValue[0], property.m_DefValue[1], property.m_DefValue[2], property.m_DefValue[3]), flags);
            break;
        case ShaderBuildRules::kDefaultValueFloat:
            sheet.SetFloat(id, property.m_DefValue[0], flags);
            break;
        case ShaderBuildRules::kDefaultValueTexture:
        {
            // The default texture is entered by its dimension and the ID of its default name, not
            // as a texture object, so filling the sheet loads no texture here.
            FastTexturePropertyName names(id);
            sheet.AddTexture(names, property.m_DefTexture.m_TexDim, PropertyIDOf(property.m_DefTexture.m_DefaultName));
            break;
        }
        case ShaderBuildRules::kDefaultValueNone:
            break;
        }
    }
}

// The passes of another shader's first sub-shader named by "Shader/Pass".
size_t BorrowUsePasses(const core::string& text, SubShader& into, ShaderDependencyList& dependencies, bool baked)
{
    core::string shaderName(kMemTempAlloc);
    core::string passName(kMemTempAlloc);
    // Zero stands for every way to fail: text that does not split, a shader not found or without a
    // runtime form, and no pass of that name. BuildSubShader gives up the sub-shader on zero.
    if (!ShaderBuildRules::SplitUsePassName(text, shaderName, passName))
        return 0;
    Shader* shader = FindShaderForReference(shaderName, dependencies, baked);
    const RuntimeShader* form = shader ? shader->GetParsedForm() : nullptr;
    if (!form || form->GetSubShaderCount() == 0)
        return 0;
    dynamic_array<Pass*> found(kMemTempAlloc);
    form->GetSubShader(0).FindPassesByName(passName.c_str(), found);
    for (Pass* pass : found)
        into.AddPass(pass);
    return found.size();
}

// The names the parameter lists gathered, entered in the pass's set.
void InsertGatheredNames(const dynamic_array<int32_t>& gathered, dynamic_array<FastPropertyName>& propertyNames)
{
    for (int32_t id : gathered)
    {
        FastPropertyName name;
        name.index = id;
        InsertPropertyName(propertyNames, name);
    }
}

template <class Vectors, class Matrices>
void AddValueParameters(GpuProgramParameters& parameters, const Matrices& matrices, const Vectors& vectors, int32_t cbIndex,
                        int32_t structIndex, dynamic_array<int32_t>& names)
{
    // A `cbIndex` of -1 marks values outside any constant buffer, and a `structIndex` of -1 values
    // that are not members of a struct. The IDs of the names are gathered in `names` rather than
    // put in the pass's set at once.
    for (const SerializedVectorParameter& vector : vectors)
        parameters.AddVectorParam(vector.m_Name.c_str(), vector.m_Index, vector.m_ArraySize, vector.m_Type, vector.m_Dim, cbIndex,
                                  structIndex, &names);
    for (const SerializedMatrixParameter& matrix : matrices)
        parameters.AddMatrixParam(matrix.m_Name.c_str(), matrix.m_Index, matrix.m_ArraySize, matrix.m_Type, matrix.m_RowCount, 4,
                                  cbIndex, structIndex, &names);
}

int32_t BindIndexOf(const SerializedSubProgram& source, const core::string& bufferName)
{
    // The first binding with the buffer's name wins; -1 tells that the record binds no buffer of
    // that name.
    for (const SerializedBufferBinding& binding : source.m_ConstantBufferBindings)
    {
        if (binding.m_Name == bufferName)
            return binding.m_Index;
    }
    return -1;
}

void AddConstantBuffers(const SerializedSubProgram& source, GpuProgramParameters& parameters, const Shader* owner,
                        dynamic_array<int32_t>& names)
{
    if (source.m_ConstantBuffers.empty())
        return;
    dynamic_array<GpuConstantBuffer>& buffers = parameters.GetConstantBuffers();
    // Sized to the full count before the loop, so the buffer with index i exists when values are
    // added to it, and `buffer` stays valid because the array does not grow meanwhile.
    buffers.resize(source.m_ConstantBuffers.size(), true);
    const int32_t deviceType = CurrentDeviceType();
    for (size_t i = 0; i < source.m_ConstantBuffers.size(); ++i)
    {
        const SerializedConstantBuffer& stored = source.m_ConstantBuffers[i];
        GpuConstantBuffer& buffer = buffers[i];
        // A negative stored size is raised to 0 before the cast; unclamped, -1 would turn into
        // 4294967295.
        const uint32_t size = ShaderBuildRules::RoundedConstantBufferSize(static_cast<uint32_t>(std::max(stored.m_Size, 0)));
        uint32_t expected = 0;
        buffer.name = PropertyNameFromString(stored.m_Name.c_str());
        buffer.size = static_cast<int32_t>(size);
        buffer.bindIndex = BindIndexOf(source, stored.m_Name);
        buffer.kind = ShaderBuildRules::ConstantBufferKindFor(stored.m_Name.c_str(), deviceType, size, expected);
        // `expected` stays 0 unless the rule reports a size it wanted instead. A mismatch is only
        // warned about; the buffer is kept with the size found.
        if (expected != 0)
            LogBuildWarning(Format("Expected size of %s constant buffer is %i, but found %i in shader '%s'. Stereo rendering may not work.",
                                   stored.m_Name.c_str(), static_cast<int>(expected), static_cast<int>(size), OwnerName(owner)),
                            owner);
        const int32_t cbIndex = static_cast<int32_t>(i);
        AddValueParameters(parameters, stored.m_MatrixParams, stored.m_VectorParams, cbIndex, -1, names);
        buffer.structs.reserve(stored.m_StructParams.size());
        for (size_t j = 0; j < stored.m_StructParams.size(); ++j)
        {
            const SerializedStructParameter& storedStruct = stored.m_StructParams[j];
            // The struct's record has to be in the list before its members are added, since they
            // address it by its index j.
            GpuStructParameter& record = buffer.structs.emplace_back();
            record.name = PropertyNameFromString(storedStruct.m_Name.c_str());
            record.index = storedStruct.m_Index;
            record.structSize = storedStruct.m_StructSize;
            record.arraySize = storedStruct.m_ArraySize;
            // Vector and matrix members share one list: 3 vectors and 2 matrices reserve 5 places.
            record.members.reserve(storedStruct.m_VectorMembers.size() + storedStruct.m_MatrixMembers.size());
            AddValueParameters(parameters, storedStruct.m_MatrixMembers, storedStruct.m_VectorMembers, cbIndex,
                               static_cast<int32_t>(j), names);
        }
    }
}

// Logs once per text and shader; true when the count passes the limit.
bool ExceedsLimit(size_t count, int32_t limit, const char* what, const Shader* owner)
{
    // Reaching the limit is allowed: with a limit of 16, 16 entries pass and 17 fail. The count is
    // widened to a signed type so that the comparison stays signed.
    if (static_cast<int64_t>(count) <= limit)
        return false;
    const core::string message = Format("Shader '%s' uses %d %s, more than the %d supported by the current graphics device.",
                                        OwnerName(owner), static_cast<int>(count), what, static_cast<int>(limit));
    LogStringOnce(message.c_str(), kLogModeWarningWithFileLine, owner ? owner->GetInstanceID() : 0);
    return true;
}

// The stored record's own program: no blob entry, or one that could not be read.
bool SuitsDevice(const SerializedSubProgram& source)
{
    // Asked twice for a variant kept in the blob: first with the stored record, before the entry
    // is looked at, then with the record read from the entry.
    const GraphicsCaps& caps = GetGraphicsCaps();
    return ShaderBuildRules::VariantSuitsDevice(source.m_ShaderHardwareTier, static_cast<uint32_t>(source.m_ShaderRequirements), caps.activeTier,
                                                caps.shaderCaps);
}

// A variant from a record and its code: the stored record itself, or one read from a blob entry.
SubProgram* BuildSubProgramFromRecord(const SerializedSubProgram& source, const uint8_t* code, size_t codeSize,
                                      dynamic_array<FastPropertyName>& propertyNames, Shader* owner)
{
    if (!CheckGpuProgramType(source.m_GpuProgramType, owner))
        return nullptr;
    SubProgram* sub = SubProgram::Create(owner ? owner->GetName() : "", source.m_GpuProgramType, code, codeSize, &propertyNames,
                                         source.m_KeywordSet);
    if (!sub)
        return nullptr;
    // Set before the device program can be created just below, because the flags have to be known
    // at creation.
    sub->SetCreationFlags(gPassEntryCache ? gPassEntryCache->creationFlags : 0);
    const int32_t deviceType = CurrentDeviceType();
    // On this device type the device program is made at once, so that one reported as unsupported
    // drops the variant now. Other types get no program at this point, which is why
    // BuildSubProgram can share variants between stages there.
    if (deviceType == 13)
    {
        sub->CreateGpuProgram();
        if (sub->GetGpuProgram() && !sub->GetGpuProgram()->IsSupported())
        {
            SubProgram::Destroy(sub);
            return nullptr;
        }
    }
    const dynamic_array<ShaderBindChannel>& channels = source.m_Channels.m_Channels;
    int32_t inputSlots[ShaderBuildRules::kVertexChannelCount];
    ShaderBuildRules::FillInputSlots(source.m_GpuProgramType, channels.data(), channels.size(), inputSlots);
    sub->SetInputSlots(inputSlots);
    // Only a mask still at all ones is filled in from the record; any other mask the variant
    // already has is kept. For the four device types listed, the mask is worked out from the
    // channels instead of being taken from the stored map.
    if (sub->GetSourceMask() == 0xFFFFFFFFu)
    {
        uint32_t mask = static_cast<uint32_t>(source.m_Channels.m_SourceMap);
        if (deviceType == 2 || deviceType == 14 || deviceType == 19 || deviceType == 23)
            mask = static_cast<uint32_t>(source.m_Channels.ComputeSourceMap());
        sub->SetSourceMask(mask);
    }

    const GraphicsCaps& caps = GetGraphicsCaps();
    GpuProgramParameters parameters;
    dynamic_array<int32_t> names(kMemTempAlloc);
    AddValueParameters(parameters, source.m_MatrixParams, source.m_VectorParams, -1, -1, names);
    AddConstantBuffers(source, parameters, owner, names);
    for (const SerializedTextureParameter& texture : source.m_TextureParams)
        parameters.AddTextureParam(texture.m_Name.c_str(), texture.m_Index, texture.m_SamplerIndex, texture.m_MultiSampled, texture.m_Dim,
                                   &names);
    // Counts what the parameter object holds after the adding, not the length of the stored list.
    // A variant dropped here or at the random-write check leaves the names gathered so far out of
    // the pass's set, since they are entered only at the end.
    if (ExceedsLimit(parameters.GetTextureParams().size(), caps.maxTexUnits, "texture parameters", owner))
    {
        SubProgram::Destroy(sub);
        return nullptr;
    }
    for (const SerializedUAVParameter& uav : source.m_UAVParams)
        parameters.AddUAVParam(uav.m_Name.c_str(), uav.m_Index, uav.m_OriginalIndex, &names);
    if (ExceedsLimit(parameters.GetUAVParams().size(), caps.maxRandomWriteTargets, "random write textures", owner))
    {
        SubProgram::Destroy(sub);
        return nullptr;
    }
    dynamic_array<uint64_t>& samplers = parameters.GetSamplers();
    samplers.reserve(source.m_Samplers.size());
    // Packs the bind point into the low 32 bits and the sampler into the high 32: bind point 3
    // with sampler 5 gives 0x0000000500000003. The inner cast to 32 bits keeps a negative bind
    // point from spreading its sign over the sampler's half.
    for (const SerializedSamplerParameter& sampler : source.m_Samplers)
        samplers.push_back(static_cast<uint64_t>(static_cast<uint32_t>(sampler.bindPoint)) | (static_cast<uint64_t>(sampler.sampler) << 32));
    for (const SerializedBufferBinding& buffer : source.m_BufferParams)
        parameters.AddBufferParam(buffer.m_Name.c_str(), buffer.m_Index, -1, -1, &names);
    // Comes after the last parameter is added and before the object is moved into the variant;
    // `parameters` must not be used after that move.
    parameters.MakeReady();
    InsertGatheredNames(names, propertyNames);
    sub->SetParameters(static_cast<GpuProgramParameters&&>(parameters));
    return sub;
}

} // namespace

void DestroyRuntimeShader(RuntimeShader* shader)
{
    if (!shader)
        return;
    shader->~RuntimeShader();
    FreeMemory(shader, kMemShader);
}

void InsertPropertyName(dynamic_array<FastPropertyName>& names, FastPropertyName name)
{
    // Keeps the list sorted by index and free of duplicates, which the binary search itself relies
    // on. With 3, 7, 9 in the list, 7 changes nothing and 5 goes between 3 and 7. Appending to
    // such a list directly would break later lookups.
    auto at = std::lower_bound(names.begin(), names.end(), name,
                               [](const FastPropertyName& a, const FastPropertyName& b) { return a.index < b.index; });
    if (at != names.end() && at->index == name.index)
        return;
    names.insert(at, name);
}

RuntimeShader* CreateRuntimeShader(const SerializedShader& source, ShaderDependencyList& dependencies, bool baked, Shader* owner)
{
    RuntimeShader* shader = BuildRuntimeShader(source, dependencies, baked, owner);
    // A form without sub-shaders counts as a failure here, though BuildRuntimeShader returns it.
    // The count is taken after the fallback has been resolved. The caller owns the form returned.
    if (shader && shader->GetSubShaderCount() > 0)
        return shader;
    if (!source.m_DisableNoSubshadersMessage)
    {
        ConsolePrintf("ERROR: Shader ");
        ConsolePrintf("%s", "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)");
    }
    DestroyRuntimeShader(shader);
    return nullptr;
}

RuntimeShader* BuildRuntimeShader(const SerializedShader& source, ShaderDependencyList& dependencies, bool baked, Shader* owner)
{
    // An unbaked build gathers its dependencies afresh, so entries of an earlier parse must go.
    // For a baked build the list is the input that names are looked up in, and clearing it would
    // make every reference fail.
    if (!baked)
        dependencies.clear();
    RuntimeShader* shader = NewRuntimeShader();
    if (!shader)
        return nullptr;
    shader->fallbackName = ShaderBuildRules::FallbackNameFor(source.m_Name, source.m_FallbackName);
    shader->name = source.m_Name;
    shader->customEditorName = source.m_CustomEditorName;
    shader->dependencies.reserve(source.m_Dependencies.size());
    for (const SerializedShaderDependency& dependency : source.m_Dependencies)
    {
        RuntimeShaderDependency& copy = shader->dependencies.emplace_back();
        copy.from = dependency.from;
        copy.to = dependency.to;
    }
    // Without memory for the sheet the build goes on, and the form simply has no default
    // properties set.
    if (ShaderPropertySheet* sheet = NewShaderPropertySheet())
    {
        FillDefaultProperties(source, *sheet);
        shader->SetDefaultProperties(sheet);
    }

    // Stays in place until the fallback and the dependencies are resolved, because those calls are
    // not handed the dependency list. A return added between setting and restoring the global
    // would leave it pointing at a dead stack object.
    RunningBuild running{&dependencies, baked, gRunningBuild};
    gRunningBuild = &running;
    shader->subShaders.reserve(source.m_SubShaders.size());
    for (const SerializedSubShader& subShader : source.m_SubShaders)
    {
        // Sub-shaders that could not be built are skipped, so an index in the runtime form may
        // differ from the index in the stored one.
        if (SubShader* built = BuildSubShader(subShader, dependencies, baked, owner))
            shader->AddSubShader(built);
    }
    shader->ResolveFallback(source, baked);
    shader->ResolveDependencies(source, baked);
    gRunningBuild = running.outer;
    return shader;
}

SubShader* BuildSubShader(const SerializedSubShader& source, ShaderDependencyList& dependencies, bool baked, Shader* owner)
{
    SubShader* subShader = SubShader::Create();
    if (!subShader)
        return nullptr;
    subShader->passes.reserve(source.m_Passes.size());
    for (const SerializedPass& pass : source.m_Passes)
    {
        switch (pass.m_Type)
        {
        case kSerializedPassGrab:
            if (Pass* grab = BuildGrabPass(pass))
                subShader->AddPass(grab);
            break;
        case kSerializedPassNormal:
            if (Pass* normal = BuildPass(pass, owner))
                subShader->AddPass(normal);
            break;
        case kSerializedPassUse:
            // Unlike a grab or normal pass, which is just left out when it cannot be built, a
            // use-pass that yields nothing discards the sub-shader along with the passes gathered
            // before it.
            if (BorrowUsePasses(pass.m_UseName, *subShader, dependencies, baked) == 0)
            {
                SubShader::Destroy(subShader);
                return nullptr;
            }
            break;
        default:
            break;
        }
    }
    for (const ShaderTagPair& tag : source.m_Tags.pairs)
        subShader->tags.Set(tag.name, tag.value);
    subShader->lod = source.m_LOD;
    // Runs after the last pass is added, as the table is made from the sub-shader's passes.
    BuildLightModePassTable(*subShader);
    return subShader;
}

Pass* BuildPass(const SerializedPass& source, Shader* owner)
{
    ShaderTagMap tags;
    tags.pairs = source.m_State.m_Tags.pairs;
    const ShaderTagTable* table = GetShaderTagTable();
    const ShaderTagID lightMode = tags.Find(gShaderTagLightMode);
    // A deferred pass is left out on a device without deferred shading. This is decided before the
    // pass is created, so there is nothing to undo; BuildSubShader takes the null as a pass to
    // skip.
    if (!GetGraphicsCaps().hasDeferredShading && lightMode != 0 && table &&
        table->PassTypeForLightMode(lightMode) == kPassTypeDeferred)
        return nullptr;
    Pass* pass = Pass::Create(kPassKindNormal);
    if (!pass)
        return nullptr;
    pass->tags.pairs = tags.pairs;
    ConvertShaderState(pass->state, source.m_State, pass->propertyNames);
    // Has to precede the next line: it may add a light mode to the pass's tags, and the pass type
    // is derived from those tags. The local `tags` does not see the addition.
    ShaderBuildRules::AddVertexLightModeWhenLit(pass->tags, source.m_State.lighting);
    pass->state.passType = GetPassTypeFromTags(pass->tags.pairs.data(), pass->tags.pairs.size(), kPassTypeAlways);
    pass->hasInstancingVariant = source.m_HasInstancingVariant;
    pass->hasProceduralInstancingVariant = source.m_HasProceduralInstancingVariant;
    pass->name = source.m_State.m_Name;
    PassEntryCache entries;
    entries.outer = gPassEntryCache;
    // Instanced variants size their arrays per draw: the device keeps what it makes them with.
    if (source.m_HasInstancingVariant || source.m_HasProceduralInstancingVariant)
        entries.creationFlags = kGpuProgramFlagInstancingVariants;
    // From here until the outer cache is put back there must be no return, or the global would
    // outlive `entries`. The stages in between share this cache.
    gPassEntryCache = &entries;
    for (int32_t stage = 0; stage < ShaderState::kStageCount; ++stage)
    {
        const SerializedProgram* program = source.GetProgram(stage);
        // Bit n of the mask stands for stage n: a mask of 5 lets stages 0 and 2 through and skips
        // the rest, even where a stored program exists.
        if ((source.m_ProgramMask & (1u << stage)) == 0 || !program)
            continue;
        Program* built = BuildProgram(*program, stage, source.m_State.gpuProgramID, pass->propertyNames, owner);
        if (!built)
            continue;
        pass->state.AddProgram(stage, built);
        // Gives up the reference held since creation; the pass state keeps the program from here
        // on.
        built->Release();
    }
    gPassEntryCache = entries.outer;
    // Waits until all stages are built, because the cache points at variants inside earlier
    // stages' programs and later stages may still copy them.
    pass->state.PurgeRemovedVariants();
    return pass;
}

Pass* BuildGrabPass(const SerializedPass& source)
{
    Pass* pass = Pass::Create(kPassKindGrab);
    if (!pass)
        return nullptr;
    pass->name = source.m_Name;
    pass->tags.pairs = source.m_Tags.pairs;
    if (!source.m_TextureName.empty())
        pass->grabTextureName.index = PropertyNameFromString(source.m_TextureName.c_str());
    return pass;
}

void BuildLightModePassTable(SubShader& subShader)
{
    subShader.RebuildLightModePassTable();
}

void ConvertStencilOp(const SerializedStencilOp& source, ShaderStencilOps& ops)
{
    ops.comp = ConvertValue(source.comp);
    ops.pass = ConvertValue(source.pass);
    ops.fail = ConvertValue(source.fail);
    ops.zFail = ConvertValue(source.zFail);
}

void ConvertShaderState(ShaderState& state, const SerializedShaderState& source, dynamic_array<FastPropertyName>& propertyNames)
{
    state.culling = ConvertValue(source.culling);
    state.offsetUnits = ConvertValue(source.offsetUnits);
    state.offsetFactor = ConvertValue(source.offsetFactor);
    state.zClip = ConvertValue(source.zClip);
    // The check for 0 matters before the tags are registered: with both IDs at 0, a pass without a
    // light mode could compare equal and count as a shadow caster.
    const bool isShadowCaster = gShaderTagLightMode != 0 && source.m_Tags.Find(gShaderTagLightMode) == gShaderTagShadowCaster;
    // Judges the source values, since the converted ones already read 0 when bound to a property.
    // When the rule applies, only the numbers are cleared.
    if (ShaderBuildRules::ClearsShadowCasterBias(isShadowCaster, source.offsetUnits.val, source.offsetUnits.name.index,
                                                 source.offsetFactor.val, source.offsetFactor.name.index))
    {
        state.offsetUnits.value = 0.0f;
        state.offsetFactor.value = 0.0f;
    }
    state.separateBlend = source.rtSeparateBlend;
    for (int target = 0; target < state.GetBlendTargetCount(); ++target)
    {
        const SerializedShaderRTBlendState& blend = source.rtBlend[target];
        ShaderBlendTarget& into = state.blend[target];
        into.srcBlend = ConvertValue(blend.srcBlend);
        into.destBlend = ConvertValue(blend.destBlend);
        into.srcBlendAlpha = ConvertValue(blend.srcBlendAlpha);
        into.destBlendAlpha = ConvertValue(blend.destBlendAlpha);
        into.blendOp = ConvertValue(blend.blendOp);
        into.blendOpAlpha = ConvertValue(blend.blendOpAlpha);
        into.colMask = ConvertValue(blend.colMask);
    }
    state.alphaToMask = ConvertValue(source.alphaToMask);
    state.zTest = ConvertValue(source.zTest);
    state.zWrite = ConvertValue(source.zWrite);
    state.stencilRef = ConvertValue(source.stencilRef);
    // The stencil reference is the only state value whose property enters the pass's names here.
    // Indices below 0 or above 0x3FFFFFFF are left out of the set.
    if (source.stencilRef.name.index >= 0 && source.stencilRef.name.index <= 0x3FFFFFFF)
        InsertPropertyName(propertyNames, source.stencilRef.name);
    state.stencilReadMask = ConvertValue(source.stencilReadMask);
    state.stencilWriteMask = ConvertValue(source.stencilWriteMask);
    ConvertStencilOp(source.stencilOp, state.stencilOp);
    ConvertStencilOp(source.stencilOpFront, state.stencilOpFront);
    ConvertStencilOp(source.stencilOpBack, state.stencilOpBack);
    state.gpuProgramID = source.gpuProgramID;
    // Materials whose state reads no property share the entry built now
    // from the global values.
    ShaderPassContext* context = GetShaderPassContext();
    // Must stay last, since the state objects are made from the fields converted above. Without a
    // pass context or a device, none are made here.
    if (context && IsGfxDeviceCreated())
        state.AddStateObjects(0, &context->properties, &context->properties);
}

Program* BuildProgram(const SerializedProgram& source, int32_t stage, int32_t gpuProgramID, dynamic_array<FastPropertyName>& propertyNames,
                      Shader* owner)
{
    Program* program = Program::Create(stage, static_cast<int32_t>(source.m_SubPrograms.size()));
    if (!program)
        return nullptr;
    program->SetGpuProgramID(gpuProgramID);
    for (const SerializedSubProgram& sub : source.m_SubPrograms)
    {
        // Variants that come back null are left out, so the program may hold fewer than the stored
        // count it was created with, or none; it is returned all the same.
        if (SubProgram* built = BuildSubProgram(sub, propertyNames, owner))
            program->AddVariant(built);
    }
    return program;
}

SubProgram* BuildSubProgram(const SerializedSubProgram& source, dynamic_array<FastPropertyName>& propertyNames, Shader* owner)
{
    if (!SuitsDevice(source))
        return nullptr;
    const uint8_t* storedCode = source.m_ProgramCode.data();
    const size_t storedCodeSize = source.m_ProgramCode.size();
    if (source.m_BlobIndex == SerializedSubProgram::kNoBlobData)
        return BuildSubProgramFromRecord(source, storedCode, storedCodeSize, propertyNames, owner);
    // A stored type of 0 decides nothing, as the blob entry carries its own type, checked further
    // down. Any other type that is unsupported ends the work before the blob is touched.
    if (source.m_GpuProgramType != 0 && !CheckGpuProgramType(source.m_GpuProgramType, owner))
        return nullptr;
    const uint8_t* entry = nullptr;
    uint32_t entrySize = 0;
    // A missing entry does not lose the variant: it is built from the code in the stored record.
    // The warning is left out on the null renderer. Past this point `owner` is known not to be
    // null.
    if (!owner || !owner->GetProgramBlobEntry(source.m_BlobIndex, entry, entrySize))
    {
        if (CurrentDeviceType() != kGfxRendererNull)
            LogBuildWarning(Format("Failed to find expected binary shader data in '%s'.", OwnerName(owner)), owner);
        return BuildSubProgramFromRecord(source, storedCode, storedCodeSize, propertyNames, owner);
    }
    const int32_t blobType = GetBlobProgramType(entry, entry + entrySize);
    // An entry that is too short or has too low a first word reports type 0. The variant is then
    // dropped, without falling back to the stored code.
    if (blobType == 0 || !CheckGpuProgramType(blobType, owner))
        return nullptr;
    EntryRecord read;
    if (gPassEntryCache)
    {
        const auto found = gPassEntryCache->records.find(source.m_BlobIndex);
        if (found != gPassEntryCache->records.end())
            read = found->second;
    }
    // Device programs made during the build (and dropped when unsupported)
    // would leave the remembered variant behind: those devices build each stage.
    const bool reuseBuilt = CurrentDeviceType() != 13;
    // If the vertex and fragment stages both name entry 5, the first reads and builds it and the
    // second gets a sibling of that variant here. When no sibling can be made, the code below
    // builds again from the cached record.
    if (read.built && reuseBuilt)
    {
        if (SubProgram* sibling = read.built->CreateSibling())
            return sibling;
    }
    const bool cached = read.record != nullptr;
    if (!cached)
    {
        int32_t codeOffset = 0;
        // The code is not copied: the offset found here is counted from the start of the entry, so
        // `read.code` points into the blob. The entry's keywords are read against the owner's
        // keyword space.
        read.record = LoadSubProgramFromBlobEntryWithoutCode(entry, entry + entrySize, codeOffset, read.codeSize, owner->GetKeywordSpace());
        read.code = entry + codeOffset;
    }
    // A failed read is not put in the cache, so another stage naming this entry tries again and
    // warns again.
    if (!read.record)
    {
        LogBuildWarning(Format("Failed to load GpuProgram from binary shader data in '%s'.", OwnerName(owner)), owner);
        return BuildSubProgramFromRecord(source, storedCode, storedCodeSize, propertyNames, owner);
    }
    // The entry describes the whole variant, its own requirements included.
    SubProgram* built = SuitsDevice(*read.record)
                            ? BuildSubProgramFromRecord(*read.record, read.code, read.codeSize, propertyNames, owner)
                            : nullptr;
    if (cached)
    {
        // A cached record came from the running pass's cache.
        const auto found = gPassEntryCache->records.find(source.m_BlobIndex);
        // Fills in the variant when the record was cached without one, for example because the
        // first stage's build failed. The record is already in `owned` and must not be added
        // again.
        if (reuseBuilt && found != gPassEntryCache->records.end() && !found->second.built)
            found->second.built = built;
        return built;
    }
    if (gPassEntryCache)
    {
        read.built = reuseBuilt ? built : nullptr;
        // The record is cached even when no variant came of it, which spares later stages the
        // reading. The two lists are changed together: a record missing from `owned` would never
        // be deleted.
        gPassEntryCache->records.insert(source.m_BlobIndex, read);
        gPassEntryCache->owned.push_back(read.record);
    }
    else
    {
        DeleteBlobSubProgram(read.record);
    }
    return built;
}

bool CheckGpuProgramType(int32_t programType, const Shader*)
{
    return IsGpuProgramTypeUnsupported(programType) == 0;
}

int32_t GetBlobProgramType(const uint8_t* begin, const uint8_t* end)
{
    // An entry starts with two 32-bit words, the second being the program type, so anything under
    // 8 bytes gives 0. The words are copied out because the entry need not be aligned for direct
    // reads.
    if (!begin || end - begin < 8)
        return 0;
    uint32_t words[2];
    std::memcpy(words, begin, sizeof(words));
    if (words[0] < 201609010u)
        return 0;
    return static_cast<int32_t>(words[1]);
}

Shader* FindShaderForReference(const core::string& name, ShaderDependencyList& dependencies, bool baked)
{
    Shader* found = nullptr;
    // A baked build looks only through its list and never asks the script mapper. Each candidate
    // is parsed before its name is compared, so shaders listed ahead of the match get parsed too.
    // A reference also matches under the name the mapper gives as current, when there is one.
    if (baked)
    {
        const char* newName = ScriptMapper::FindCurrentShaderName(name.c_str());
        for (const PPtr<Shader>& dependency : dependencies)
        {
            Shader* shader = dependency.Resolve();
            if (!shader)
                continue;
            shader->ParseIfNeeded();
            if (name == shader->GetName() || (newName && std::strcmp(newName, shader->GetName()) == 0))
            {
                found = shader;
                break;
            }
        }
    }
    else if (ScriptMapper* mapper = GetScriptMapper())
    {
        found = mapper->FindShader(name.c_str());
    }
    if (!found)
        return nullptr;
    // May run a whole build of the found shader inside the current one. It is needed for shaders
    // from the mapper, so that callers can use the runtime form straight away.
    found->ParseIfNeeded();
    if (!baked)
    {
        const int32_t id = found->GetInstanceID();
        // Compared by instance ID, so a shader referenced several times is listed once.
        const bool listed = std::any_of(dependencies.begin(), dependencies.end(),
                                        [id](const PPtr<Shader>& entry) { return entry.GetInstanceID() == id; });
        if (!listed)
            dependencies.push_back(PPtr<Shader>::FromInstanceID(id));
    }
    return found;
}

bool FindShaderAssetForRunningBuild(const char* name, const RuntimeShader** runtimeForm)
{
    *runtimeForm = nullptr;
    if (!gRunningBuild || !name)
        return false;
    Shader* shader = FindShaderForReference(core::string(name, kMemTempAlloc), *gRunningBuild->dependencies, gRunningBuild->baked);
    if (!shader)
        return false;
    *runtimeForm = shader->IsSupported() ? shader->GetParsedForm() : nullptr;
    // True with a null form means the shader exists but its drawing is the error shader's; false
    // means that no build runs or the name was not found.
    return true;
}
