#include "Modules/XR/Subsystems/Display/XRSplashScreen.h"
#include <algorithm>
#include <cmath>
#include "Modules/XR/Subsystems/Input/XRInputTracking.h"
#include "Modules/XR/XRMemory.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Graphics/SplashScreenSettings.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectAddComponent.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr const char* kSplashTextureName = "QuarnSplash-cube.png";
constexpr const char* kQuadMeshName = "Quad.fbx";
constexpr const char* kQuadShaderName = "Hidden/Internal-GUITexture";
constexpr uint32_t kQuadMaterialHideFlags = 61;
constexpr uint32_t kClearFlagSolidColor = 2;
constexpr float kSlowFollowBelowDegrees = 7.5f;
constexpr float kFollowLimit = 0.05f;
constexpr float kRadiansToDegrees = 57.29577951308232f;

XRSplashScreen* gSplash = nullptr;

PreloadManagerOperation* LoadFirstSceneHeldBack()
{
    // The player's asynchronous first-scene load is a preload manager operation.
    return static_cast<PreloadManagerOperation*>(PlayerLoadLevel(true));
}

XRSplashScreen::FirstSceneLoader gFirstSceneLoader = &LoadFirstSceneHeldBack;

Vector3f Forward(const Quaternionf& q)
{
    return Vector3f(2.0f * (q.x * q.z + q.w * q.y), 2.0f * (q.y * q.z - q.w * q.x), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
}

float DegreesBetween(const Vector3f& a, const Vector3f& b)
{
    const float lengths = std::sqrt(SqrMagnitude(a) * SqrMagnitude(b));
    if (lengths < 1e-15f)
        return 0.0f;
    return std::acos(std::clamp(Dot(a, b) / lengths, -1.0f, 1.0f)) * kRadiansToDegrees;
}

Texture2D* ResolveVRSplashImage()
{
    const SplashScreenSettings* settings = GetPlayerSplashScreenSettings();
    return settings ? settings->m_VirtualRealitySplashScreen.Resolve() : nullptr;
}

Texture2D* SplashTexture()
{
    if (Texture2D* custom = ResolveVRSplashImage())
        return custom;
    Object* builtin = GetBuiltinResourceManager().GetResource(Texture2D::GetClassType(), kSplashTextureName);
    return builtin && builtin->GetType()->IsDerivedFrom(Texture2D::GetClassType()) ? static_cast<Texture2D*>(builtin) : nullptr;
}

Mesh* QuadMesh()
{
    Object* builtin = GetBuiltinResourceManager().GetResource(Mesh::GetClassType(), kQuadMeshName);
    return builtin && builtin->GetType()->IsDerivedFrom(Mesh::GetClassType()) ? static_cast<Mesh*>(builtin) : nullptr;
}

template <class T>
T* ComponentOf(GameObject* object)
{
    return object ? static_cast<T*>(object->QueryComponentByType(T::GetClassType())) : nullptr;
}
} // namespace

XRSplashScreen::XRSplashScreen(int32_t mode) :
    m_FollowsHead(mode == kModeFollowHead), m_FollowingStarted(mode == kModeFollowHead), m_Mode(mode)
{
    m_CameraObject = CreateGameObject("camera", "Transform", "Camera", nullptr);
    if (m_CameraObject)
    {
        m_CameraObject->GetTransformPtr()->SetPosition(Vector3f(0, 0, 0));
        if (Camera* camera = ComponentOf<Camera>(m_CameraObject))
        {
            camera->SetClearFlags(kClearFlagSolidColor);
            camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 0));
        }
    }
    m_RootObject = CreateGameObject("SplashRootObject", "Transform", nullptr);
    if (m_RootObject && m_CameraObject)
        m_RootObject->GetTransformPtr()->SetPosition(m_CameraObject->GetTransformPtr()->GetPosition());
}

XRSplashScreen::~XRSplashScreen()
{
    if (m_LoadOperation)
        m_LoadOperation->Release();
}

Vector3f XRSplashScreen::QuadScaleForAspect(float aspect, float scale)
{
    return Vector3f(std::min(aspect, 1.0f) * scale, (aspect > 1.0f ? 1.0f / aspect : 1.0f) * scale, 1.0f);
}

void XRSplashScreen::CreateQuad(float scale)
{
    Texture2D* texture = SplashTexture();
    if (!texture || !m_RootObject)
        return;
    const int32_t height = texture->GetDataHeight();
    const float aspect = height > 0 ? static_cast<float>(texture->GetDataWidth()) / static_cast<float>(height) : 1.0f;
    const Vector3f quadScale = QuadScaleForAspect(aspect, scale);

    GameObject* quad = CreateGameObject("Quad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    if (!quad)
        return;
    Mesh* mesh = QuadMesh();
    if (MeshFilter* filter = ComponentOf<MeshFilter>(quad))
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
    if (mesh)
    {
        const uint32_t count = mesh->GetVertexCount();
        dynamic_array<ColorRGBAf> colors(count, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), kMemVR);
        mesh->SetColors(colors.data(), count);
    }
    Material* material = Material::CreateMaterial(FindBuiltinShaderByName(kQuadShaderName), kQuadMaterialHideFlags);
    if (material)
    {
        material->SetTexture(PropertyIDFromName("_MainTex"), texture);
        if (MeshRenderer* renderer = ComponentOf<MeshRenderer>(quad))
        {
            if (renderer->GetMaterialCount() < 1)
                renderer->SetMaterialCount(1);
            renderer->SetMaterial(material->GetInstanceID(), 0);
        }
    }
    Transform* transform = quad->GetTransformPtr();
    transform->SetParent(m_RootObject->GetTransformPtr(), Transform::kWorldPositionStays);
    transform->SetLocalPosition(Vector3f(0, 0, m_Distance));
    transform->SetLocalScale(quadScale);
}

