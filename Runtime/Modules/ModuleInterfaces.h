#pragma once
// Process-wide interface slots through which the core reaches optional
// modules. A module fills its slot when it starts and clears it when it
// stops; a null slot means the module is absent.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Modules/VRDeviceOperations.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

class Camera;
class IAnimationStateNetworkProvider;
class IGlobalIllumination;
class IMGUIModule;
class IInput;
class IXRInputBackupTrackingProvider;
class IVRHaptics;
struct VRInputPluginEntries;
struct VRNodeState;
struct VRControllerRecord;
struct Matrix4x4f;
struct Rectf;
struct RenderTextureDesc;
class RenderTexture;
struct RenderSurfaceBase;
class GameObject;
class Texture;
class Material;
class StereoRenderTexture;
class Image;
struct XRCompositorLayerRegistration;
struct XRCompositorLayerUpdate;
namespace core
{
class string;
}

// The analytics service as other engine modules see it. Parameters travel
// as the JSON text of one object (null, empty or "{}": none), since this
// layer knows no JSON writer. Answers: 1 queued, 0 refused; true when the
// limits were registered. Every operation does nothing by default.
class IAnalytics
{
public:
    virtual ~IAnalytics() = default;
    virtual void SendApiUsage(const core::string& /*apiName*/) {}
    virtual uint32_t SendEventWithParams(const core::string& /*name*/, const char* /*parameters*/,
                                         uint32_t /*version*/, const core::string& /*prefix*/)
    {
        return 0;
    }
    virtual uint32_t SendEventWithParamsV1(const core::string& /*name*/, const char* /*parameters*/) { return 0; }
    virtual bool RegisterEventLimits(const core::string& /*name*/, uint32_t /*maxPerHour*/, uint32_t /*maxParameters*/,
                                     const core::string& /*vendorKey*/, uint32_t /*version*/,
                                     const core::string& /*prefix*/)
    {
        return false;
    }
};

// What scene loading asks of a physics module: a physics scene of its own for
// a scene that wants one, and its release. 0 is the module's default scene.
// A scene without memory is refused: -1, after kSceneOutOfMemoryMessage, and
// no handle is used.
class IPhysicsScenes
{
public:
    // Where a module's new scenes take their memory in place of the memory
    // manager (freed as the manager's memory is); tests install one that fails.
    using SceneAllocator = void* (*)(size_t size, size_t alignment);
    static constexpr const char* kSceneOutOfMemoryMessage = "Could not create a physics scene: out of memory";

    virtual ~IPhysicsScenes() = default;
    virtual int32_t CreatePhysicsScene() = 0;
    virtual void DestroyPhysicsScene(int32_t handle) = 0;
    virtual int32_t GetDefaultPhysicsSceneHandle() = 0;
};

