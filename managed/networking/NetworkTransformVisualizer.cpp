// QuarnEngine.Networking.NetworkTransformVisualizer.
#include "managed/networking/NetworkTransformVisualizer.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/Physics2DModule/Physics2DModuleTypes.h"
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkTransform.h"
#include "managed/networking/ReplicationServer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
// Immediate-mode drawing, registered by the core module.
struct GL : KavexObject {};
} // namespace QuarnEngine

using namespace QuarnEngine::Networking;
using QuarnEngine::Color;
using QuarnEngine::Quaternion;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

// Keeps a copy of a prefab at the synced target of a NetworkTransform and draws debug lines toward
// that target. StartVisualizer finds the NetworkTransform, prepares the line material and makes
// the copy; from then on FixedUpdate moves the copy and OnRenderObject draws, both reading the
// NetworkTransform's target fields and writing nothing back to it. Both ask Following() first,
// because OwnerDriven and TargetRotation dereference m_NetworkTransform unchecked. The line
// material is static and shared, so tearing down one visualizer removes its copy and leaves the
// material for the others.
QuarnEngine::Material* NetworkTransformVisualizer::s_LineMaterial;

namespace
{
namespace VisualizerCalls
{
QuarnEngine::TransformApi* TransformOfComponent(KavexObject* component)
{
    // The site is a function-local static, so it is set up on the first call and reused
    // afterwards. The count after the name leaves out the instance: it is 0 here although the
    // signature takes the component.
    static const KavexInternalCallSite<QuarnEngine::Transform*(QuarnEngine::Component*)> site(&gKavexClassSlot<QuarnEngine::Component>,
                                                                                             "get_transform", 0);
    return static_cast<QuarnEngine::TransformApi*>(site(static_cast<QuarnEngine::Component*>(component)));
}

QuarnEngine::TransformApi* TransformOfObject(QuarnEngine::GameObject* gameObject)
{
    static const KavexInternalCallSite<QuarnEngine::Transform*(QuarnEngine::GameObject*)> site(&gKavexClassSlot<QuarnEngine::GameObject>,
                                                                                              "get_transform", 0);
    return static_cast<QuarnEngine::TransformApi*>(site(gameObject));
}

QuarnEngine::GameObject* InstantiateAt(QuarnEngine::GameObject* prefab, Vector3 position, Quaternion rotation)
{
    // Here the count of 3 covers all the arguments, the prefab included. Position and rotation are
    // passed by reference, and the signature must keep saying so to match the call.
    static const KavexInternalCallSite<QuarnEngine::Object*(QuarnEngine::Object*, Vector3&, Quaternion&)> site(
        &gKavexClassSlot<QuarnEngine::Object>, "Internal_InstantiateSingle_Injected", 3);
    return static_cast<QuarnEngine::GameObject*>(site(prefab, position, rotation));
}

void Destroy(QuarnEngine::Object* object)
{
    static const KavexInternalCallSite<void(QuarnEngine::Object*, float)> site(&gKavexClassSlot<QuarnEngine::Object>, "Destroy", 2);
    // The second argument is the delay before destruction; zero asks for none.
    site(object, 0.0f);
}

void SetHideFlags(QuarnEngine::Object* object, int32_t flags)
{
    static const KavexInternalCallSite<void(QuarnEngine::Object*, int32_t)> site(&gKavexClassSlot<QuarnEngine::Object>, "set_hideFlags", 1);
    site(object, flags);
}

constexpr int32_t kLines = 1;

void BeginLines()
{
    static const KavexInternalCallSite<void(int32_t)> site(&gKavexClassSlot<QuarnEngine::GL>, "Begin", 1);
    site(kLines);
}

void EndLines()
{
    static const KavexInternalCallSite<void()> site(&gKavexClassSlot<QuarnEngine::GL>, "End", 0);
    site();
}

// Adds one segment to the open batch, so it belongs between BeginLines and EndLines. The colour
// goes first because it applies to the vertices that follow it, and exactly two vertices are sent
// so that the pairs of later segments stay aligned.
void Line(Vector3 from, Vector3 to, Color color)
{
    static const KavexInternalCallSite<void(float, float, float, float)> colour(&gKavexClassSlot<QuarnEngine::GL>, "ImmediateColor", 4);
    static const KavexInternalCallSite<void(float, float, float)> vertex(&gKavexClassSlot<QuarnEngine::GL>, "Vertex3", 3);
    colour(color.r, color.g, color.b, color.a);
    vertex(from.x, from.y, from.z);
    vertex(to.x, to.y, to.z);
}

// White joins the object to its target, yellow shows the current facing and green the target
// facing.
const Color kTargetLineColor(1, 1, 1, 1);
const Color kCurrentFacingColor(1, 0.92156863f, 0.015686275f, 1);
const Color kTargetFacingColor(0, 1, 0, 1);
} // namespace VisualizerCalls
} // namespace

