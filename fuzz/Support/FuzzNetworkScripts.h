#pragma once
// A networking package component on a game object, for the networking fuzz
// targets: its script is registered with the scripting manager first.
#include "managed/networking/NetworkingTypes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Scripting/KavexManager.h"

inline KavexObject* AddNetworkScript(KavexManager* manager, ::GameObject* gameObject, const char* className)
{
    KavexScript* script = NewRegisteredObject<KavexScript>();
    script->Init(core::string(), core::string(className), core::string("QuarnEngine.Networking"), core::string(kNetworkingImage));
    script->AwakeFromLoad(0);
    RegisterScript(manager->GetScriptList(), script);
    KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
    gameObject->AddComponentInternal(behaviour);
    behaviour->SetScript(script);
    return static_cast<KavexObject*>(behaviour->GetInstance());
}
