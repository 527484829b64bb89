/*
 * Decides which passes of a sub-shader the current device can run, and manages the lifetime of
 * passes, sub-shaders and the programs they hold. RemoveUnsupportedPasses sends each pass through
 * PassSupported, which tests programs and blend state, and a pass that fails takes related passes
 * with it. Passes are reference counted so that copied sub-shaders can share them, with one
 * reference per entry in a pass list. The light-mode table and the shadow-caster index hold
 * positions in that list, so they must be rebuilt whenever passes move.
 */
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include <cctype>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderBuildRules.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
template <class T, class... Args>
T* NewShaderObject(Args&&... args)
{
    // Passing alignof(T) keeps over-aligned types correctly placed. A failed allocation gives
    // null, so callers must test the result.
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemShader, 0, __FILE__, __LINE__);
    return memory ? new (memory) T(static_cast<Args&&>(args)...) : nullptr;
}

template <class T>
void DeleteShaderObject(T* object)
{
    if (!object)
        return;
    // Destructor and free are separate steps because the memory came from AllocateMemory; the
    // label must be the one used there.
    object->~T();
    FreeMemory(object, kMemShader);
}

void PrintShaderWarning(const char* text)
{
    ConsolePrintf("WARNING: Shader ");
    // The text goes through "%s" so that a percent sign in a shader or pass name is not taken as a
    // format code.
    ConsolePrintf("%s", text);
}

// The tag's value text, upper-cased, contains the word.
bool TagValueContains(const ShaderTagMap& tags, ShaderTagID name, const char* word)
{
    // The word must be given in upper case, since only the tag's text is converted. It is a
    // substring match, so one tag value can carry several words.
    const ShaderTagID value = tags.Find(name);
    if (value == 0)
        return false;
    core::string text = ShaderTags::TagIdToName(value);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    return std::strstr(text.c_str(), word) != nullptr;
}

bool IsConstantIn(const ShaderFloatValue& value, int lowest, int highest)
{
    // Stored values may be any float: out-of-range ones saturate.
    const int code = TruncateStateValue(value.value, INT32_MIN, INT32_MAX);
    // NaN becomes INT32_MIN and so lies outside the ranges tested here; 4.9 truncates to 4 and
    // counts as inside 3 to 4.
    return code >= lowest && code <= highest;
}

// Whether the device can blend the way the state asks.
bool BlendStateSupported(const ShaderState& state, const GraphicsCaps& caps)
{
    if (state.separateBlend && !caps.hasIndependentBlend)
        return false;
    for (int target = 0; target < state.GetBlendTargetCount(); ++target)
    {
        const ShaderBlendTarget& blend = state.blend[target];
        const int colour = TruncateStateValue(blend.blendOp.value, INT32_MIN, INT32_MAX);
        const int alpha = TruncateStateValue(blend.blendOpAlpha.value, INT32_MIN, INT32_MAX);
        // Operations are grouped by number: 3 to 4 need min/max support, 5 to 20 logic operations
        // and 21 to 35 advanced blending.
        if ((IsConstantIn(blend.blendOp, 3, 4) || IsConstantIn(blend.blendOpAlpha, 3, 4)) && !caps.hasBlendMinMax)
            return false;
        if (IsConstantIn(blend.blendOp, 5, 20) && !caps.hasBlendLogicOps)
            return false;
        if (IsConstantIn(blend.blendOp, 21, 35) && (!caps.hasBlendAdvanced || alpha != colour))
            return false;
        // An advanced operation must be the same for colour and alpha. Colour 0 with alpha 21
        // passes the test above, which looks at colour, and is refused here.
        if (IsConstantIn(blend.blendOpAlpha, 21, 35) && alpha != colour)
            return false;
    }
    return true;
}

bool PassSupported(const Pass& pass, const char* shaderName)
{
    // Grab passes are accepted before the program checks, so they need no vertex or fragment
    // program.
    if (pass.kind == kPassKindGrab)
        return true;
    const char* name = shaderName ? shaderName : "";
    if (!pass.state.programs[kShaderStageVertex])
    {
        const core::string text = Format("Unsupported: '%s' - Pass '%s' has no vertex shader\n", name, pass.name.c_str());
        PrintShaderWarning(text.c_str());
        return false;
    }
    if (!pass.state.programs[kShaderStageFragment])
    {
        const core::string text = Format("Unsupported: '%s' - Pass '%s' has no fragment shader\n", name, pass.name.c_str());
        PrintShaderWarning(text.c_str());
        return false;
    }
    return !pass.state.hasUnsupportedProgram && BlendStateSupported(pass.state, GetGraphicsCaps());
}
} // namespace

