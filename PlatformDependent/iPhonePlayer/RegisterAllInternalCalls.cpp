// The internal-call list expanded: the names, the native functions of the rows
// that have one, one distinct stub per row that has none, and the registration.
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include <array>
#include <cstddef>
#include <utility>
#include "Modules/AndroidJNI/AndroidJNIDefaultBodies.h"
#include "Modules/Animation/ScriptBindings/AnimationBindings.h"
#include "Modules/Animation/ScriptBindings/AnimatorBindings.h"
#include "Modules/Audio/Public/ScriptBindings/AudioSampleProviderBindings.h"
#include "Modules/Audio/Public/ScriptBindings/AudioSourceBindings.h"
#include "Modules/GameCenter/Public/GameCenterScriptingGlue.h"
#include "Modules/IMGUI/ScriptBindings/EventBindings.h"
#include "Modules/IMGUI/ScriptBindings/GUIStyleBindings.h"
#include "Modules/IMGUI/ScriptBindings/GUIStyleDrawBindings.h"
#include "Modules/IMGUI/ScriptBindings/GUIUtilityBindings.h"
#include "Modules/Input/ScriptBindings/NativeInputSystemBindings.h"
#include "Modules/JSONSerialize/Public/JSONUtilityBindings.h"
#include "Modules/ParticleSystem/ScriptBindings/ParticleSystemBindings.h"
#include "Modules/Physics/ScriptBindings/PhysicsBindings.h"
#include "Modules/Physics2D/ScriptBindings/Physics2DBindings.h"
#include "Modules/PYLN/ScriptBindings/PYLNBindings.h"
#include "Modules/TextRendering/ScriptBindings/TextRenderingBindings.h"
#include "Modules/UI/ScriptBindings/UIBindings.h"
#include "Modules/VR/ScriptBindings/VRBindings.h"
#include "Modules/XR/ScriptBindings/XRBindings.h"
#include "Modules/ScreenCapture/ScriptBindings/ScreenCaptureBindings.h"
#include "Modules/QuarnWebRequest/ScriptBindings/QuarnWebRequestBindings.h"
#include "Modules/QuarnAnalytics/ScriptBindings/QuarnAnalyticsBindings.h"
#include "PlatformDependent/iPhonePlayer/CopyBufferBindings.h"
#include "PlatformDependent/iPhonePlayer/ManagedExceptionRecord.h"
#include "PlatformDependent/iPhonePlayer/NotificationScripting.h"
#include "Runtime/2D/ScriptBindings/SpriteScriptBindings.h"
#include "Runtime/Camera/ScriptBindings/CameraScriptBindings.h"
#include "Runtime/Camera/ScriptBindings/GUIElementBindings.h"
#include "Runtime/Camera/ScriptBindings/LightScriptBindings.h"
#include "Runtime/Camera/ScriptBindings/RenderingHooksBindings.h"
#include "Runtime/Export/Application/ApplicationBindings.h"
#include "Runtime/Export/Debug/DebugBindings.h"
#include "Runtime/Export/Director/PlayableHandleBindings.h"
#include "Runtime/Export/Graphics/SystemInfoBindings.h"
#include "Runtime/Export/Input/InputBindings.h"
#include "Runtime/Export/Jobs/JobsBindings.h"
#include "Runtime/Export/PlayerPrefs/PlayerPrefsBindings.h"
#include "Runtime/Export/Resources/ResourcesBindings.h"
#include "Runtime/Export/SceneManager/SceneManagerBindings.h"
#include "Runtime/Export/Scripting/GameObjectExport.h"
#include "Runtime/Export/Scripting/ObjectExport.h"
#include "Runtime/Export/Time/TimeBindings.h"
#include "Runtime/Graphics/Mesh/ScriptBindings/MeshScriptBindings.h"
#include "Runtime/Graphics/ScriptBindings/GLScriptBindings.h"
#include "Runtime/Graphics/ScriptBindings/RenderTextureScriptBindings.h"
#include "Runtime/Graphics/ScriptBindings/RendererScriptBindings.h"
#include "Runtime/Graphics/ScriptBindings/TextureScriptBindings.h"
#include "Runtime/Input/ScriptBindings/TouchScreenKeyboardBindings.h"
#include "Runtime/Kavex/CoroutineInternalCalls.h"
#include "Runtime/Kavex/KavexBehaviourBindings.h"
#include "Runtime/Math/MathScripting.h"
#include "Runtime/Math/Random/RandomScriptBindings.h"
#include "Runtime/Scripting/ComponentQueryBindings.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ManagedWrapperBindings.h"
#include "Runtime/Scripting/ScriptingServicesBindings.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Shaders/ScriptBindings/ShaderScriptBindings.h"
#include "Runtime/Export/Transform/RectTransformScriptBindings.h"
#include "Runtime/Export/Transform/TransformScriptBindings.h"

