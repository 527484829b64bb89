// The legacy per-camera GUI classes: GUIElement, GUITexture (its texture) and
// GUILayer (the element under a screen point), over their internal calls.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreTexture.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
struct GUIElement : Behaviour {};
struct GUITexture : GUIElement {};

struct GUILayer : Behaviour
{
    GUIElement* HitTest(Vector2 screenPosition)
    {
        static const KavexInternalCallSite<GUIElement*(GUILayer*, Vector2&)> site(&gKavexClassSlot<GUILayer>, "HitTest_Injected", 1);
        return site(this, screenPosition);
    }
    // The depth of the point plays no part.
    GUIElement* HitTest3(Vector3 screenPosition) { return HitTest(Vector2{screenPosition.x, screenPosition.y}); }
};
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kCoreModuleImage, "QuarnEngine", "GUIElement", GUIElement, Behaviour)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "GUITexture", GUITexture, GUIElement)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.InternalCall<void(Texture*)>("set_texture");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "GUILayer", GUILayer, Behaviour)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.InternalCall<GUIElement*(Vector2&)>("HitTest_Injected");
    kx.Method<&Self::HitTest>("HitTest", kKavexMethodPublic);
    kx.Method<&Self::HitTest3>("HitTest", kKavexMethodPublic);
KX_END()