void NetworkTransformVisualizer::set_visualizerPrefab(GameObject* prefab)
{
    KavexGCWriteBarrier(&m_VisualizerPrefab, prefab);
}

QuarnEngine::Material* NetworkTransformVisualizer::CreateLineMaterial()
{
    // The reference can outlive the engine object behind it, so the test is for a living material
    // and not just for a non-null pointer.
    if (NetworkObjectAlive(s_LineMaterial))
        return s_LineMaterial;
    // Drops a reference to a dead material first, so that a failed shader lookup leaves null
    // behind and a later call tries again.
    KavexGCWriteBarrier(&s_LineMaterial, static_cast<QuarnEngine::Material*>(nullptr));
    QuarnEngine::Shader* shader = QuarnEngine::Shader::Find(KavexStringNew(kLineShaderName));
    if (!shader)
    {
        std::string text = "NetworkTransformVisualizer: shader \"";
        text.append(kLineShaderName).append("\" not found; the lines are not drawn.");
        NetworkLogWarning(text);
        return nullptr;
    }
    auto* material = static_cast<QuarnEngine::Material*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::Material>));
    material->ctorWithShader(shader);
    VisualizerCalls::SetHideFlags(material, kLineMaterialHideFlags);
    // Where the shader reads it, the lines stay out of the depth buffer.
    material->SetFloat(KavexStringNew("_ZWrite"), 0);
    // Stored only once the shader, flags and depth setting are in place, so other visualizers
    // never pick up a half-prepared material.
    KavexGCWriteBarrier(&s_LineMaterial, material);
    return material;
}

void NetworkTransformVisualizer::StartVisualizer()
{
    if (!NetworkObjectAlive(m_VisualizerPrefab))
        return;
    auto* gameObject = static_cast<GameObject*>(NetworkGameObjectOf(this));
    // Looked up again at each start and stored before the copy is made, since Following() needs
    // both references alive.
    KavexGCWriteBarrier(&m_NetworkTransform, QuarnEngine::GetComponent<NetworkTransform>(gameObject));
    if (!NetworkObjectAlive(m_NetworkTransform))
    {
        NetworkLogWarning("NetworkTransformVisualizer: " + NetworkObjectName(gameObject) + " has no NetworkTransform to follow.");
        return;
    }
    // The result is ignored on purpose: without the shader the copy still follows the target, and
    // OnRenderObject skips the lines.
    CreateLineMaterial();
    const Vector3 at = VisualizerCalls::TransformOfComponent(this)->get_position();
    KavexGCWriteBarrier(&m_Visualizer, VisualizerCalls::InstantiateAt(m_VisualizerPrefab, at, Quaternion(0, 0, 0, 1)));
}

void NetworkTransformVisualizer::StopVisualizer()
{
    if (!Following())
        return;
    // A client whose local player is not owner-driven keeps its copy, because the object there
    // still follows a target set elsewhere. The order matters: Following() above has already shown
    // that m_NetworkTransform can be dereferenced.
    if (m_NetworkTransform->get_ownerAuthority() || get_onServer())
        DestroyVisualizer();
}

void NetworkTransformVisualizer::OnDestroy()
{
    // Tests the copy alone rather than Following(): the NetworkTransform may already be gone
    // during teardown, and the copy must still be removed.
    if (NetworkObjectAlive(m_Visualizer))
        DestroyVisualizer();
}

void NetworkTransformVisualizer::DestroyVisualizer()
{
    VisualizerCalls::Destroy(m_Visualizer);
    // Clearing the reference makes Following() false at once, whenever the engine actually removes
    // the copy.
    KavexGCWriteBarrier(&m_Visualizer, static_cast<GameObject*>(nullptr));
}

bool NetworkTransformVisualizer::Following()
{
    return NetworkObjectAlive(m_Visualizer) && NetworkObjectAlive(m_NetworkTransform);
}

// Needs a living m_NetworkTransform, so callers test Following() first.
bool NetworkTransformVisualizer::OwnerDriven()
{
    return get_hasControl() && m_NetworkTransform->get_ownerAuthority();
}

