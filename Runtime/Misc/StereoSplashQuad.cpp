#include "Runtime/Misc/StereoSplashQuad.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/SplashScreenSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/GameObjectAddComponent.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr const char* kSplashTextureName = "QuarnSplash-cube.png";
constexpr const char* kQuadMeshName = "Quad.fbx";
constexpr const char* kQuadShaderName = "Hidden/Internal-GUITexture";
constexpr uint32_t kQuadMaterialHideFlags = 61;
constexpr float kQuadColor = 0.5f;
constexpr float kRadiansToDegrees = 57.29577951308232f;

template <class T>
T* BuiltinOfClass(const char* name)
{
    Object* builtin = GetBuiltinResourceManager().GetResource(T::GetClassType(), name);
    return builtin && builtin->GetType()->IsDerivedFrom(T::GetClassType()) ? static_cast<T*>(builtin) : nullptr;
}

template <class T>
T* ComponentOf(GameObject& object)
{
    return static_cast<T*>(object.QueryComponentByType(T::GetClassType()));
}

Mesh* QuadMeshOf(GameObject& quad)
{
    MeshFilter* filter = ComponentOf<MeshFilter>(quad);
    return filter ? filter->GetSharedMesh().Resolve() : nullptr;
}
} // namespace

Texture2D* ResolveVRSplashImage()
{
    const SplashScreenSettings* settings = GetPlayerSplashScreenSettings();
    return settings ? settings->m_VirtualRealitySplashScreen.Resolve() : nullptr;
}

Texture2D* ResolveStereoSplashTexture()
{
    if (Texture2D* custom = ResolveVRSplashImage())
        return custom;
    return BuiltinOfClass<Texture2D>(kSplashTextureName);
}

Vector3f StereoSplashQuadScale(float aspect, float scale)
{
    return Vector3f(std::min(aspect, 1.0f) * scale, (aspect > 1.0f ? 1.0f / aspect : 1.0f) * scale, 1.0f);
}

float StereoSplashAspect(const Texture2D& texture)
{
    const int32_t height = texture.GetDataHeight();
    return height > 0 ? static_cast<float>(texture.GetDataWidth()) / static_cast<float>(height) : 1.0f;
}

GameObject* CreateStereoSplashQuad(Transform& root, Texture2D* texture, const Vector3f& localPosition, const Vector3f& localScale)
{
    GameObject* quad = CreateGameObject("Quad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    if (!quad)
        return nullptr;
    // A missing built-in mesh leaves the quad without one.
    Mesh* mesh = BuiltinOfClass<Mesh>(kQuadMeshName);
    if (MeshFilter* filter = ComponentOf<MeshFilter>(*quad); filter && mesh)
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
    SetStereoSplashQuadColor(*quad, kQuadColor);
    if (Material* material = Material::CreateMaterial(FindBuiltinShaderByName(kQuadShaderName), kQuadMaterialHideFlags))
    {
        material->SetTexture(PropertyIDFromName("_MainTex"), texture);
        if (MeshRenderer* renderer = ComponentOf<MeshRenderer>(*quad))
        {
            if (renderer->GetMaterialCount() < 1)
                renderer->SetMaterialCount(1);
            renderer->SetMaterial(material->GetInstanceID(), 0);
        }
    }
    Transform* transform = quad->GetTransformPtr();
    transform->SetParent(&root, Transform::kWorldPositionStays);
    transform->SetLocalPosition(localPosition);
    transform->SetLocalScale(localScale);
    return quad;
}

void SetStereoSplashQuadColor(GameObject& quad, float c)
{
    Mesh* mesh = QuadMeshOf(quad);
    if (!mesh)
        return;
    const uint32_t count = mesh->GetVertexCount();
    const dynamic_array<ColorRGBAf> colors(count, ColorRGBAf(c, c, c, c), kMemTempAlloc);
    mesh->SetColors(colors.data(), count);
}

Vector3f StereoSplashForward(const Quaternionf& q)
{
    return Vector3f(2.0f * (q.x * q.z + q.w * q.y), 2.0f * (q.y * q.z - q.w * q.x), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
}

float StereoSplashDegreesBetween(const Quaternionf& a, const Quaternionf& b)
{
    const Vector3f fa = StereoSplashForward(a);
    const Vector3f fb = StereoSplashForward(b);
    const float lengths = std::sqrt(SqrMagnitude(fa) * SqrMagnitude(fb));
    if (lengths < 1e-15f)
        return 0.0f;
    return std::acos(std::clamp(Dot(fa, fb) / lengths, -1.0f, 1.0f)) * kRadiansToDegrees;
}

Quaternionf StereoSplashWithoutRoll(const Quaternionf& rotation)
{
    Vector3f euler = QuaternionToEuler(rotation, kOrderZXY);
    euler.z = 0.0f;
    return EulerToQuaternion(euler, kOrderZXY);
}
