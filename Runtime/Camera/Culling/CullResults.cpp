#include "Runtime/Camera/CullResults.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Culling/SceneCullingJobs.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/GlobalCallbacks.h"

namespace
{
constexpr const char* kCullResultsFile = "Runtime/Camera/Culling/CullResults";
}

CullResults::CullResults()
{
    Init();
}

CullResults::~CullResults()
{
    Cleanup();
}

void CullResults::Init()
{
    Cleanup();
    renderingPath = -1;
    usesReplacementShader = false;
    replacementShader = nullptr;
    replacementTag = 0;
    cullFlags = 0;
    sceneCullParameters = SceneCullingParameters();
    sceneCullingOutput = CullingOutput();
    lodData = LODDataArray();
    for (int32_t i = 0; i < kFixedRendererListCount; ++i)
    {
        rendererLists[i] = RendererCullingList();
        visibleLists[i] = IndexList();
    }
    sceneCullParameters.rendererLists = rendererLists;
    sceneCullParameters.rendererListCount = kFixedRendererListCount;
    sceneCullParameters.lodDataPointer = &lodData;
    sceneCullingOutput.visible = visibleLists;
    sceneCullingOutput.listCount = kFixedRendererListCount;
}

void CullResults::SetRendererLists(const RendererCullingList* lists, int32_t count)
{
    if (m_VisibleStorage)
        FreeMemory(m_VisibleStorage, kMemTempJobAlloc);
    m_VisibleStorage = nullptr;
    uint64_t total = 0;
    for (int32_t i = 0; i < kFixedRendererListCount; ++i)
    {
        rendererLists[i] = i < count ? lists[i] : RendererCullingList();
        total += rendererLists[i].count;
    }
    if (total > 0)
        m_VisibleStorage = static_cast<int32_t*>(
            AllocateMemory(sizeof(int32_t) * total, alignof(int32_t), kMemTempJobAlloc, 0, kCullResultsFile, __LINE__));
    uint64_t offset = 0;
    for (int32_t i = 0; i < kFixedRendererListCount; ++i)
    {
        const uint32_t listCount = rendererLists[i].count;
        visibleLists[i] = IndexList{listCount > 0 ? m_VisibleStorage + offset : nullptr, 0, listCount};
        offset += listCount;
    }
}

void CullResults::Cleanup()
{
    valid = false;
    if (m_VisibleStorage)
        FreeMemory(m_VisibleStorage, kMemTempJobAlloc);
    m_VisibleStorage = nullptr;
    for (IndexList& list : visibleLists)
        list = IndexList();
    if (shadowRecord)
    {
        shadowRecord->~ShadowCullData();
        FreeMemory(shadowRecord, kMemTempJobAlloc);
    }
    shadowRecord = nullptr;
}

void RunSceneCulling(CullResults& results, const JobFence& dependsOn)
{
    JobFence fence;
    CullSceneNodeLists(fence, dependsOn, results.sceneCullParameters, results.sceneCullingOutput);
    SyncFence(fence);
    GlobalCallbacks::Get().afterRendererCulling.Invoke(results.sceneCullingOutput, results.rendererLists);
}