int32_t PassGroupOfPassType(int32_t passType)
{
    // Results 0 to 5 serve as bit positions in RemoveUnsupportedPasses and must stay below
    // kShaderPassGroupCount. Types that share a number are dropped together.
    switch (passType)
    {
    case kPassTypeVertex: return 0;
    case kPassTypeVertexLM:
    case kPassTypeVertexLMRGBM: return 1;
    case kPassTypeForwardBase:
    case kPassTypeForwardAdd: return 2;
    case kPassTypePrePassBase:
    case kPassTypePrePassFinal: return 3;
    case kPassTypeDeferred: return 4;
    case kPassTypeMotionVectors: return 5;
    default: return -1;
    }
}

ShaderState::~ShaderState()
{
    for (Program*& program : programs)
    {
        if (program)
            program->Release();
        program = nullptr;
    }
}

void ShaderState::SetProgram(int stage, Program* program)
{
    if (stage <= 0 || stage >= kStageCount)
        return;
    // The old program's reference is given up and the new one is stored without adding any, so the
    // caller hands over its own reference.
    if (programs[stage])
        programs[stage]->Release();
    programs[stage] = program;
}

Pass* Pass::Create(int32_t kind)
{
    // Pass keeps its constructor and destructor private, so the file's object helpers cannot be
    // used and Create and Release repeat their steps.
    void* memory = AllocateMemory(sizeof(Pass), alignof(Pass), kMemShader, 0, __FILE__, __LINE__);
    return memory ? new (memory) Pass(kind) : nullptr;
}

void Pass::Release()
{
    if (--m_RefCount != 0)
        return;
    this->~Pass();
    FreeMemory(this, kMemShader);
}

void Pass::ComputeOptionFlags()
{
    // Starting from zero lets this run again on the same pass, as each support check does, without
    // keeping old bits.
    optionFlags = 0;
    if (TagValueContains(tags, gShaderTagRequireOptions, "SOFTVEGETATION"))
        optionFlags |= kPassOptionSoftVegetation;
    if (TagValueContains(tags, gShaderTagPassFlags, "ONLYDIRECTIONAL"))
        optionFlags |= kPassOptionOnlyDirectional;
}

SubShader::~SubShader()
{
    for (Pass* pass : passes)
        pass->Release();
}

SubShader* SubShader::Create()
{
    return NewShaderObject<SubShader>();
}

SubShader* SubShader::CreateCopy(const SubShader& source)
{
    SubShader* copy = Create();
    if (!copy)
        return nullptr;
    for (Pass* pass : source.passes)
    {
        // The copy's destructor releases every pass it lists, so each shared pass needs a
        // reference of its own here.
        pass->AddRef();
        copy->passes.push_back(pass);
    }
    copy->lightModePassTable = source.lightModePassTable;
    copy->passCount = source.passCount;
    copy->tags.pairs = source.tags.pairs;
    copy->lod = source.lod;
    copy->castsShadows = source.castsShadows;
    copy->shadowCasterPass = source.shadowCasterPass;
    return copy;
}

void SubShader::Destroy(SubShader* subShader)
{
    DeleteShaderObject(subShader);
}

void SubShader::AddPass(Pass* pass)
{
    passes.push_back(pass);
    passCount = static_cast<int32_t>(passes.size());
}

void SubShader::FindPassesByName(const char* text, dynamic_array<Pass*>& out) const
{
    for (Pass* pass : passes)
    {
        const char* a = pass->name.c_str();
        const char* b = text;
        while (*a && *b && std::toupper(static_cast<unsigned char>(*a)) == std::toupper(static_cast<unsigned char>(*b)))
        {
            ++a;
            ++b;
        }
        // Both texts must end together, so a prefix is no match: "Base" against "BaseAdd" stops
        // with 'A' left over. The caller must release each pass it receives.
        if (*a == 0 && *b == 0)
        {
            pass->AddRef();
            out.push_back(pass);
        }
    }
}

