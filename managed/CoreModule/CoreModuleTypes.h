#pragma once
// "QuarnEngine.CoreModule.dll": the C++ layouts of the core module's managed
// classes that engine code creates, reads or calls.
#include <cstdint>
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexTypes.h"

inline constexpr const char kCoreModuleImage[] = "QuarnEngine.CoreModule.dll";

namespace QuarnEngine
{
// The root of every engine object's wrapper: the native object's address.
struct Object : KavexObject
{
    void* m_CachedPtr;
};
static_assert(sizeof(KavexObject) == 16, "m_CachedPtr follows the 16-byte header");

struct GameObject : Object {};
struct Component : Object {};
struct Transform : Component {};
struct Behaviour : Component {};
struct KavexBehaviour : Behaviour {};
struct ScriptableObject : Object {};
struct TextAsset : Object {};
struct Resources : KavexObject {};
struct Screen : KavexObject {};

// Coroutines and what they wait for.
struct YieldInstruction : KavexObject {};
struct Coroutine : YieldInstruction
{
    void* m_NativePtr; // the native coroutine
};
struct WaitForSeconds : YieldInstruction
{
    float m_WaitSeconds;
};
struct WaitForEndOfFrame : YieldInstruction {};
struct WaitForFixedUpdate : YieldInstruction {};
struct CustomYieldInstruction : KavexObject {};
struct PollingYieldInstruction : KavexObject {};
struct WaitForRealSeconds : PollingYieldInstruction
{
    float m_WaitTime;
    float m_WaitUntilTime; // -1 while not armed
};

// Random.Range (min, max exclusive) of the engine's shared random state.
int32_t RandomRangeInt(int32_t min, int32_t max);

// Time.realtimeSinceStartup.
float TimeRealtimeSinceStartup();
// Time.time: the scaled game time since the start.
float TimeTime();
// Time.deltaTime and Time.unscaledDeltaTime: the last frame's duration, scaled and unscaled.
float TimeDeltaTime();
float TimeUnscaledDeltaTime();

struct QuarnException : System::SystemException {};

// A handle of a native record that is no engine object: zero for none.
struct TrackedReference : KavexObject
{
    void* m_Ptr;
};

// The debug log: the interface a log handler implements (LogFormat (LogType,
// Object context, string format, object[] args), LogException (Exception,
// Object context)) and the logger behind Debug that filters for it.
struct LogSink : KavexObject {};
struct ScriptLogger : KavexObject
{
    LogSink* m_Sink;
    bool m_IsEnabled;
    int32_t m_FilterLevel;
};

// Raises the core module's exception of that name ("QuarnException", ...).
[[noreturn]] void CoreRaise(const char* name, const char* message);
// The method of that name and parameter count that the class itself declares
// (its bases are not searched), or null.
KavexMethod* CoreFindDeclaredMethod(KavexClass* klass, const char* name, int32_t parameterCount);
// Runs the method; what it throws is raised again in the caller.
KavexObject* CoreInvokeOrRaise(const KavexMethod* method, void* target, void** arguments);
// Debug.Log of the message.
void DebugLog(KavexObject* message);
// Debug.LogWarning with the context object, Debug.LogError and Debug.LogException.
void DebugLogWarning(KavexObject* message, Object* context);
void DebugLogError(KavexObject* message);
void DebugLogError(KavexObject* message, Object* context);
void DebugLogException(KavexException* exception);
void DebugLogException(KavexException* exception, Object* context);

// GetComponent (System.Type) through the fast path: the first component of
// the type on the game object (or on the component's game object). The
// generic form is in CoreGetComponent.h.
Component* GetComponentOfType(GameObject* gameObject, KavexTypeObject* type);
Component* GetComponentOfType(Component* component, KavexTypeObject* type);
// Classes that own a native value: its address is their first field. The
// constructor makes the value (the type's default), the finalizer frees it.
struct AnimationCurve : KavexObject
{
    void* m_NativePtr;
    void ctor();
    void Finalize();
};
struct Gradient : KavexObject
{
    void* m_NativePtr;
    void ctor();
    void Finalize();
};
struct Rect;

// Margins in a native record; a record handed out by a style stays the style's.
struct RectOffset : KavexObject
{
    void* m_NativePtr;
    KavexObject* m_SourceStyle; // the owning style, null when the record is this object's own
    void ctor();
    void ctorAdopting(KavexObject* sourceStyle, void* source);
    void Destroy();
    void Finalize();
    int32_t get_left();
    int32_t get_right();
    int32_t get_top();
    int32_t get_bottom();
    int32_t get_horizontal();
    int32_t get_vertical();
    Rect Remove(Rect rect);
    KavexString* ToString();
};

// What script classes mark fields and classes with for serialization: a
// private field that is serialized, a class whose private fields all are, and
// a field serialized as a reference to an object that others may share.
struct SerializeField : System::Attribute {};
struct SerializePrivateVariables : System::Attribute {};
struct SerializeReference : System::Attribute {};
// The names a field was stored under before ("QuarnEngine.Serialization"), one per attribute.
struct FormerlySerializedAsAttribute : System::Attribute
{
    KavexString* m_oldName;
};

// Implemented by script classes that prepare their fields before they are
// saved and fix them up after they are loaded.
struct ISerializationCallbackReceiver : KavexObject {};
} // namespace QuarnEngine