Quaternion NetworkTransformVisualizer::TargetRotation()
{
    switch (m_NetworkTransform->m_TransformSyncMode)
    {
    case SyncTarget::Body3D:
        return m_NetworkTransform->m_TargetSyncRotation3D;
    case SyncTarget::Body2D:
        // A 2D body turns about the z axis only, so its single angle becomes the z part of the
        // rotation.
        return Quaternion::Euler(0, 0, m_NetworkTransform->m_TargetSyncRotation2D);
    default:
        return Quaternion(0, 0, 0, 1);
    }
}

void NetworkTransformVisualizer::FixedUpdate()
{
    // The tests run in this order because OwnerDriven() relies on Following(). The copy also rests
    // while neither a server nor a client is running, or while this object is active on neither
    // side.
    if (!Following() || (!ReplicationServer::get_Active() && !NetworkClientCore::clientsActive()) ||
        (!get_onServer() && !get_onClient()) || OwnerDriven())
        return;
    VisualizerCalls::TransformOfObject(m_Visualizer)->set_position(m_NetworkTransform->m_TargetSyncPosition);
    const Vector3 velocity = m_NetworkTransform->m_TargetSyncVelocity;
    if (m_NetworkTransform->m_TransformSyncMode == SyncTarget::Body3D)
        if (QuarnEngine::Rigidbody* body = QuarnEngine::GetComponent<QuarnEngine::Rigidbody>(m_Visualizer))
            body->set_velocity(velocity);
    if (m_NetworkTransform->m_TransformSyncMode == SyncTarget::Body2D)
        if (QuarnEngine::Rigidbody2D* body = QuarnEngine::GetComponent<QuarnEngine::Rigidbody2D>(m_Visualizer))
            body->set_velocity(Vector2(velocity.x, velocity.y));
    VisualizerCalls::TransformOfObject(m_Visualizer)->set_rotation(TargetRotation());
}

void NetworkTransformVisualizer::OnRenderObject()
{
    // While the last sync time is still 0 the target fields hold no received state, so a line to
    // them would mislead.
    if (!Following() || OwnerDriven() || m_NetworkTransform->m_LastClientSyncTime == 0)
        return;
    // A missing shader was reported when the material was wanted.
    if (!NetworkObjectAlive(s_LineMaterial) || !s_LineMaterial->SetPass(0))
        return;
    QuarnEngine::TransformApi* transform = VisualizerCalls::TransformOfComponent(this);
    const Vector3 position = transform->get_position();
    VisualizerCalls::BeginLines();
    VisualizerCalls::Line(position, m_NetworkTransform->m_TargetSyncPosition, VisualizerCalls::kTargetLineColor);
    const Quaternion target = TargetRotation();
    // Identity is also what TargetRotation returns for modes without a body, so the facing lines
    // are left out then. A body whose target really is the identity likewise shows only the white
    // line.
    if (!(target == Quaternion(0, 0, 0, 1)))
    {
        VisualizerCalls::Line(position, position + transform->get_right(), VisualizerCalls::kCurrentFacingColor);
        // Both facing lines follow the x axis for one unit, which makes them comparable. With a 2D
        // target angle of 90 degrees the green line runs from position to about position + (0, 1,
        // 0).
        VisualizerCalls::Line(position, position + target * Vector3(1, 0, 0), VisualizerCalls::kTargetFacingColor);
    }
    VisualizerCalls::EndLines();
}

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkTransformVisualizer", NetworkTransformVisualizer, NetworkedBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    KX_FIELD(m_VisualizerPrefab)
    kx.Field("m_NetworkTransform", &Self::m_NetworkTransform, kKavexFieldPrivate);
    kx.Field("m_Visualizer", &Self::m_Visualizer, kKavexFieldPrivate);
    // Registered as a static field so that the runtime knows of the material reference held here.
    kx.StaticField("s_LineMaterial", &NetworkTransformVisualizer::s_LineMaterial, kKavexFieldPrivate);
    KX_METHOD(get_visualizerPrefab)
    KX_METHOD(set_visualizerPrefab)
    KX_METHOD(OnDestroy)
    KX_METHOD(FixedUpdate)
    KX_METHOD(OnRenderObject)
    KX_STATIC(CreateLineMaterial)
    kx.Method<&Self::StartVisualizer>("OnClientSideStart", kVirtual);
    // The runtime reaches the start and stop methods under these registered names, not their C++
    // names, so the strings must match the virtual methods of the base class.
    kx.Method<&Self::StopVisualizer>("OnBecameLocalPlayer", kVirtual);
KX_END()
