#pragma once
// The UI benchmarks' scene helpers: game objects with rect transforms, and
// script components added as a scene holds them.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Transform/RectTransform.h"

// A script component of the class added to the object; its managed instance.
inline void* AddUIBenchScript(KavexManager& manager, GameObject& owner, const char* image, const char* nameSpace,
                              const char* className)
{
    KavexScript* script = NewRegisteredObject<KavexScript>();
    script->Init(core::string(), core::string(className), core::string(nameSpace), core::string(image));
    script->AwakeFromLoad(0);
    RegisterScript(manager.GetScriptList(), script);
    KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
    owner.AddComponentInternal(behaviour);
    behaviour->SetScript(script);
    return behaviour->GetInstance();
}

// An inactive object with a rect transform of the size under the parent (none for a root).
inline GameObject* NewUIBenchRectObject(Transform* parent, float width, float height)
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    auto* rect = NewRegisteredObject<RectTransform>();
    gameObject->AddComponentInternal(rect);
    rect->SetSizeDelta(Vector2f(width, height));
    if (parent)
        rect->SetParent(parent, Transform::kLocalPositionStays);
    return gameObject;
}