// The audio module as the rest of the engine sees it: the player loop, the
// player's pause, the director's DSP clock, script filters and the VR
// device's start-up. The video-texture walks visit the module's list of
// video textures. Every operation does nothing (or answers "none") by default.
class AudioClip;
class AudioCustomFilter;
class AudioSampleProvider;
class KavexBehaviour;
class KitDSP;
struct GUID;
class IAudio
{
public:
    virtual ~IAudio() = default;
    virtual void SetPause(bool /*pause*/) {}
    // The player paused or resumed.
    virtual void SetApplicationPause(bool /*pause*/) {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual uint64_t GetDSPClock() { return 0; }
    virtual uint32_t GetOutputSampleRate() { return 0; }
    virtual uint32_t GetDSPBufferLength() { return 0; }
    // The five walks over the video-texture list, in this slot order.
    // The player quits.
    virtual void ShutdownVideoTextures() {}
    // Once per rendered frame.
    virtual void UpdateVideoTextures() {}
    // A single-mode scene load is about to replace the loaded scenes.
    virtual void PrepareVideoTexturesForSceneChange() {}
    // Nothing in the player calls the last two.
    virtual void ResetMoviePlaybacks() {}
    virtual void MoviePlaybacksSceneLoaded() {}
    virtual AudioClip* CreateClipForDownload(void* /*downloadHandler*/, const char* /*url*/, bool /*stream*/, bool /*compressed*/,
                                             int32_t /*audioType*/)
    {
        return nullptr;
    }
    virtual bool IsSupportedAudioURL(const char* /*url*/) { return false; }
    virtual KitDSP* GetOrCreateCustomFilterDSP(AudioCustomFilter* /*filter*/) { return nullptr; }
    virtual AudioCustomFilter* CreateCustomFilter(KavexBehaviour* /*script*/) { return nullptr; }
    virtual void DestroyCustomFilter(AudioCustomFilter* /*filter*/) {}
    virtual KitDSP* GetCustomFilterDSP(AudioCustomFilter* /*filter*/) { return nullptr; }
    virtual void SetDSPBypass(KitDSP* /*dsp*/, bool /*bypass*/) {}
    virtual void ReservedFirst() {}
    virtual void ReservedSecond() {}
    virtual void ReservedThird() {}
    virtual void ApplySettings(int32_t /*awakeMode*/) {}
    virtual bool SetOutputDevice(const GUID* /*guid*/) { return false; }
    virtual void SetPreferredDevice(const GUID* /*guid*/) {}
    virtual bool AcquireSampleProvider(uint32_t /*id*/, AudioSampleProvider** /*reference*/) { return false; }
    virtual bool SampleProviderExists(uint32_t /*id*/) { return false; }
    virtual void SetSampleProviderEnabled(AudioSampleProvider* /*provider*/, bool /*enabled*/) {}
    virtual uint32_t ConsumeSampleFrames(AudioSampleProvider* /*provider*/, float* /*buffer*/, uint32_t /*sampleCount*/) { return 0; }
    virtual uint16_t GetProviderChannelCount(AudioSampleProvider* /*provider*/) { return 0; }
    virtual uint32_t GetProviderSampleRate(AudioSampleProvider* /*provider*/) { return 0; }
    virtual bool IsAvailable() { return false; }
    virtual int32_t GetNumOutputDrivers() { return 0; }
    virtual bool IsAudioDisabled() { return true; }
};

// The 3D physics module as the rest of the engine sees it: one stateless
// object whose operations forward to the physics manager, its bodies,
// colliders, scene queries and kit. Kit meshes and height fields pass as
// opaque pointers. Every operation beyond the scenes answers "none" by default.
class Collider;
class Component;
class CapsuleCollider;
class GameObject;
class Mesh;
class MeshCollider;
class Rigidbody;
struct Matrix4x4f;
template <class T, size_t Align>
class dynamic_array;

// Receives every collider a box overlap touches.
class PhysicsOverlapVisitor
{
public:
    virtual ~PhysicsOverlapVisitor() = default;
    virtual void Visit(Collider& collider) = 0;
};

enum PhysicsColliderKind : int32_t
{
    kPhysicsColliderMesh = 0,
    kPhysicsColliderBox = 1,
    kPhysicsColliderSphere = 2,
    kPhysicsColliderCapsule = 3,
};

struct PhysicsColliderDescription
{
    Collider* collider = nullptr;
    int32_t kind = kPhysicsColliderBox;
    Vector3f position = Vector3f::zero;
    Quaternionf rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f size = Vector3f::zero;
    // The mesh of a mesh collider, else null.
    Mesh* mesh = nullptr;
};

struct PhysicsRigidbodyState
{
    Vector3f position = Vector3f::zero;
    Quaternionf rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f velocity = Vector3f::zero;
    Vector3f angularVelocity = Vector3f::zero;
};

class IPhysics : public IPhysicsScenes
{
public:
    virtual void OverlapBox(int32_t /*sceneHandle*/, const Vector3f& /*centre*/, const Vector3f& /*halfExtents*/, const Quaternionf& /*rotation*/,
                            int32_t /*layerMask*/, int32_t /*triggerInteraction*/, PhysicsOverlapVisitor& /*visitor*/)
    {
    }
    // False for a null collider, another kind of collider or a mesh collider without a mesh.
    virtual bool DescribeCollider(Collider* /*collider*/, PhysicsColliderDescription& /*description*/) { return false; }
    // Appends the colliders of the game object and, depth first, of its
    // descendants (inactive ones only with bit 0 of flags); without
    // includeDisabled the disabled ones go, each replaced by the last.
    virtual void CollectColliders(GameObject& /*gameObject*/, int32_t /*flags*/, bool /*includeDisabled*/,
                                  dynamic_array<Collider*, alignof(Collider*)>& /*result*/)
    {
    }
    virtual void SetRigidbodyState(Rigidbody* /*body*/, const PhysicsRigidbodyState& /*state*/) {}
    virtual void GetRigidbodyState(Rigidbody* /*body*/, PhysicsRigidbodyState& /*state*/) {}
    // The body is the module's Rigidbody component, which callers outside the
    // module (particle systems moving with it) know only by its class name.
    virtual Vector3f GetRigidbodyVelocity(const Component& /*body*/) const { return Vector3f::zero; }
    virtual Vector3f GetGravity() { return Vector3f::zero; }
    virtual bool IsRigidbodyKinematic(const Component& /*body*/) const { return false; }
    virtual void SetCapsuleHeight(CapsuleCollider* /*capsule*/, float /*height*/) {}
    // The managed collision of a collision record of the module's contact reports.
    virtual ScriptingObjectPtr ConvertCollisionToScript(const void* /*collision*/) { return nullptr; }
    virtual int32_t GetColliderMaterial(Collider* /*collider*/) { return 0; }
    virtual int32_t GetMeshColliderMesh(MeshCollider* /*collider*/) { return 0; }
    // A kit mesh of the render mesh under the cooking options, its vertices
    // multiplied by the matrix when scaleKind is not 0; null on failure.
    virtual void* CreateMeshWithOptions(Mesh* /*mesh*/, bool /*convex*/, int32_t /*cookingOptions*/, const Matrix4x4f& /*scale*/,
                                        int32_t /*scaleKind*/)
    {
        return nullptr;
    }
    // The mesh's cooked bytes; false, the array emptied, on failure.
    virtual bool CookMesh(Mesh* /*mesh*/, bool /*convex*/, dynamic_array<uint8_t, alignof(uint8_t)>& /*bytes*/) { return false; }
    virtual void NoOperation() {}
    virtual void ReleaseKitObject(void* /*object*/) {}
    // A kit height field from the kit's height-field descriptor, or null.
    virtual void* CreateHeightField(const void* /*descriptor*/) { return nullptr; }
    virtual void ReleaseTriangleMesh(void* /*mesh*/) {}
    virtual void ReleaseConvexMesh(void* /*mesh*/) {}
    // Null, after one error, for bytes that are not a whole cooked mesh of the kind.
    virtual void* CreateMeshFromCookedBytes(bool /*convex*/, const uint8_t* /*bytes*/, int32_t /*size*/) { return nullptr; }
    virtual void FreeBlock(void* /*block*/) {}
    virtual void SyncTransforms() {}
    virtual bool GetAutoSyncTransforms() { return false; }
    virtual void SetAutoSyncTransforms(bool /*sync*/) {}
    // CreatePhysicsScene, DestroyPhysicsScene and GetDefaultPhysicsSceneHandle come from IPhysicsScenes.
    virtual bool IsDefaultPhysicsScene(int32_t handle) { return handle == GetDefaultPhysicsSceneHandle(); }
    // The handle of the game object's scene's physics scene, the default one outside a scene.
    virtual int32_t GetPhysicsSceneHandle(GameObject* /*gameObject*/) { return GetDefaultPhysicsSceneHandle(); }
};

// What code that casts rays on job workers (lens flares) asks of a physics
// module around its casts: the physics scene of a game object, moved
// transforms brought into the scenes first, and the one query option that
// such casts need switched off while they run (read, set to 0, restored
// after). The module's ray casts must then be safe on several workers at once.
class IPhysicsQueries
{
public:
    virtual ~IPhysicsQueries() = default;
    // -1 when the game object has no physics scene; 0 is the module's default scene.
    virtual int32_t GetGameObjectSceneHandle(const GameObject& /*gameObject*/) const { return 0; }
    virtual void SyncTransforms() {}
    virtual int32_t GetQueryOption() const { return 0; }
    virtual void SetQueryOption(int32_t /*value*/) {}
};

// The 2D physics module: its physics scenes, the ray casts of mouse events
// and lens flares (the hit record is the module's own; callers only pass it
// back) and the argument of its collision messages.
struct ContactReport2D;
struct PhysicsRaycastHit;
struct Ray;
struct ParticleCollisionBlock2D;
struct ParticleCollisionForce;
struct ParticleCollisionOutput2D;
struct ParticleCollisionParameters2D;
struct ParticleTriggerBlock2D;
class IPhysics2D : public IPhysicsScenes, public IPhysicsQueries
{
public:
    // The player loop's fixed step of the default scene and the frame's shown poses.
    virtual void FixedUpdate() {}
    virtual void UpdateInterpolation() {}
    // The managed Collision2D of a contact report as its receiving collider sees it; null without one.
    virtual ScriptingObjectPtr CreateCollision2D(const ContactReport2D& /*report*/) { return nullptr; }
    // SyncTransforms when the settings ask for it before queries and accessors.
    virtual void AutoSyncTransforms() {}
    virtual void SetAutoSyncTransforms(bool /*sync*/) {}
    virtual bool GetAutoSyncTransforms() const { return false; }
    virtual bool IsDefaultScene(int32_t /*sceneHandle*/) const { return false; }
    // The first hit of a 3D ray up to the distance on the mask's layers.
    virtual bool GetRayIntersection(int32_t /*sceneHandle*/, const Ray& /*ray*/, int32_t /*layerMask*/, PhysicsRaycastHit& /*hit*/,
                                    float /*distance*/)
    {
        return false;
    }
    virtual GameObject* GetHitGameObject(const PhysicsRaycastHit& /*hit*/) { return nullptr; }
    // The velocity of a body (the module's Rigidbody2D) that particle systems move with.
    virtual bool IsRigidbodyKinematic(const Component& /*body*/) const { return false; }
    virtual Vector2f GetRigidbodyVelocity(const Component& /*body*/) const { return Vector2f(0.0f, 0.0f); }
    // Particles against the scene's colliders (Runtime/Modules/ParticlePhysics2D.h),
    // from particle update jobs, several at once: each particle's first hit
    // during the step, and forces on the dynamic bodies hit.
    virtual void FindParticleCollisions(int32_t /*sceneHandle*/, const float* /*stepLanes*/, const ParticleCollisionBlock2D* /*blocks*/,
                                        size_t /*blockCount*/, int32_t /*particleCount*/, const ParticleCollisionParameters2D& /*parameters*/,
                                        ParticleCollisionOutput2D& /*output*/)
    {
    }
    // Sets the result word of every lane inside one of the colliders (the 2D
    // module's; other components are skipped) or crossing it.
    virtual void FindParticlesInside(ParticleTriggerBlock2D* /*blocks*/, size_t /*blockCount*/, Component* const* /*colliders*/,
                                     int32_t /*colliderCount*/)
    {
    }
    // On the main thread: the forces reach the dynamic bodies that still exist.
    virtual void ApplyParticleForces(const ParticleCollisionForce* /*forces*/, size_t /*count*/) {}
    // Particle jobs that read the 2D worlds are scheduled (true) or all done
    // (false); the worlds must not change in between.
    virtual void SetParticleQueriesPending(bool /*pending*/) {}
    virtual IPhysics2D& GetInterface() { return *this; }
};

// The VR device: the one object through which cameras, render loops, the
// graphics device, the pause logic and the script bindings talk to a
// head-mounted display. The slots come from Runtime/Modules/VRDeviceOperations.h
// in its order; each has an answer of its own here (see that list), so an
// implementation overrides the operations it serves.
using VRBoundaryPoints = dynamic_array<Vector3f, alignof(Vector3f)>;

class IVRDevice
{
public:
    virtual ~IVRDevice() = default;

#define QUARN_VR_DEVICE_DECLARE(slot, Result, Name, Parameters, Arguments, Qualifier, Default) \
    virtual Result Name Parameters Qualifier;
    QUARN_VR_DEVICE_OPERATIONS(QUARN_VR_DEVICE_DECLARE)
#undef QUARN_VR_DEVICE_DECLARE

