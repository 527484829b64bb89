#pragma once
// The runtime form of a shader that drawing uses: sub-shaders holding passes,
// each pass a render state and one program per stage. Passes are shared
// between sub-shaders (plain reference counts: sub-shaders live on the main
// thread); programs are shared with render jobs (atomic counts). Everything
// is allocated under the "Shader" label.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Shaders/BuiltinPerDrawBuffers.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class Program;
class SubProgram;
class ShaderPropertySheet;
struct CachedBlendState;
struct CachedDepthState;
struct CachedRasterState;
struct CachedStencilState;
struct RenderStateOverride;
struct ShaderPassContext;
class CameraGrabState;
struct ShaderOwner;
struct SerializedShader;

// A render-state number: a constant, or read from the property sheets at use.
struct ShaderFloatValue
{
    float value = 0.0f;
    FastPropertyName property;

    ShaderFloatValue() = default;
    explicit ShaderFloatValue(float constant) : value(constant) {}
    bool IsDynamicProperty() const { return property.IsValid() && (static_cast<uint32_t>(property.index) & 0xC0000000u) == 0; }
};

// A render-state value toward zero, then into [lowest, highest]; NaN gives lowest.
int32_t TruncateStateValue(float value, int32_t lowest, int32_t highest);

// The pass groups a sub-shader can serve; -1 for pass types in none.
constexpr int kShaderPassGroupCount = 6;
int32_t PassGroupOfPassType(int32_t passType);

struct ShaderStencilOps
{
    ShaderFloatValue comp{8.0f};
    ShaderFloatValue pass;
    ShaderFloatValue fail;
    ShaderFloatValue zFail;
};

struct ShaderBlendTarget
{
    ShaderFloatValue srcBlend{1.0f};
    ShaderFloatValue destBlend{0.0f};
    ShaderFloatValue srcBlendAlpha{1.0f};
    ShaderFloatValue destBlendAlpha{0.0f};
    ShaderFloatValue blendOp;
    ShaderFloatValue blendOpAlpha;
    ShaderFloatValue colMask{15.0f};
};

// The device's render-state objects for one material key.
struct ShaderStateObjects
{
    int32_t key = 0;
    const CachedBlendState* blend = nullptr;
    const CachedDepthState* depth = nullptr;
    const CachedRasterState* raster = nullptr;
    const CachedStencilState* stencil = nullptr;
};

struct ShaderState
{
    static constexpr int kRenderTargetCount = 8;
    static constexpr int kStageCount = 6;

    ShaderState() = default;
    ~ShaderState();
    ShaderState(const ShaderState&) = delete;
    ShaderState& operator=(const ShaderState&) = delete;

    // The state's own reference to a stage's program (released on destruction).
    void SetProgram(int stage, Program* program);
    // Build time: a usable program is stored with one more reference and its
    // removed keys merged; an unusable one marks the state.
    void AddProgram(int stage, Program* program);
    // After the last AddProgram: purges the variants whose keys were removed.
    void FinishAddingPrograms();
    // The removed keys of every program, added to the state's.
    void MergeRemovedKeys();
    // True when a program still has a variant with a removed key.
    bool HasRemovedVariants() const;
    void PurgeRemovedVariants();

    enum SelectResult
    {
        kSelectUseVariants = 0,
        kSelectUseErrorShader = 1,
        kSelectGiveUp = 2,
    };
    // One variant per stage for the request, excluding variants the device
    // cannot run across all stages and retrying. Giving up queues the owner
    // for a re-check.
    int32_t SelectVariants(const ShaderOwner* owner, SubProgram* variants[kStageCount], const ShaderKeywordSet& request);
    // Blend targets in use: all eight with separate blending, else target 0.
    int GetBlendTargetCount() const { return separateBlend ? kRenderTargetCount : 1; }

    // Converts every value (read from the sheets where it names a property)
    // and asks the device for the four objects.
    void BuildStateObjects(GfxDevice& device, const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                           ShaderStateObjects& out) const;
    // Appends the objects for the key unless it has them; true when appended.
    bool AddStateObjects(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global);
    // The entry of the key, else entry 0; null while the cache is empty.
    const ShaderStateObjects* FindStateObjects(int32_t key) const;
    // The value, looked up in the sheets when it names a property.
    float ReadValue(const ShaderFloatValue& value, const ShaderPropertySheet* material, const ShaderPropertySheet* global) const;