void SubShader::RemovePassAt(size_t index)
{
    // Later passes move down one place, so a loop must not advance its index after this call.
    // Stored pass positions are stale until rebuilt.
    passes[index]->Release();
    passes.erase(passes.begin() + index);
    passCount = static_cast<int32_t>(passes.size());
}

void SubShader::RebuildLightModePassTable()
{
    dynamic_array<int32_t> lightModes(kMemTempAlloc);
    dynamic_array<const char*> names(kMemTempAlloc);
    lightModes.reserve(passes.size());
    names.reserve(passes.size());
    for (const Pass* pass : passes)
    {
        // Both arrays follow the order of the passes. The name pointers are borrowed from the
        // passes, which stay alive during the call.
        lightModes.push_back(pass->tags.Find(gShaderTagLightMode));
        names.push_back(pass->name.c_str());
    }
    const ShaderTagID unlit = ShaderTags::TagNameToId("SRPDEFAULTUNLIT");
    ShaderBuildRules::BuildLightModePassTable(lightModes.data(), names.data(), passes.size(), unlit, lightModePassTable);
}

int32_t SubShader::FindFirstPassWithLightMode(ShaderTagID lightMode) const
{
    // Id 3 reads entry 2. Id 0 wraps round to a huge entry, which the test for at least 1 turns
    // into -1.
    const size_t entry = static_cast<size_t>(lightMode) - 1;
    return lightMode >= 1 && entry < lightModePassTable.size() ? lightModePassTable[entry] : -1;
}

bool SubShader::RemoveUnsupportedPasses(const char* shaderName)
{
    uint32_t removedGroups = 0;
    uint32_t removedTypes = 0;
    bool removedAny = false;
    for (size_t i = 0; i < passes.size();)
    {
        Pass& pass = *passes[i];
        pass.ComputeOptionFlags();
        if (PassSupported(pass, shaderName))
        {
            ++i;
            continue;
        }
        const ShaderTagID lightMode = pass.tags.Find(gShaderTagLightMode);
        // Losing a pass with no light mode or a vertex-lit one refuses the whole sub-shader at
        // once. Earlier removals stay done and the table is not rebuilt, so it must not be drawn
        // with after false.
        if (lightMode == 0 || lightMode == gShaderTagVertex || lightMode == gShaderTagVertexLM || lightMode == gShaderTagVertexLMRGBM)
            return false;
        const int32_t group = PassGroupOfPassType(pass.state.passType);
        if (group >= 0)
            removedGroups |= 1u << group;
        // Types outside the groups are remembered by type alone. The shift requires a pass type
        // from 0 to 31.
        removedTypes |= 1u << pass.state.passType;
        // This may free the pass, so its light mode and type are read beforehand.
        RemovePassAt(i);
        removedAny = true;
    }
    if (removedAny)
    {
        for (size_t i = 0; i < passes.size();)
        {
            const int32_t type = passes[i]->state.passType;
            const int32_t group = PassGroupOfPassType(type);
            // A group is useful only when complete. If a ForwardAdd pass was removed, bit 2 is
            // set, and ForwardBase passes, also group 2, go as well.
            if ((group >= 0 && (removedGroups & (1u << group)) != 0) || (removedTypes & (1u << type)) != 0)
                RemovePassAt(i);
            else
                ++i;
        }
        // Removal shifted the positions, so the table comes first and the shadow-caster index is
        // then looked up in it.
        RebuildLightModePassTable();
        shadowCasterPass = FindFirstPassWithLightMode(gShaderTagShadowCaster);
    }
    if (passes.size() >= 2)
        return true;
    if (passes.size() == 1)
    {
        // A grab pass left on its own draws nothing, so it is removed and the sub-shader refused.
        if (passes[0]->kind != kPassKindGrab)
            return true;
        RemovePassAt(0);
    }
    const char* name = shaderName ? shaderName : "";
    PrintShaderWarning(Format("Unsupported: '%s' - All passes removed\n", name).c_str());
    PrintShaderWarning("Did you use #pragma only_renderers and omit this platform?\n");
    return false;
}
