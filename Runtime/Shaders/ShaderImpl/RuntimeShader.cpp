/*
 * Builds the runtime side of a shader: it adds the fallback's sub-shaders, drops those left
 * unsupported, gathers the properties that drive render state and picks the sub-shaders to draw
 * with. ResolveFallback appends to the list, ResolveDependencies prunes it, and SelectSubShaders
 * stores indices into it, so the list must not change after selection without selecting again.
 * SubShader::Analyse works out the group masks and flags that the selection reads. The current
 * pipeline name and the list of shaders registered for reference are process-wide state used along
 * the way.
 */
#include <cctype>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderBuild.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderText.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kRuntimeShaderSourceFile = "Runtime/Shaders/ShaderImpl/ShaderImpl";

// Null until the first SetCurrentRenderPipelineName; the getter returns an empty name in the
// meantime.
core::string* gCurrentRenderPipelineName = nullptr;

struct ShaderReference
{
    core::string name{kMemShader};
    // Not owned: clearing the list leaves the shader alone, so the shader must outlive its entry.
    const RuntimeShader* runtimeForm = nullptr;
};
} // namespace

// The specialisation has to stand outside the unnamed namespace, where the template lives, and
// ahead of the first use of an array of this type.
template <>
struct IsTriviallyRelocatable<ShaderReference> : std::true_type
{
};

namespace
{
dynamic_array<ShaderReference>* gShadersForReference = nullptr;

void AddUnique(dynamic_array<FastPropertyName>& names, FastPropertyName name)
{
    for (FastPropertyName existing : names)
    {
        if (existing == name)
            return;
    }
    names.push_back(name);
}

void LogUndefinedQueue(const ShaderOwner* owner, ShaderTagID queueTag)
{
    const core::string queue = ShaderTags::TagIdToName(queueTag);
    const core::string message = Format("Shader %s uses undefined Queue: '%s'", owner && owner->name ? owner->name : "Unknown", queue.c_str());
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kRuntimeShaderSourceFile, __LINE__);
    entry.instanceID = owner ? owner->instanceID : 0;
    SubmitLogEntry(entry);
}
} // namespace

RuntimeShader::RuntimeShader() = default;

RuntimeShader::~RuntimeShader()
{
    if (m_DefaultProperties)
    {
        m_DefaultProperties->~ShaderPropertySheet();
        FreeMemory(m_DefaultProperties, kMemShader);
    }
    for (SubShader* subShader : removedSubShaders)
        SubShader::Destroy(subShader);
    for (SubShader* subShader : subShaders)
        SubShader::Destroy(subShader);
}

// Takes ownership of the sheet. It must have been constructed in a kMemShader block, because it is
// destroyed and freed that way here and in the destructor, and it must not be the sheet already
// held, which is freed first. Null just drops the current one.
void RuntimeShader::SetDefaultProperties(ShaderPropertySheet* sheet)
{
    if (m_DefaultProperties)
    {
        m_DefaultProperties->~ShaderPropertySheet();
        FreeMemory(m_DefaultProperties, kMemShader);
    }
    m_DefaultProperties = sheet;
}

// Without default properties the result is an empty sheet. The caller owns it and has to run its
// destructor and free the block with the same label; null means the allocation failed.
ShaderPropertySheet* RuntimeShader::CreatePropertySheetCopy(MemLabelId label) const
{
    void* memory = AllocateMemory(sizeof(ShaderPropertySheet), alignof(ShaderPropertySheet), label, 0, __FILE__, __LINE__);
    if (!memory)
        return nullptr;
    return m_DefaultProperties ? new (memory) ShaderPropertySheet(*m_DefaultProperties) : new (memory) ShaderPropertySheet(label);
}