    ShaderFloatValue stencilRef;
    Program* programs[kStageCount] = {};
    bool hasUnsupportedProgram = false;
    dynamic_array<FastPropertyName> statePropertyNames{kMemShader};
    bool usesAbsentProperties = false;
    ShaderBlendTarget blend[kRenderTargetCount];
    ShaderFloatValue alphaToMask;
    bool separateBlend = false;
    ShaderFloatValue zWrite;
    ShaderFloatValue zTest;
    ShaderFloatValue culling;
    ShaderFloatValue offsetUnits;
    ShaderFloatValue offsetFactor;
    ShaderFloatValue zClip{1.0f};
    ShaderFloatValue stencilReadMask{255.0f};
    ShaderFloatValue stencilWriteMask{255.0f};
    ShaderStencilOps stencilOp, stencilOpFront, stencilOpBack;
    int32_t passType = 0;
    int32_t gpuProgramID = -1;
    dynamic_array<ShaderKeywordSet> removedVariantKeys{kMemShader};
    mutable ReadWriteSpinLock removedVariantKeysLock;
    // Entry 0 is made when the pass is built; one more per material key.
    dynamic_array<ShaderStateObjects> stateObjectCache{kMemShader};

private:
    void AddRemovedKeyToPrograms(const ShaderKeywordSet& key);
};

enum PassKind
{
    kPassKindNormal = 0,
    kPassKindGrab = 2,
};

// Option bits of a pass, from its tags.
enum PassOptionFlags : uint32_t
{
    kPassOptionSoftVegetation = 1u << 0,
    kPassOptionOnlyDirectional = 1u << 1,
};

class alignas(64) Pass
{
public:
    // A new pass holds one reference.
    static Pass* Create(int32_t kind);
    void AddRef() { ++m_RefCount; }
    // Destroys and frees the pass at the last reference.
    void Release();
    int32_t GetRefCount() const { return m_RefCount; }

    // Sets the option flags from the "REQUIREOPTIONS" and "PASSFLAGS" tags.
    void ComputeOptionFlags();

    // Applies the pass to the current device for one draw: programs of the
    // variants the context's keywords choose, with their values, then the
    // blend, depth, raster and stencil state. Returns the vertex channels
    // the draw must provide, or 0xFFFFFFFF when nothing was set up to draw.
    // outPrograms (six entries) and stateOverride may be null.
    uint32_t Apply(int32_t stateKey, const ShaderPropertySheet* material, const ShaderPassContext& context, const ShaderOwner* owner,
                   CameraGrabState* cameraGrab, SubProgram** outPrograms, const RenderStateOverride* stateOverride);

    ShaderState state;
    core::string name{kMemShader};
    int32_t kind = kPassKindNormal;
    uint32_t optionFlags = 0;
    ShaderTagMap tags;
    // -1: the default "_GrabTexture".
    FastPropertyName grabTextureName;
    dynamic_array<FastPropertyName> propertyNames{kMemShader};
    bool hasInstancingVariant = false;
    bool hasProceduralInstancingVariant = false;

private:
    explicit Pass(int32_t passKind) : kind(passKind) {}
    ~Pass() = default;
    int32_t m_RefCount = 1;
};

class SubShader
{
public:
    SubShader() = default;
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    static SubShader* Create();
    // The same passes (one more reference each), light-mode table, tags, LOD,
    // shadow casting and shadow-caster pass; the analysis flags start clear.
    static SubShader* CreateCopy(const SubShader& source);
    static void Destroy(SubShader* subShader);

    // Takes over the caller's reference.
    void AddPass(Pass* pass);
    int32_t GetPassCount() const { return passCount; }
    Pass* GetPass(int32_t index) const { return passes[static_cast<size_t>(index)]; }
    // Every pass whose name equals the text ignoring ASCII case, one reference added each.
    void FindPassesByName(const char* name, dynamic_array<Pass*>& out) const;

    // Drops what the device cannot run; false when the sub-shader cannot be used.
    bool RemoveUnsupportedPasses(const char* shaderName);
    // Per light-mode tag id (entry id - 1): the first pass drawing in it, -1
    // for none; a pass without a light mode counts as "SRPDEFAULTUNLIT".
    void RebuildLightModePassTable();
    int32_t FindFirstPassWithLightMode(ShaderTagID lightMode) const;
    // The per-sub-shader step of the selection.
    void Analyse(const char* ownerName, int32_t ownerInstanceID);

    dynamic_array<Pass*> passes{kMemShader};
    dynamic_array<int16_t> lightModePassTable{kMemShader};
    int32_t passCount = 0;
    ShaderTagMap tags;
    int32_t lod = 0;
    uint32_t passGroupMask = 0;
    bool fromFallback = false;
    bool hasForwardAddPass = false;
    bool forwardBaseOnlyDirectional = false;
    bool forwardAddUsesShadows = false;
    bool lit = false;
    bool castsShadows = true;
    int32_t shadowCasterPass = -1;
    int32_t renderQueue = -1;
    // Whether the batched render loop can draw the sub-shader (0) or why not,
    // with the name the reason is about; set by the layout analysis.
    int32_t batchingIssue = 1;
    core::string batchingIssueName{kMemShader};
    PerDrawLayout perDrawLayout;

private:
    void RemovePassAt(size_t index);
};