bool XRSplashScreen::Update()
{
    if (!m_CameraObject)
        return false;
    const double now = GetTimeSinceStartup();
    if (!m_Started)
    {
        CreateQuad(1.0f);
        m_LoadOperation = gFirstSceneLoader();
        if (m_LoadOperation)
            m_LoadOperation->SetAllowSceneActivation(false);
        m_StartTime = now;
        m_EndTime = m_StartTime + m_Duration;
        m_Started = true;
        return true;
    }
    if (now < m_EndTime)
    {
        if (m_Showing)
            Follow();
        return true;
    }
    if (m_Showing)
    {
        // A missing operation has nothing to wait for.
        if (!m_LoadOperation || m_LoadOperation->GetState() == PreloadManagerOperation::kOperationPerformed)
        {
            if (m_RootObject)
                m_RootObject->SetSelfActive(false);
            m_Showing = false;
        }
        return true;
    }
    if (m_LoadOperation)
        m_LoadOperation->SetAllowSceneActivation(true);
    if (m_LoadOperation && !m_LoadOperation->IsDone())
        return true;
    m_CameraObject = nullptr;
    m_RootObject = nullptr;
    if (m_LoadOperation)
    {
        m_LoadOperation->Release();
        m_LoadOperation = nullptr;
    }
    return false;
}

void XRSplashScreen::Follow()
{
    if (!m_CameraObject || !m_RootObject)
        return;
    Transform* head = m_CameraObject->GetTransformPtr();
    Transform* root = m_RootObject->GetTransformPtr();
    Vector3f headPosition;
    Quaternionf headRotation;
    head->GetPositionAndRotation(headPosition, headRotation);
    const Quaternionf rootRotation = root->GetRotation();
    const double now = GetTimeSinceStartup();
    const float dt = static_cast<float>(now - m_LastStepTime);
    m_LastStepTime = now;

    Quaternionf rotation = rootRotation;
    if (m_FollowsHead && m_FollowingStarted)
    {
        const float angle = DegreesBetween(Forward(rootRotation), Forward(headRotation));
        m_FollowRate += (angle < kSlowFollowBelowDegrees ? -kFollowLimit * angle : kFollowLimit) * dt;
        m_FollowRate = std::clamp(m_FollowRate, -kFollowLimit, kFollowLimit);
        m_FollowAmount = std::clamp(m_FollowAmount + m_FollowRate * dt, 0.0f, kFollowLimit);
        rotation = Slerp(rootRotation, headRotation, m_FollowAmount);
    }
    else if (m_FollowsHead)
    {
        rotation = headRotation;
        m_FollowingStarted = true;
    }
    Vector3f euler = QuaternionToEuler(rotation, kOrderZXY);
    euler.z = 0.0f;
    rotation = EulerToQuaternion(euler, kOrderZXY);
    root->SetLocalPosition(headPosition + m_Distance * Forward(rotation));
    root->SetLocalRotation(rotation);
}

void XRSplashScreen::SetFirstSceneLoaderForTests(FirstSceneLoader loader)
{
    gFirstSceneLoader = loader ? loader : &LoadFirstSceneHeldBack;
}

namespace XRSplashScreenControl
{
bool IsWanted()
{
    return IsSplashScreenEnabled() || ResolveVRSplashImage() != nullptr;
}

void Create(bool worldLocked)
{
    if (gSplash)
        return;
    gSplash = XRNew<XRSplashScreen>(__FILE__, __LINE__, worldLocked ? XRSplashScreen::kModeWorldLocked : XRSplashScreen::kModeFollowHead);
}

bool Step()
{
    if (!gSplash)
        return false;
    const XRInputTracking& tracking = XRInputTracking::Get();
    Vector3f position(0, 0, 0);
    Quaternionf rotation = Quaternionf::identity;
    const bool hasPosition = tracking.TryGetNodePosition(kXRNodeCenterEye, position);
    const bool hasRotation = tracking.TryGetNodeRotation(kXRNodeCenterEye, rotation);
    if ((hasPosition || hasRotation) && gSplash->IsShowing())
    {
        if (GameObject* camera = gSplash->GetCameraObject())
            camera->GetTransformPtr()->SetPositionAndRotation(position, rotation);
    }
    if (gSplash->Update())
        return true;
    Destroy();
    return false;
}

void Destroy()
{
    XRDelete(gSplash);
    gSplash = nullptr;
}

XRSplashScreen* Get()
{
    return gSplash;
}
} // namespace XRSplashScreenControl