void RuntimeShader::ResolveFallback(const SerializedShader& source, bool)
{
    if (source.m_FallbackName.empty())
        return;
    const RuntimeShader* fallback = nullptr;
    // False means that no shader has this name; true with a null form means that the name is known
    // but has no runtime form to copy from.
    if (!FindShaderForReference(source.m_FallbackName.c_str(), &fallback))
    {
        ConsolePrintf("Shader '%s': fallback shader '%s' not found\n", source.m_Name.c_str(), source.m_FallbackName.c_str());
        return;
    }
    if (!fallback)
    {
        ConsolePrintf("Shader '%s': failed to set fallback shader '%s'\n", source.m_Name.c_str(), source.m_FallbackName.c_str());
        return;
    }
    // The fallback's own fallback is already among its sub-shaders.
    for (SubShader* subShader : fallback->subShaders)
    {
        // Each shader destroys its own sub-shaders, so the fallback's cannot be shared and are
        // copied. They go to the end of the list, which lets this shader's own sub-shaders win
        // wherever the first match is taken.
        SubShader* copy = SubShader::CreateCopy(*subShader);
        if (!copy)
            continue;
        copy->fromFallback = true;
        subShaders.push_back(copy);
    }
}

void RuntimeShader::ResolveDependencies(const SerializedShader& source, bool)
{
    for (const SerializedShaderDependency& dependency : source.m_Dependencies)
    {
        // The shader found is not kept; the lookup only serves to report a missing dependency.
        const RuntimeShader* found = nullptr;
        if (!FindShaderForReference(dependency.to.c_str(), &found))
            ConsolePrintf("Shader '%s': dependency '%s' shader '%s' not found\n", source.m_Name.c_str(), dependency.from.c_str(),
                          dependency.to.c_str());
    }
    // Pruning comes first so that properties used only by discarded passes do not reach the
    // collected names.
    RemoveUnsupportedSubShaders();
    CollectStatePropertyNames();
}

void RuntimeShader::RemoveUnsupportedSubShaders()
{
    // Goes backwards so that an erase moves only entries already visited: removing index 1 of
    // three shifts the last one down to 1, and the loop goes on with 0.
    for (size_t i = subShaders.size(); i-- > 0;)
    {
        if (subShaders[i]->RemoveUnsupportedPasses(name.c_str()))
            continue;
        removedSubShaders.push_back(subShaders[i]);
        subShaders.erase(subShaders.begin() + i);
    }
    for (SubShader* subShader : removedSubShaders)
        SubShader::Destroy(subShader);
    // The destructor also destroys whatever is in this list, so it must not keep the freed
    // pointers.
    removedSubShaders.clear();
}

void RuntimeShader::CollectStatePropertyNames()
{
    for (SubShader* subShader : subShaders)
    {
        for (Pass* pass : subShader->passes)
        {
            ShaderState& state = pass->state;
            auto collect = [this, &state](const ShaderFloatValue& value) {
                if (!value.IsDynamicProperty())
                    return;
                AddUnique(state.statePropertyNames, value.property);
                // Marks the pass when a property it reads has no float default in the shader. With
                // no default sheet at all, every property-driven value counts as absent.
                if (!m_DefaultProperties || !m_DefaultProperties->FindFloat(ShaderPropertyID{value.property.index}))
                    state.usesAbsentProperties = true;
            };
            for (int target = 0; target < state.GetBlendTargetCount(); ++target)
            {
                const ShaderBlendTarget& blend = state.blend[target];
                for (const ShaderFloatValue* value : {&blend.srcBlend, &blend.destBlend, &blend.srcBlendAlpha, &blend.destBlendAlpha,
                                                      &blend.blendOp, &blend.blendOpAlpha, &blend.colMask})
                    collect(*value);
            }
            for (const ShaderFloatValue* value : {&state.alphaToMask, &state.zWrite, &state.zTest, &state.culling, &state.offsetUnits,
                                                  &state.offsetFactor, &state.zClip, &state.stencilReadMask, &state.stencilWriteMask})
                collect(*value);
            for (const ShaderStencilOps* ops : {&state.stencilOp, &state.stencilOpFront, &state.stencilOpBack})
            {
                for (const ShaderFloatValue* value : {&ops->comp, &ops->pass, &ops->fail, &ops->zFail})
                    collect(*value);
            }
            // Each pass keeps its own list, and the shader holds the union without duplicates.
            for (FastPropertyName stateName : state.statePropertyNames)
                AddUnique(statePropertyNames, stateName);
        }
    }
}

