#pragma once
// Shadow map set-ups for one camera at the origin looking along +z: casters
// drawn by a shadow-casting shader in the results' dynamic list, a 40 m
// shadow distance, and lights added as the results' shadowed visible lights
// with their casters culled. The headers made are released at the end.
#include <memory>
#include <vector>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowCullingEntry.h"
#include "Runtime/Camera/Shadows/ShadowMapJobHeader.h"
#include "Runtime/Camera/Shadows/ShadowMapSetup.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Runtime/Camera/RenderNodeTestSupport.h"
#include "tests/Runtime/Camera/ShadowTestSupport.h"

inline SharedLightData* NewShadowMapTestLight(int32_t type, const Vector3f& position, const Vector3f& forward)
{
    SharedLightData* light = NewShadowedLight(type, position, forward);
    light->range = 30.0f;
    return light;
}

// Casters drawn by a shadow-casting shader: the dynamic renderer list of a
// camera's results, and shadowed lights added to those results with their
// casters culled.
class ShadowCasterScene
{
public:
    ShadowCasterScene() : m_Materials(std::make_unique<FakeMaterialSource>()), m_Shader(CreateRuntimeShader("Caster", 1))
    {
        SubShader& subShader = m_Shader->GetParsedFormForChange()->GetSubShader(0);
        subShader.GetPass(0)->state.passType = kPassTypeShadowCaster;
        subShader.castsShadows = true;
        subShader.shadowCasterPass = 0;
        m_Materials->known->shader = m_Shader;
    }
    ~ShadowCasterScene()
    {
        m_Renderers.clear();
        m_Materials->known->shader = nullptr;
    }
    ShadowCasterScene(const ShadowCasterScene&) = delete;
    ShadowCasterScene& operator=(const ShadowCasterScene&) = delete;

    void AddCaster(const Vector3f& center, float extent = 0.5f)
    {
        // A kind without node builders of its own: the renderer writes its node itself.
        m_Renderers.push_back(std::make_unique<FakeSceneRenderer>(kRendererBillboard));
        FakeSceneRenderer& renderer = *m_Renderers.back();
        renderer.materials = {FakeMaterialSource::kKnownMaterial};
        SceneNode node;
        node.renderer = &renderer;
        node.flags = 1u << kSceneNodeShadowModeShift;
        m_Nodes.push_back(node);
        const AABB box(center, Vector3f(extent, extent, extent));
        m_Boxes.push_back(box);
        RendererTransformInfo& transform = renderer.GetTransformInfo();
        transform.localAABB = AABB(Vector3f(0, 0, 0), box.m_Extent);
        transform.worldAABB = box;
        transform.worldMatrix.SetTranslate(center);
    }
    // The camera's results with the casters as the dynamic list, their shadow data at the shadow distance.
    void Prepare(CullResults& results, const Camera& camera, int32_t renderingPath, int32_t shadowProjection, float shadowDistance)
    {
        PrepareShadowCullResults(results, camera, m_Boxes, m_Nodes, renderingPath, shadowProjection, shadowDistance);
        results.shadowRecord->viewportWidth = 1334;
        results.shadowRecord->viewportHeight = 750;
    }
    // The light (one more reference taken) as the results' only shadowed visible light, its casters culled.
    static VisibleLight& AddLight(CullResults& results, SharedLightData* light, const Vector2f& screen = Vector2f(0.5f, 0.5f))
    {
        VisibleLight& record = results.visibleLights.lights.emplace_back();
        light->Retain();
        record.light = light;
        record.lightType = light->type;
        record.boundingSphere = Vector4f(light->GetPosition(), light->range);
        record.screenRects[0] = Rectf(0, 0, screen.x, screen.y);
        record.shadowCullingIndex = 0;
        results.shadowCullingEntries.reserve(4);
        AddShadowCullingEntry(results.shadowCullingEntries, 0);
        if (light->type == kLightDirectional)
            CullDirectionalShadowCasters(1, results);
        else
            CullLocalLightShadowCasters(0, 1, results);
        return record;
    }

private:
    std::unique_ptr<FakeMaterialSource> m_Materials;
    Shader* m_Shader = nullptr;
    std::vector<std::unique_ptr<FakeSceneRenderer>> m_Renderers;
    std::vector<SceneNode> m_Nodes;
    std::vector<AABB> m_Boxes;
};

class ShadowMapJobTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        m_Casters = std::make_unique<ShadowCasterScene>();
        m_Camera = MakeCamera();
        m_Camera->SetAspect(1.0f);
        m_Camera->SetFar(100.0f);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.videoMemoryMB = 512;
        caps.maxCubeMapSize = 16384;
        Quality().shadowResolution = 3;
        Quality().shadowCascades = 1;
        Quality().shadowProjection = 1;
        Tier().useCascadedShadowMaps = true;
    }
    void TearDown() override
    {
        ReleaseAll();
        m_Casters.reset();
        CameraRenderTest::TearDown();
    }
    void ReleaseAll()
    {
        for (ShadowMapJobHeader* header : m_Headers)
        {
            SyncFence(header->setupFence);
            header->Release();
        }
        m_Headers.clear();
        if (m_Results)
            m_Results->Cleanup();
        m_Results.reset();
        for (SharedLightData* light : m_Lights)
            light->Release();
        m_Lights.clear();
    }

    void AddCaster(const Vector3f& center, float extent = 0.5f) { m_Casters->AddCaster(center, extent); }

    // The camera's results with the casters as the dynamic list, their shadow data at a 40 m shadow distance.
    CullResults& Prepare(const Vector3f& cameraPosition = Vector3f(0, 0, 0))
    {
        m_Camera->GetGameObject().GetTransformPtr()->SetPosition(cameraPosition);
        m_Results = std::make_unique<CullResults>();
        m_Casters->Prepare(*m_Results, *m_Camera, 1, Quality().shadowProjection, 40.0f);
        return *m_Results;
    }

    // The light as the results' only shadowed visible light, its casters culled.
    VisibleLight& AddLight(SharedLightData* light, const Vector2f& screen = Vector2f(0.5f, 0.5f))
    {
        m_Lights.push_back(light);
        return ShadowCasterScene::AddLight(*m_Results, light, screen);
    }

    ShadowMapJobHeader* PrepareJob(const VisibleLight& light, const MinMaxAABB& bounds = MinMaxAABB(Vector3f(-50, -50, -50), Vector3f(50, 50, 50)))
    {
        ShadowMapJobHeader* header = PrepareShadowMapJob(*m_Results, light, bounds);
        if (header)
        {
            m_Headers.push_back(header);
            SyncFence(header->setupFence);
        }
        return header;
    }

    std::unique_ptr<ShadowCasterScene> m_Casters;
    Camera* m_Camera = nullptr;
    std::unique_ptr<CullResults> m_Results;
    std::vector<SharedLightData*> m_Lights;
    std::vector<ShadowMapJobHeader*> m_Headers;
};