// Who a shader's messages are about: the asset's name and instance id.
struct ShaderOwner
{
    const char* name = nullptr;
    int32_t instanceID = 0;
};

struct RuntimeShaderDependency
{
    core::string from{kMemShader};
    core::string to{kMemShader};
};
template <>
struct IsTriviallyRelocatable<RuntimeShaderDependency> : std::true_type
{
};

class RuntimeShader
{
public:
    static constexpr int32_t kDefaultRenderQueue = 2000;

    RuntimeShader();
    ~RuntimeShader();
    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;

    // Appends copies of the fallback's sub-shaders (flagged as such).
    void ResolveFallback(const SerializedShader& source, bool baked);
    // Reports missing dependencies, drops unsupported sub-shaders and gathers
    // the properties the render states read.
    void ResolveDependencies(const SerializedShader& source, bool baked);
    // Drops the sub-shaders RemoveUnsupportedPasses refuses (also on re-check).
    void RemoveUnsupportedSubShaders();
    // Active sub-shader, render queue, per-group choices and tag flags.
    void SelectSubShaders(const ShaderOwner* owner);

    // Takes over the sub-shader.
    void AddSubShader(SubShader* subShader) { subShaders.push_back(subShader); }
    int32_t GetSubShaderCount() const { return static_cast<int32_t>(subShaders.size()); }
    SubShader& GetSubShader(int32_t index) const { return *subShaders[static_cast<size_t>(index)]; }
    // A new sheet under the label, filled from the default properties.
    ShaderPropertySheet* CreatePropertySheetCopy(MemLabelId label) const;
    // The tag value in the active sub-shader, or in the first that has it; 0 when absent.
    ShaderTagID FindSubShaderTag(ShaderTagID name, bool activeOnly) const;
    int32_t GetSubShaderQueue(int32_t index) const;
    // Takes over the sheet.
    void SetDefaultProperties(ShaderPropertySheet* sheet);
    const ShaderPropertySheet* GetDefaultProperties() const { return m_DefaultProperties; }
    // The state objects of the key for every pass of every sub-shader.
    void AddStateObjects(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global);
    // A material's render-state key: 0 without state property names, else a
    // hash of the values they read.
    static int32_t ComputeStateKey(const dynamic_array<FastPropertyName>& names, const ShaderPropertySheet* material,
                                   const ShaderPropertySheet* global);

    dynamic_array<SubShader*> subShaders{kMemShader};
    dynamic_array<SubShader*> removedSubShaders{kMemShader};
    int32_t firstSubShaderForGroup[kShaderPassGroupCount] = {-1, -1, -1, -1, -1, -1};
    int32_t activeSubShader = 0;
    int32_t renderQueue = kDefaultRenderQueue;
    int32_t shaderLOD = -1;
    int32_t ignoreProjector = 0;
    int32_t disableBatching = 0;
    int32_t hasLitPasses = 0;
    dynamic_array<FastPropertyName> statePropertyNames{kMemShader};
    core::string name{kMemShader};
    core::string customEditorName{kMemShader};
    core::string fallbackName{kMemShader};
    dynamic_array<RuntimeShaderDependency> dependencies{kMemShader};

private:
    void CollectStatePropertyNames();

    ShaderPropertySheet* m_DefaultProperties = nullptr;
};

// Render queue names with an optional signed offset ("Geometry+1" 2001);
// false for anything else.
bool ParseRenderQueue(const char* text, int32_t& queue);

// The current render pipeline's name ("" without one); sub-shaders tagged
// "RenderPipeline" are used only under the pipeline they name.
const core::string& GetCurrentRenderPipelineName();
void SetCurrentRenderPipelineName(const char* name);
// The interned default grab texture name.
FastPropertyName GetDefaultGrabTextureName();

// Shaders whose variants turned out unusable, by instance id, for the
// re-check that removes the sub-shaders they can no longer draw. The list
// lives under the "Shader" label; shut-down frees its storage.
void QueueShaderRecheck(int32_t instanceID);
const dynamic_array<int32_t>& GetQueuedShaderRechecks();
void ClearQueuedShaderRechecks();
void FreeQueuedShaderRechecks();

// Shaders found by name for fallbacks and dependencies: a found shader
// without a runtime form answers true with a null form.
bool FindShaderForReference(const char* name, const RuntimeShader** runtimeForm);
// The table FindShaderForReference answers from until shader assets can be looked up.
void RegisterShaderForReference(const char* name, const RuntimeShader* runtimeForm);
void ClearShadersForReference();