void RuntimeShader::SelectSubShaders(const ShaderOwner* owner)
{
    // Has to run first: passGroupMask and lit, read below, are worked out there.
    for (SubShader* subShader : subShaders)
        subShader->Analyse(owner && owner->name ? owner->name : nullptr, owner ? owner->instanceID : 0);

    hasLitPasses = 0;
    for (const SubShader* subShader : subShaders)
        hasLitPasses |= subShader->lit ? 1 : 0;
    // -1 means the shader sets no limit of its own and follows the global one.
    const int32_t effectiveLOD = shaderLOD == -1 ? GetGlobalMaximumShaderLOD() : shaderLOD;
    activeSubShader = -1;

    // A sub-shader needs at least one pass and a LOD within the limit: with a limit of 200, one of
    // LOD 300 is passed over and one of 150 is taken. Without a RenderPipeline tag it fits any
    // pipeline; with one, the tag must equal the current pipeline's name exactly.
    auto eligible = [effectiveLOD](const SubShader& subShader) {
        if (subShader.passCount < 1 || subShader.lod > effectiveLOD)
            return false;
        if (!subShader.tags.Has(gShaderTagRenderPipeline))
            return true;
        return ShaderTags::TagIdToName(subShader.tags.Find(gShaderTagRenderPipeline)) == GetCurrentRenderPipelineName();
    };
    for (int group = 0; group < kShaderPassGroupCount; ++group)
    {
        firstSubShaderForGroup[group] = -1;
        for (size_t i = 0; i < subShaders.size(); ++i)
        {
            if (!eligible(*subShaders[i]))
                continue;
            // The first eligible sub-shader becomes the active one even if it serves no pass
            // group.
            if (activeSubShader == -1)
                activeSubShader = static_cast<int32_t>(i);
            if ((subShaders[i]->passGroupMask & (1u << group)) != 0)
            {
                firstSubShaderForGroup[group] = static_cast<int32_t>(i);
                break;
            }
        }
        // Group 1 keeps its sub-shader wherever it stands. Any other group gives way when a lower
        // group, group 1 included, found an earlier sub-shader. If sub-shader 0 serves only group
        // 0 and sub-shader 1 serves group 2, group 2 is reset to -1; had sub-shader 0 served both,
        // both would stay.
        if (group == 1 || firstSubShaderForGroup[group] == -1)
            continue;
        for (int lower = 0; lower < group; ++lower)
        {
            if (firstSubShaderForGroup[lower] != -1 && firstSubShaderForGroup[lower] < firstSubShaderForGroup[group])
            {
                firstSubShaderForGroup[group] = -1;
                break;
            }
        }
    }
    // With nothing eligible the first sub-shader is used all the same. The list may also be empty,
    // which is why the defaults below are set and the list is tested before it is indexed.
    if (activeSubShader == -1)
        activeSubShader = 0;

    renderQueue = kDefaultRenderQueue;
    ignoreProjector = 0;
    disableBatching = 0;
    if (subShaders.empty())
        return;
    const SubShader& active = *subShaders[static_cast<size_t>(activeSubShader)];
    if (const ShaderTagID queue = active.tags.Find(gShaderTagQueue))
    {
        int32_t parsed = 0;
        // A queue text that cannot be parsed is logged and leaves the default queue in place.
        if (ParseRenderQueue(ShaderTags::TagIdToName(queue).c_str(), parsed))
            renderQueue = parsed;
        else
            LogUndefinedQueue(owner, queue);
    }
    ignoreProjector = active.tags.Find(gShaderTagIgnoreProjector) == gShaderTagTrue ? 1 : 0;
    const ShaderTagID batching = active.tags.Find(gShaderTagDisableBatching);
    // 1 for the true tag, 2 for the LOD fading one, and 0 when the tag is absent or has another
    // value.
    disableBatching = batching == gShaderTagTrue ? 1 : (batching != 0 && batching == gShaderTagLodFading ? 2 : 0);
}

