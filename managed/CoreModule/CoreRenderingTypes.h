/*
 * Gives C++ code typed views of the engine's script-visible rendering objects. Most of the structs
 * add only member functions to their base, so a pointer to the managed object can be used directly
 * as the receiver. LineRenderer and TrailRenderer derive from Renderer and so share its material
 * and sorting members. CullingGroup and CullingGroupEvent are the ones that declare data, and
 * their field order and sizes have to stay as the engine and the class registration expect.
 */
#pragma once
// The C++ layouts of the core module's rendering classes: cameras,
// renderers, lights, shaders, materials, compute shaders and culling groups,
// and the members script code calls on them.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{

struct Camera : Behaviour
{
    float get_nearClipPlane();
    float get_farClipPlane();
    float get_fieldOfView();
    void set_fieldOfView(float value);
    void set_orthographicSize(float value);
    bool get_orthographic();
    float get_depth();
    int32_t get_cullingMask();
    int32_t get_eventMask();
    int32_t get_clearFlags();
    Rect get_pixelRect();
    // Typed as Object, so a caller that needs the RenderTexture members has to cast the result.
    Object* get_targetTexture();
    int32_t get_targetDisplay();
    Vector3 WorldToScreenPoint(Vector3 position, int32_t eye);
    Vector3 WorldToScreenPoint(Vector3 position);
    Vector3 ScreenToWorldPoint(Vector3 position, int32_t eye);
    Vector3 ScreenToWorldPoint(Vector3 position);
    Vector3 ScreenToViewportPoint(Vector3 position);
    Ray ScreenPointToRay(Vector2 position, int32_t eye);
    Ray ScreenPointToRay(Vector3 position, int32_t eye);
    Ray ScreenPointToRay(Vector3 position);
    static Camera* get_main();
    static int32_t GetAllCamerasCount();
    // A null array raises NullReferenceException, a short one ArgumentException.
    static int32_t GetAllCameras(KavexArrayOf<Camera*>* cameras);
};

// Declared ahead because Renderer uses pointers to it before its definition further down.
struct Material;

struct Renderer : Component
{
    void set_enabled(bool enabled);
    void set_shadowCastingMode(int32_t mode);
    void set_receiveShadows(bool receive);
    int32_t get_sortingLayerID();
    int32_t get_sortingOrder();
    Material* get_sharedMaterial();
    void set_material(Material* material);
    // Has the same effect as set_material: the implementation forwards to it.
    void set_sharedMaterial(Material* material);
    KavexArrayOf<Material*>* get_materials();
    KavexArrayOf<Material*>* get_sharedMaterials();
    void set_materials(KavexArrayOf<Material*>* materials);
};

struct LineRenderer : Renderer
{
    void set_startWidth(float width);
    void set_endWidth(float width);
    void set_positionCount(int32_t count);
    void SetPosition(int32_t index, Vector3 position);
};

struct TrailRenderer : Renderer
{
    void set_startWidth(float width);
    void set_endWidth(float width);
    void set_time(float time);
};

struct Light : Behaviour
{
    int32_t get_type();
    Color get_color();
    float get_intensity();
    void set_intensity(float value);
    float get_bounceIntensity();
    float get_range();
    void set_range(float value);
    float get_spotAngle();
    int32_t get_shadows();
};

// Holds no instance data here; only the static lookup is offered.
struct SortingLayer
{
    static int32_t GetLayerValueFromID(int32_t id);
};

struct Shader : Object
{
    static Shader* Find(KavexString* name);
    // Gives the int32_t that Material's id overloads take in place of a name.
    static int32_t PropertyToID(KavexString* name);
};

struct Material : Object
{
    // The constructors are ordinary members under separate names, so they run on an object that
    // already exists.
    void ctorWithShader(Shader* shader);
    void ctorWithMaterial(Material* source);
    void ctorWithContents(KavexString* contents);
    Color get_color();
    void set_color(Color value);
    Object* get_mainTexture();
    Color GetColor(KavexString* name);
    // A literal 0 picks this overload, since int is an exact match; a null name has to be written
    // as nullptr to reach the string one.
    Color GetColor(int32_t id);
    void SetColor(KavexString* name, Color value);
    void SetColor(int32_t id, Color value);
    void SetVector(KavexString* name, Vector4 value);
    void SetFloat(KavexString* name, float value);
    void SetFloat(int32_t id, float value);
    void SetInt(KavexString* name, int32_t value);
    void SetTexture(KavexString* name, Object* value);
    Object* GetTexture(KavexString* name);
    bool HasProperty(KavexString* name);
    bool HasProperty(int32_t id);
    void EnableKeyword(KavexString* keyword);
    void DisableKeyword(KavexString* keyword);
    bool SetPass(int32_t pass);
};

struct ComputeShader : Object
{
    int32_t FindKernel(KavexString* name);
};

// One state change of a culling group's sphere: eight bytes.
struct CullingGroupEvent
{
    // Four bytes for the index and one for each state make six, and alignment pads the struct to
    // eight. SendEvents steps through the engine's array with that stride, so a new or resized
    // field would misread every event after the first.
    int32_t m_Index;
    uint8_t m_PrevState;
    uint8_t m_ThisState;
};

struct CullingGroup : KavexObject
{
    void* m_NativePtr; // zero once disposed
    // May be null, and may change while events are being delivered; SendEvents reads it again for
    // each event.
    System::Delegate* m_OnStateChanged;

    void Finalize();
    // Called by the engine with the group's events.
    static void SendEvents(CullingGroup* group, CullingGroupEvent* events, int32_t count);
};
} // namespace QuarnEngine