namespace
{
// Neighbouring string literals are joined by the compiler, so the class must be given as a literal
// and the method as a bare word: a row ("Foo", Bar) becomes "Foo::Bar".
#define QUARN_INTERNAL_CALL_STUB(className, method) className "::" #method,
#define QUARN_INTERNAL_CALL(className, method, function) className "::" #method,
constexpr const char* kInternalCallNames[] = {
#include "Runtime/Scripting/InternalCallList.def"
};
#undef QUARN_INTERNAL_CALL
#undef QUARN_INTERNAL_CALL_STUB

// The same list in the same order, so entry i here belongs to name i above. Null marks a row
// without a native function, and both the choice of a stub and IsInternalCallListStub rest on it.
#define QUARN_INTERNAL_CALL_STUB(className, method) nullptr,
#define QUARN_INTERNAL_CALL(className, method, function) reinterpret_cast<const void*>(&function),
// Only const, not constexpr, because a reinterpret_cast is not allowed in a constant expression.
const void* const kInternalCallFunctions[] = {
#include "Runtime/Scripting/InternalCallList.def"
};
#undef QUARN_INTERNAL_CALL
#undef QUARN_INTERNAL_CALL_STUB

constexpr size_t kInternalCallCount = sizeof(kInternalCallNames) / sizeof(kInternalCallNames[0]);
// Ties the build to the length of the list: a row added or dropped has to be matched by a change
// of this number.
static_assert(kInternalCallCount == 845);
// Names and functions are paired by index alone, so an expansion that gave one table more entries
// than the other must not compile.
static_assert(sizeof(kInternalCallFunctions) / sizeof(kInternalCallFunctions[0]) == kInternalCallCount);

// The runtime calls a stub through the signature of the managed method it
// stands for; the stub reads no argument, so the type check of calls through
// function pointers does not apply to it.
#if defined(__clang__)
#define QUARN_ANY_SIGNATURE_FUNCTION __attribute__((no_sanitize("function")))
#else
#define QUARN_ANY_SIGNATURE_FUNCTION
#endif

// A call whose implementation is not in this build: the caller gets the
// runtime's missing-method exception naming the call.
template <size_t Index>
QUARN_ANY_SIGNATURE_FUNCTION void InternalCallStub()
{
    // A stub gets no hint at run time of which call reached it, so its row is fixed as the
    // template argument. The name goes in as an argument, not as the format, so its characters are
    // never read as format directives.
    Scripting::RaiseSystemException("MissingMethodException", "%s", kInternalCallNames[Index]);
}

using StubFunction = void (*)();

// Expands the pack into one address per index: the sequence 0, 1, 2 gives the stubs for rows 0, 1
// and 2, in that order.
template <size_t... Index>
constexpr std::array<StubFunction, sizeof...(Index)> MakeStubs(std::index_sequence<Index...>)
{
    return {&InternalCallStub<Index>...};
}

// Rows with a native function get a stub too, though it is not handed out. That way one index
// serves all three tables without translation.
constexpr std::array<StubFunction, kInternalCallCount> kInternalCallStubs =
    MakeStubs(std::make_index_sequence<kInternalCallCount>());

// A plain flag without locking, so RegisterAllInternalCalls must not run on two threads at once.
bool gInternalCallsRegistered = false;

bool InRange(int32_t index)
{
    // The sign is tested before the conversion to unsigned. With 845 rows, 0 to 844 pass, while -1
    // and 845 do not.
    return index >= 0 && size_t(index) < kInternalCallCount;
}
} // namespace

void RegisterAllInternalCalls()
{
    if (gInternalCallsRegistered)
        return;
    // Set before the loop, so a call that came in during registration would return at once instead
    // of starting over.
    gInternalCallsRegistered = true;
    // Every listed name is registered with an address, its own function or its stub. A call
    // without an implementation therefore fails when it is made, with its name in the exception,
    // and not when it is looked up.
    for (size_t i = 0; i < kInternalCallCount; ++i)
        RegisterInternalCall(kInternalCallNames[i], GetInternalCallListFunction(static_cast<int32_t>(i)));
}

int32_t GetInternalCallListCount()
{
    return static_cast<int32_t>(kInternalCallCount);
}

const char* GetInternalCallListName(int32_t index)
{
    // An index outside the list gives null, as in GetInternalCallListFunction.
    return InRange(index) ? kInternalCallNames[index] : nullptr;
}

const void* GetInternalCallListFunction(int32_t index)
{
    if (!InRange(index))
        return nullptr;
    // A native function wins over the stub of the same row.
    if (kInternalCallFunctions[index])
        return kInternalCallFunctions[index];
    // Null is returned for a bad index only, so a caller cannot recognize a stub by it and has to
    // ask IsInternalCallListStub.
    return reinterpret_cast<const void*>(kInternalCallStubs[index]);
}

bool IsInternalCallListStub(int32_t index)
{
    // The range test comes first and guards the array access. A bad index answers false, just like
    // a row with a native function.
    return InRange(index) && !kInternalCallFunctions[index];
}

void ResetRegisterAllInternalCallsForTests()
{
    // Only lifts the guard: names already registered are not withdrawn, and the next
    // RegisterAllInternalCalls passes every row to RegisterInternalCall again.
    gInternalCallsRegistered = false;
}