void SubShader::Analyse(const char* ownerName, int32_t ownerInstanceID)
{
    passGroupMask = 0;
    forwardAddUsesShadows = false;
    lit = false;
    bool hasAlwaysPass = false;
    for (Pass* pass : passes)
    {
        const int32_t type = pass->state.passType;
        const int32_t group = PassGroupOfPassType(type);
        if (group >= 0)
            passGroupMask |= 1u << group;
        // 0xD is binary 1101, so groups 0, 2 and 3 count as lit and group 1 does not: a mask of 2
        // gives false, a mask of 6 gives true.
        lit = (passGroupMask & 0xDu) != 0;
        if (type == kPassTypeForwardBase && (pass->optionFlags & kPassOptionOnlyDirectional) != 0)
            forwardBaseOnlyDirectional = true;
        if (type == kPassTypeForwardAdd)
        {
            hasForwardAddPass = true;
            bool shadows = pass->tags.Has(gShaderTagShadowSupport);
            // Shadow support comes from the pass's tag or from a program with variants that use
            // keywords past the first 32 bits. Program slots may be null.
            for (Program* program : pass->state.programs)
                shadows = shadows || (program && program->HasVariantsBeyondFirstKeywords());
            forwardAddUsesShadows = forwardAddUsesShadows || shadows;
        }
        hasAlwaysPass = hasAlwaysPass || type == kPassTypeAlways;
    }
    // When no pass belongs to a group but an Always pass exists, the sub-shader stands in for
    // groups 0 and 2 (5 is binary 101). The lit flag was settled in the loop above, so it stays
    // false.
    if (passGroupMask == 0 && hasAlwaysPass)
        passGroupMask = 5;
    shadowCasterPass = -1;
    for (size_t i = 0; i < passes.size(); ++i)
    {
        // The first pass whose LightMode is the shadow caster wins; -1 remains when there is none.
        const ShaderTagID lightMode = passes[i]->tags.Find(gShaderTagLightMode);
        if (lightMode != 0 && lightMode == gShaderTagShadowCaster)
        {
            shadowCasterPass = static_cast<int32_t>(i);
            break;
        }
    }
    // The tag can only turn casting off; otherwise the flag keeps the value it had.
    if (tags.Find(gShaderTagForceNoShadowCasting) == gShaderTagTrue)
        castsShadows = false;
    // -1 stands for no queue of its own, also after a text that cannot be parsed;
    // GetSubShaderQueue then answers with the shader's queue.
    renderQueue = -1;
    if (const ShaderTagID queue = tags.Find(gShaderTagQueue))
    {
        int32_t parsed = 0;
        if (ParseRenderQueue(ShaderTags::TagIdToName(queue).c_str(), parsed))
            renderQueue = parsed;
        else
        {
            const ShaderOwner owner{ownerName, ownerInstanceID};
            LogUndefinedQueue(&owner, queue);
        }
    }
}

ShaderTagID RuntimeShader::FindSubShaderTag(ShaderTagID tagName, bool activeOnly) const
{
    if (activeOnly)
    {
        // Also covers a shader without sub-shaders, where the selection leaves the active index at
        // 0.
        if (activeSubShader < 0 || activeSubShader >= GetSubShaderCount())
            return 0;
        return subShaders[static_cast<size_t>(activeSubShader)]->tags.Find(tagName);
    }
    // Takes the first sub-shader that has the tag, whether or not it is eligible for drawing.
    for (const SubShader* subShader : subShaders)
    {
        if (subShader->tags.Has(tagName))
            return subShader->tags.Find(tagName);
    }
    return 0;
}

int32_t RuntimeShader::GetSubShaderQueue(int32_t index) const
{
    if (index < 0 || index >= GetSubShaderCount())
        return renderQueue;
    const int32_t queue = subShaders[static_cast<size_t>(index)]->renderQueue;
    return queue == -1 ? renderQueue : queue;
}