    // Operations of the engine's own that follow the slots.
    // On the loading thread, before a scene's objects are read.
    virtual void BeforeSceneLoad() = 0;
    // Whether the device renders stereo frames for the cameras that target it.
    virtual bool ShouldRender() const { return false; }
    // Whether both eyes can render into one texture of the description.
    virtual bool SupportsSharedEyeTexture(const RenderTextureDesc& /*desc*/) const { return true; }
    // Cameras that render for the device (a non-zero target eye) join and leave it.
    virtual void AddCamera(Camera& /*camera*/) {}
    virtual void RemoveCamera(Camera& /*camera*/) {}
    // Camera stacks: the eye texture layout, whether cameras may draw
    // straight into an eye texture, whether a colour format needs its depth
    // bound as a texture, the notice whether the stack renders forward, and
    // the hand-over of a stack's result.
    virtual int32_t GetEyeTextureLayout() const { return 0; }
    virtual bool CanRenderToEyeTexture() const { return false; }
    virtual bool NeedsDepthBoundAsTexture(int32_t /*colorFormat*/) const { return false; }
    virtual void SetStackRendersForward(bool /*forward*/) {}
    virtual void SubmitCameraStack(const RenderTextureDesc& /*desc*/, Camera* /*camera*/, RenderTexture* const* /*eyeTargets*/) {}
    // Whether a clear of the current viewport covers its target, when the
    // device decides that itself (true, with the answer in covers).
    virtual bool DecidesClearCoverage(bool& /*covers*/) const { return false; }
    // Stereo frames: whether the device refuses one pass for both eyes for a
    // camera, the view and projection that cover both eyes for one culling
    // (the eyes' separation widened by expand), an eye's part of the
    // normalized viewport, and the call before a camera's stereo frame.
    virtual bool VetoesSinglePassStereo(const Camera& /*camera*/) const { return false; }
    virtual bool GetCombinedCullingMatrices(const Camera& /*camera*/, float /*expand*/, Matrix4x4f& /*view*/, Matrix4x4f& /*projection*/) const
    {
        return false;
    }
    virtual bool GetEyeViewport(const Camera& /*camera*/, int32_t /*eye*/, const Rectf& /*normalizedViewport*/, Rectf& /*out*/) const
    {
        return false;
    }
    virtual void BeginStereoFrame(Camera& /*camera*/, bool /*singlePass*/) {}
    // Whether the device's eye textures are stored upside down for the blit.
    virtual bool FlipsEyeTextures() const { return false; }
    // Offered the player's present first: true when the device presented the frame itself.
    virtual bool TakePresent() { return false; }
};

void SetIAnalytics(IAnalytics* analytics);
// Forwards to the analytics interface's SendEventWithParamsV1; nothing when
// the slot is empty.
void SendAnalyticsEvent(const char* eventName, const char* parameters);

// Nothing fills this slot; it always answers null.
void* GetUnregisteredModuleInterface();

// A list of device names; spelled with its alignment so that this header
// needs no string header (ModuleInterfaces.cpp checks it matches).
using VRDeviceNameList = dynamic_array<core::string, alignof(void*)>;

// The legacy VR device initialisation that an XR display descriptor answers:
// loading a device by name, the supported device names, enabling.
class IVRDeviceInitialization
{
public:
    virtual ~IVRDeviceInitialization() = default;
    virtual void LoadDeviceByName(const char* name) = 0;
    virtual void GetSupportedDevices(VRDeviceNameList& devices) = 0;
    virtual void SetEnabled(bool enabled) = 0;
};

// Write-only slot: stored, read by nothing yet.
void SetLowLevelNetworkingManager(void* manager);

// Clears every slot.
void ResetModuleInterfacesForTests();

// Slots of the modules that rendering, culling and physics users reach. A
// module's registration sets its slot when it starts; nothing clears them
// (tests do). Slots without a setter are never filled: they always answer
// null and their callers take the path for an absent module.
class PhysicsModule;
class TextRenderingModule;
class IWind;
class ParticlesModule;
class PhysicsManager2D;
class PhysicsRaycast;
class ITerrainManager;
struct AABB;

struct CullingOutput;
struct SceneCullingParameters;
struct Vector4f;

// Occlusion queries of scene nodes. CullIndexList filters the indices in
// place, keeping the boxes the visibility data does not hide; count is
// updated. The static scene's query runs in parts on several jobs (part 0
// without a workspace), merged into the static list's visible indices.
class IOcclusionCulling
{
public:
    virtual ~IOcclusionCulling() = default;
    virtual void CullIndexList(const AABB* boxes, void* visibility, int32_t* indices, uint32_t& count) = 0;
    // The visibility data the list tests of one culling pass read.
    virtual void* PrepareQueryData(const SceneCullingParameters& parameters, CullingOutput& output) = 0;
    virtual void* AllocateQueryWorkspace(const SceneCullingParameters& parameters) = 0;
    virtual void ReleaseQueryWorkspace(void* workspace) = 0;
    // False when the part failed.
    virtual bool QueryStaticScenePart(const SceneCullingParameters& parameters, void* workspace, int32_t part, int32_t partCount) = 0;
    virtual void MergeStaticSceneParts(const SceneCullingParameters& parameters, void* const* workspaces, int32_t partCount,
                                       CullingOutput& output) = 0;
    // Culling-group spheres (centre, radius) against a pass's query data:
    // bit 7 of a visible sphere's state byte set, of the others cleared.
    // False, the bytes untouched, when the kit answers no sphere queries;
    // the caller then tests the culling planes.
    virtual bool CullSpheres(void* queryData, const Vector4f* spheres, uint32_t count, uint8_t* states)
    {
        (void)queryData, (void)spheres, (void)count, (void)states;
        return false;
    }
};

void SetUISystem(void* system);
// The screen-capture module's screenshots as the frame loop and the
// display surface's present step see them: whether a script asked for one,
// and its capture from the frame just rendered (the bound read framebuffer).
class ICaptureScreenshot
{
public:
    virtual ~ICaptureScreenshot() = default;
    virtual bool IsScreenshotRequested() = 0;
    virtual void CaptureRequestedScreenshot() = 0;
};
// The wind manager's interface (Runtime/Modules/WindZones.h); null before
// the manager exists.
IWind* GetWindManager();
// Returns the manager it stores.
IWind* SetWindManager(IWind* manager);
// What XR plug-ins answer before the graphics device exists (the XR
// module's pre-initialisation service; every query has a default).
class IXRPreInit
{
public:
    virtual ~IXRPreInit() = default;
    virtual bool GetFlags(uint64_t* flags) = 0;
    virtual bool GetAdapterId(uint64_t first, uint64_t second, uint64_t* id) = 0;
    virtual bool GetFirstNameList(uint32_t capacity, uint32_t* count, char* buffer) = 0;
    virtual bool GetSecondNameList(uint32_t capacity, uint32_t* count, char* buffer) = 0;
};

// The getter and the setter of each slot of ModuleInterfaceSlots.def.
class IXRForVR;
#define QUARN_MODULE_INTERFACE_SLOT(Type, Slot, Getter, Setter) \
    Type Getter();                                              \
    void Setter(Type value);
#include "Runtime/Modules/ModuleInterfaceSlots.def"
#undef QUARN_MODULE_INTERFACE_SLOT

// What the VR module uses of the XR module: the subsystems created for a
// legacy VR device and the XR frame callback lists (0 to 6, without argument).
template <class... Args>
class CallbackArray;
class IXRForVR
{
public:
    virtual ~IXRForVR() = default;
    // The bit set of kinds for which a subsystem whose id contains namePattern was created.
    virtual uint32_t CreateLegacyVRSubsystems(const char* namePattern, uint32_t kindMask) = 0;
    virtual bool StartLegacyVRSubsystems() = 0;
    virtual void StopLegacyVRSubsystems() = 0;
    virtual void DestroyLegacyVRSubsystems() = 0;
    // Null for an index without a plain list.
    virtual CallbackArray<>* GetFrameList(uint32_t index) = 0;
    // The VR device shim: the device the legacy VR code owns (the registered
    // one unless the shim wraps it), and the notice that the VR module
    // destroyed a device (true when the shim was holding it).
    virtual IVRDevice* GetLegacyVRDevice() { return GetIVRDevice(); }
    virtual bool ForgetVRDevice(IVRDevice* /*device*/) { return false; }
    // The VR device's input as the XR input tracking's backup provider; a
    // clear removes only the provider that is set.
    virtual void SetBackupTracking(IXRInputBackupTrackingProvider* /*provider*/) {}
    virtual void ClearBackupTracking(IXRInputBackupTrackingProvider* /*provider*/) {}
    // The XR input tracking's own position of a node, when it has one.
    virtual bool TryGetTrackedNodePosition(int32_t /*node*/, Vector3f& /*out*/) { return false; }
    // The VR input subsystem: set up and shut down with the device's input,
    // and given the records the plug-in fills each frame.
    virtual void SetupVRInput(const VRInputPluginEntries& /*entries*/, IVRHaptics* /*haptics*/) {}
    virtual void ShutdownVRInput() {}
    virtual void ApplyVRNodeStates(const VRNodeState* /*records*/, int32_t /*count*/) {}
    virtual void ApplyVRControllers(const VRControllerRecord* /*records*/, int32_t /*count*/) {}
};

void* GetPhysicsExtensionInterface();
void* GetFocusChangeInterface();
// Nothing provides a terrain manager in this build: always null, and its
// callers skip their terrain work.
ITerrainManager* GetITerrainManager();
void* GetPlayerLoopHookInterface();

// The splash screen's state: 1 when it begins, 2 when it starts fading out,
// 3 when it is done. Each change, and only a change, fires the global
// callbacks' splash-screen list with the new state.
void SetSplashScreenState(int32_t state);
// Back to 0 without firing the list (tests).
void ResetSplashScreenStateForTests();
