#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gParticleSystemRendererType;
} // namespace

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererParticleSystem), m_RenderMode(0), m_Meshes{0, 0, 0, 0}, m_SystemPlaying(false),
      m_TransformNotices(0), m_BoundsNotices(0)
{
}

const Type* ParticleSystemRenderer::GetClassType()
{
    return &gParticleSystemRendererType;
}

const Type* ParticleSystemRenderer::GetType() const
{
    return &gParticleSystemRendererType;
}

void ParticleSystemRenderer::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gParticleSystemRendererType, Renderer::GetClassType(), "ParticleSystemRenderer",
                                                     "", 199, sizeof(ParticleSystemRenderer), false, true);
    desc.init.factory = &ProduceObjectOfClass<ParticleSystemRenderer>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

int32_t ParticleSystemRenderer::GetMeshCount() const
{
    int32_t count = 0;
    for (int32_t mesh : m_Meshes)
        count += mesh != 0 ? 1 : 0;
    return count;
}

void ParticleSystemRenderer::PushFenceHolder(const JobFence& fence)
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->PushFenceHolder(fence);
}

void ParticleSystemRenderer::SetSystemBounds(const AABB& worldBounds)
{
    RendererTransformInfo& info = GetTransformInfo();
    info.worldAABB = worldBounds;
    info.localAABB = worldBounds;
    const SceneHandle handle = GetSceneHandle();
    RendererScene& scene = GetRendererScene();
    if (handle != kInvalidSceneHandle && static_cast<uint32_t>(handle) < scene.GetBoundingBoxCount())
        scene.GetBoundingBox(handle) = worldBounds;
    OnBoundsChanged();
}

int32_t ParticleSystemRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context)
{
    return AddLineTypeRenderNode(*this, m_DrawRecord, queue, context);
}

template <class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
}

IMPLEMENT_OBJECT_TRANSFER(ParticleSystemRenderer)
