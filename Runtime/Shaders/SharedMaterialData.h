#pragma once
// The live state of a material that drawing reads: the property sheet built
// for its shader, the keyword set, tags, disabled passes and the two hashes
// that let render code reuse GPU state. Reference counted: render jobs hold
// references while the main thread goes on changing the material, which
// copies the data before writing whenever anyone else holds it.
#include <cstdint>
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/ThreadSharedObject.h"
#include "Runtime/Utilities/dynamic_array.h"

class CameraGrabState;
class Pass;
class Shader;
class SubProgram;
struct RenderStateOverride;
struct ShaderPassContext;

enum SharedMaterialDataFlags : uint8_t
{
    kMaterialPropertiesBuilt = 1u << 0,
    kMaterialInstancingVariants = 1u << 1,
    kMaterialHashesOutOfDate = 1u << 2,
};

struct SharedMaterialData : ThreadSharedObject
{
    explicit SharedMaterialData(MemLabelId label);
    // A copy holding one reference.
    SharedMaterialData(MemLabelId label, const SharedMaterialData& other);

    bool IsBuilt() const { return (flags & kMaterialPropertiesBuilt) != 0; }
    bool HashesOutOfDate() const { return (flags & kMaterialHashesOutOfDate) != 0; }
    // Built with current hashes: the only state handed to other threads.
    bool IsReady() const { return IsBuilt() && !HashesOutOfDate(); }
    void SetFlag(uint8_t flag, bool on) { flags = on ? uint8_t(flags | flag) : uint8_t(flags & ~flag); }

    // Applies a pass with data held built and hashed (render jobs): the
    // context draws with the data's keywords added for the call. The vertex
    // channels the draw must provide, 0xFFFFFFFF when nothing was set up.
    static uint32_t ApplyPass(const SharedMaterialData& data, ShaderPassContext& context, Shader* shader, Pass& pass, int32_t passIndex,
                              CameraGrabState* cameraGrab, SubProgram** outPrograms, const RenderStateOverride* stateOverride);

    // 0 when the name has no tag.
    ShaderTagID FindTag(ShaderTagID name) const;
    // A value above 0 inserts or replaces the name's tag, else removes it.
    void SetTag(ShaderTagID name, ShaderTagID value);

    Shader* shader = nullptr;
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;
    uint32_t valueHash = 0;
    uint32_t stateKey = 0;
    uint8_t flags = 0;
    int32_t ownerMaterialID = 0;
    dynamic_array<ShaderTagID> disabledPassIDs;
    // Sorted by name id.
    dynamic_array<ShaderTagPair> stringTags;

protected:
    ~SharedMaterialData() override = default;
};

// Debug builds check that material data is only written on the main thread.
void AssertMaterialWriteOnMainThread();
