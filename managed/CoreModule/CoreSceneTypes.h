#pragma once
// The layouts of QuarnEngine.SceneManagement's scenes and load parameters
// and of QuarnEngine.AsyncOperation, and the scene loads other classes of
// the module forward to.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QuarnEngine
{
namespace Events
{
template <class... A>
struct QuarnActionOf;
} // namespace Events

// A load the script can wait for: the native operation (one reference owned)
// and the listener run once at completion.
struct AsyncOperation : YieldInstruction
{
    void* m_NativePtr;
    System::Delegate* m_completeCallback;
};

namespace SceneManagement
{
enum class LoadSceneMode : int32_t
{
    Single = 0,
    Additive = 1,
};
// Bits: an own 2D physics scene (1), an own 3D physics scene (2).
enum class LocalPhysicsMode : int32_t
{
    None = 0,
    Physics2D = 1,
    Physics3D = 2,
};
// A scene of the scene manager by its handle; equal when the handles are.
struct Scene
{
    int32_t m_Handle;
};
struct LoadSceneParameters
{
    LoadSceneMode loadSceneMode;
    int32_t localPhysicsMode;
};
struct SceneManager : KavexObject {};

// The delegates of the scene events: sceneLoaded (scene, mode),
// sceneUnloaded (scene) and activeSceneChanged (previous, next).
using SceneLoadedAction = Events::QuarnActionOf<Scene, LoadSceneMode>;
using SceneAction = Events::QuarnActionOf<Scene>;
using SceneChangedAction = Events::QuarnActionOf<Scene, Scene>;

// SceneManager.LoadScene and LoadSceneAsync by name in that mode.
void SceneManagerLoadScene(KavexString* name, LoadSceneMode mode);
AsyncOperation* SceneManagerLoadSceneAsync(KavexString* name, LoadSceneMode mode);
} // namespace SceneManagement
} // namespace QuarnEngine
