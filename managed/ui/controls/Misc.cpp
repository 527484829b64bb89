// QuarnEngine.UI.Misc: deferred and immediate destroys of the package's objects.
#include "managed/ui/controls/Misc.h"
#include "managed/CoreModule/CoreApplicationTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Destroys objects through the engine's script-facing Object methods. Misc::Destroy picks its path
// by play state: at once outside play, deferred during it. Misc::DestroyImmediate defers in both
// states, whatever its name says, through the same helper with a zero delay.
void DestroyAtFrameEnd(Object* obj)
{
    static const KavexInternalCallSite<void(Object*, float)> destroy(&gKavexClassSlot<Object>, "Destroy", 2);
    destroy(obj, 0.0f);
}
} // namespace

void Misc::Destroy(Object* obj)
{
    if (!IsPresentObject(obj))
        return;
    static const KavexInternalCallSite<bool()> isPlaying(&gKavexClassSlot<Application>, "get_isPlaying", 0);
    if (!isPlaying())
    {
        static const KavexInternalCallSite<void(Object*, bool)> destroyNow(&gKavexClassSlot<Object>, "DestroyImmediate", 2);
        destroyNow(obj, false);
        return;
    }
    // The deferred destroy leaves the object in place until the frame ends; unparenting it now
    // keeps later walks over the parent's children from meeting it this frame.
    if (KavexClassIsSubclassOf(KavexObjectGetClass(obj), gKavexClassSlot<GameObject>, false))
        Api(TransformOfGameObject(static_cast<GameObject*>(obj)))->set_parent(nullptr);
    DestroyAtFrameEnd(obj);
}

void Misc::DestroyImmediate(Object* obj)
{
    if (!IsPresentObject(obj))
        return;
    DestroyAtFrameEnd(obj);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

// Abstract and sealed together are the metadata form of a static class.
KX_CLASS(kUIImage, "QuarnEngine.UI", "Misc", Misc, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSealed);
    kx.StaticMethod<&Self::Destroy>("Destroy");
    kx.StaticMethod<&Self::DestroyImmediate>("DestroyImmediate");
KX_END()
