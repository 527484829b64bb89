/*
 * Gives a test a live skin by adding an object to the fake files under the built-in resource path,
 * registering the built-in table again, and producing a behaviour at that same instance id whose
 * script names the GUISkin class.
 */
#include "tests/Support/BuiltinGUISkin.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "managed/imgui/GUISkin.h"
#include "managed/imgui/IMGUIModuleTypes.h"
#include "tests/Support/ObjectModelTestSupport.h"

QuarnEngine::GUISkin* InstallBuiltinGUISkinForTests(KavexManager& manager, std::unique_ptr<FakePersistentManager>& files)
{
    files = std::make_unique<FakePersistentManager>();
    const int32_t id = files->AddObject(BuiltinResourceManager::kResourceFile, 11000, ::KavexBehaviour::GetClassType());
    ResetBuiltinResourcesForTests();
    InitializeBuiltinResources();
    auto* behaviour =
        static_cast<::KavexBehaviour*>(::Object::Produce(nullptr, ::KavexBehaviour::GetClassType(), id, kMemBaseObject, kCreateRegistered));
    // The script gets its class names, wakes and joins the manager's list before the behaviour
    // takes it, since the instance fetched below depends on that class resolving; otherwise it is
    // null and OnEnable is skipped.
    KavexScript* script = NewRegisteredObject<KavexScript>();
    script->Init(core::string(), core::string("GUISkin"), core::string("QuarnEngine"), core::string(QuarnEngine::kIMGUIModuleImage));
    script->AwakeFromLoad(0);
    RegisterScript(manager.GetScriptList(), script);
    behaviour->SetScript(script);
    auto* skin = reinterpret_cast<QuarnEngine::GUISkin*>(behaviour->GetInstance());
    // As the engine's enable message after a load does.
    if (skin)
        skin->OnEnable();
    return skin;
}
