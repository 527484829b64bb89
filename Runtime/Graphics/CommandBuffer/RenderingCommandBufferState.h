#pragma once
// The state of one execution of one command buffer: the buffer's side lists
// resolved to objects once, its renderers and meshes added to the camera's
// render-node queue, the built-in targets of the camera being rendered, and
// the temporary render textures the buffer asks for. Made right before the
// execution and destroyed right after it, so temporaries never outlive it.
// Main thread.
#include <cstdint>
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Utilities/dynamic_array.h"

class Material;
class RenderNodeQueue;
class RenderTexture;
class Shader;
class Texture;
struct RenderTargetObjectRef;
struct SharedMaterialData;

constexpr int32_t kBuiltinTargetTypeCount = 20;
// Target types of a target reference.
constexpr int32_t kBuiltinTargetListed = 0;
constexpr int32_t kBuiltinTargetCurrentActive = 1;
constexpr int32_t kBuiltinTargetCameraTarget = 2;

class RenderingCommandBufferState
{
public:
    // Resolves the lists and adds the renderer entries as nodes of the queue
    // (grown by one node per entry; without a queue no entry is a node). The
    // caller's temporaries list, when given, holds the temporaries; the
    // override, when given, is the camera target.
    static RenderingCommandBufferState* Create(const RenderingCommandBuffer& buffer, RenderNodeQueue* queue,
                                               dynamic_array<TempRTPair>* temporaries, RenderTexture* const* targetOverride);
    // Gives back the state's own temporaries, releases the material data and frees the state.
    static void Destroy(RenderingCommandBufferState* state);

    // The texture of a target type and name: 1 the active target, 2-19 the
    // camera's built-in targets (2 may be absent: the back buffer), others
    // the listed texture (name -1, texture unchanged) or the temporary of
    // that name. False (logged) when it cannot be found.
    bool GetAndCheckRT(int32_t targetType, int32_t nameID, const char* label, Texture*& texture) const;
    // The first temporary of that name in the list in use, or null.
    TempRTPair* FindTempRTPair(int32_t nameID) const;
    // An object-form reference: the texture by id, else by type and name.
    Texture* GetTargetByRef(const RenderTargetObjectRef& ref, const char* label) const;

    const RenderingCommandBuffer& GetBuffer() const { return m_Buffer; }
    dynamic_array<TempRTPair>& GetTemporaries() const { return *m_Temporaries; }
    // Null for an index outside the lists and for objects that are gone.
    RenderTexture* GetRenderTexture(int32_t index) const;
    Texture* GetTexture(int32_t index) const;
    Material* GetMaterial(int32_t index) const;
    Shader* GetShader(int32_t index) const;
    SharedMaterialData* GetMaterialData(int32_t index) const;
    // -1 for an entry that is not a node (or out of range).
    int32_t GetNodeIndex(int32_t entry) const;
    Texture* GetBuiltinTarget(int32_t targetType) const { return m_BuiltinTargets[targetType]; }

    RenderingCommandBufferState(const RenderingCommandBuffer& buffer, dynamic_array<TempRTPair>* temporaries);
    ~RenderingCommandBufferState();
    RenderingCommandBufferState(const RenderingCommandBufferState&) = delete;
    RenderingCommandBufferState& operator=(const RenderingCommandBufferState&) = delete;

private:
    void ResolveLists();
    void SetupBuiltinTargets(RenderTexture* const* targetOverride);
    void AddRendererEntries(RenderNodeQueue* queue);
    void ReleaseTempTargets();

    const RenderingCommandBuffer& m_Buffer;
    bool m_IsSetUp = false;
    dynamic_array<TempRTPair>* m_Temporaries;
    dynamic_array<TempRTPair> m_OwnTemporaries;
    Texture* m_BuiltinTargets[kBuiltinTargetTypeCount] = {};
    dynamic_array<RenderTexture*> m_RenderTextures;
    dynamic_array<Texture*> m_Textures;
    dynamic_array<Material*> m_Materials;
    dynamic_array<Shader*> m_Shaders;
    dynamic_array<SharedMaterialData*> m_MaterialData;
    dynamic_array<int32_t> m_NodeIndices;
};
