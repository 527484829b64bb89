#include "tests/Runtime/Kavex/KavexTestClasses.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace KavexTests;
using QuarnEngine::KavexBehaviour;

KX_CLASS(kImage, "KavexTests", "Plain", Plain, KavexBehaviour)
    KX_METHOD(Update)
    KX_METHOD(Awake)
    KX_STATIC(OnEnable)
KX_END()

KX_CLASS(kImage, "KavexTests", "ParamUpdate", ParamUpdate, KavexBehaviour)
    KX_METHOD(Update)
KX_END()

KX_CLASS(kImage, "KavexTests", "CoroutineStart", CoroutineStart, KavexBehaviour)
    KX_METHOD(Start)
    KX_METHOD(Update)
KX_END()

KX_CLASS(kImage, "KavexTests", "BaseScript", BaseScript, KavexBehaviour)
    KX_METHOD(Awake)
    KX_METHOD(OnEnable)
KX_END()

KX_CLASS(kImage, "KavexTests", "DerivedScript", DerivedScript, BaseScript)
    KX_METHOD(Awake)
KX_END()

KX_CLASS(kImage, "KavexTests", "OneParamRenderImage", OneParamRenderImage, KavexBehaviour)
    KX_METHOD(OnRenderImage)
KX_END()

KX_CLASS(kImage, "KavexTests", "Ordered", Ordered, KavexBehaviour)
    KX_METHOD(Update)
KX_END()

KX_CLASS(kImage, "KavexTests", "LevelListener", LevelListener, KavexBehaviour)
    KX_METHOD(OnLevelWasLoaded)
KX_END()

KX_CLASS(kImage, "KavexTests", "TwoParamMessage", TwoParamMessage, KavexBehaviour)
    KX_METHOD(OnLevelWasLoaded)
KX_END()

KX_CLASS(kImage, "KavexTests", "StateScript", StateScript, KavexBehaviour)
    KX_METHOD(OnStateEnter)
KX_END()

KX_CLASS(kImage, "KavexTests", "NotAScript", NotAScript, KavexObject)
KX_END()

KX_CLASS(kImage, "KavexTests", "AbstractScript", AbstractScript, KavexBehaviour)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
KX_END()

KX_CLASS(kImage, "KavexTests", "Asset", Asset, QuarnEngine::ScriptableObject)
KX_END()

KX_CLASS(kImage, "KavexTests", "Outer", Outer, KavexObject)
KX_END()

KX_CLASS(kImage, "", "Middle", Middle, KavexObject)
    kx.NestedIn<Outer>();
KX_END()

KX_CLASS(kImage, "", "Inner", Inner, KavexBehaviour)
    kx.NestedIn<Middle>();
KX_END()

KX_CLASS(kImage, "KavexTests", "Colliding", Colliding, KavexBehaviour)
    KX_METHOD(Method16992)
KX_END()