// Reads a queue name in any letter case with an optional offset: "Geometry" gives 2000,
// "Transparent-100" gives 2900 and "Geometry 5" gives 2005. Text after the digits is ignored, but
// a name followed by anything other than an offset is refused. On false the output is left
// untouched.
bool ParseRenderQueue(const char* text, int32_t& queue)
{
    static const struct
    {
        const char* name;
        int32_t base;
    } kQueues[] = {{"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
    if (!text)
        return false;
    core::string upper(text, kMemTempAlloc);
    // The cast matters because toupper is undefined for negative char values.
    for (size_t i = 0; i < upper.size(); ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    for (const auto& candidate : kQueues)
    {
        const size_t length = std::strlen(candidate.name);
        if (std::strncmp(upper.c_str(), candidate.name, length) != 0)
            continue;
        const char* rest = upper.c_str() + length;
        if (*rest == 0)
        {
            queue = candidate.base;
            return true;
        }
        const char* at = rest;
        while (*at == ' ' || *at == '\t')
            ++at;
        bool negative = false;
        if (*at == '+' || *at == '-')
            negative = *at++ == '-';
        if (!std::isdigit(static_cast<unsigned char>(*at)))
            continue;
        int64_t number = 0;
        // Stopping once the number reaches 100000000 caps it at 999999999, so adding the base
        // still fits in 32 bits. Further digits are skipped.
        while (std::isdigit(static_cast<unsigned char>(*at)) && number < 100000000)
            number = number * 10 + (*at++ - '0');
        queue = candidate.base + static_cast<int32_t>(negative ? -number : number);
        return true;
    }
    return false;
}

const core::string& GetCurrentRenderPipelineName()
{
    static const core::string kNoPipeline(kMemShader);
    return gCurrentRenderPipelineName ? *gCurrentRenderPipelineName : kNoPipeline;
}

// Null sets an empty name. Eligibility is tested while sub-shaders are selected, so a change has
// no effect on a shader until SelectSubShaders runs for it again.
void SetCurrentRenderPipelineName(const char* pipeline)
{
    if (!gCurrentRenderPipelineName)
    {
        void* memory = AllocateMemory(sizeof(core::string), alignof(core::string), kMemShader, 0, __FILE__, __LINE__);
        if (!memory)
            return;
        gCurrentRenderPipelineName = new (memory) core::string(kMemShader);
    }
    *gCurrentRenderPipelineName = pipeline ? pipeline : "";
}

bool FindShaderForReference(const char* shaderName, const RuntimeShader** runtimeForm)
{
    *runtimeForm = nullptr;
    if (!shaderName)
        return false;
    // Registered shaders come before the asset lookup, and the earliest entry wins when a name was
    // registered twice. An entry registered with a null form still returns true.
    if (gShadersForReference)
    {
        for (const ShaderReference& reference : *gShadersForReference)
        {
            if (reference.name == shaderName)
            {
                *runtimeForm = reference.runtimeForm;
                return true;
            }
        }
    }
    return FindShaderAssetForRunningBuild(shaderName, runtimeForm);
}

void RegisterShaderForReference(const char* shaderName, const RuntimeShader* runtimeForm)
{
    if (!gShadersForReference)
    {
        void* memory = AllocateMemory(sizeof(dynamic_array<ShaderReference>), alignof(dynamic_array<ShaderReference>), kMemShader, 0, __FILE__,
                                      __LINE__);
        if (!memory)
            return;
        gShadersForReference = new (memory) dynamic_array<ShaderReference>(kMemShader);
    }
    // Appends without looking for an existing entry of the same name, so a later registration does
    // not replace an earlier one.
    ShaderReference& reference = gShadersForReference->emplace_back();
    reference.name = shaderName;
    reference.runtimeForm = runtimeForm;
}

void ClearShadersForReference()
{
    if (!gShadersForReference)
        return;
    gShadersForReference->~dynamic_array<ShaderReference>();
    FreeMemory(gShadersForReference, kMemShader);
    // Back to null, so lookups go straight to the assets and the next registration builds a new
    // list.
    gShadersForReference = nullptr;
}
