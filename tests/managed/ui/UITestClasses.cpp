// The tests' raycaster, handlers and input module, and the fixture's scene helpers.
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "managed/Physics2DModule/Physics2DModuleTypes.h"
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/events/EventExecution.h"
#include "managed/ui/events/UIPools.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/managed/ui/UITestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

namespace
{
// Records what handlers and input modules do as text lines in one shared log, so that a test can
// compare the order of calls with what it expects. The fixture starts the scripting domain and
// manager, builds native game objects and attaches script instances to them by image, namespace
// and class name. Those names are the ones given in the KX_CLASS blocks at the end, which describe
// the C++ structs to the scripting runtime. The log and the UI package's static lists are shared
// between tests, so set-up empties the first and tear-down the others.
std::string TagText(KavexString* tag)
{
    // A null tag gives empty text, so a handler without a tag logs "click " with the trailing
    // space.
    return tag ? Scripting::ScriptingStringToCoreString(tag).c_str() : "";
}

QuarnEngine::GameObject* GameObjectOf(QuarnEngine::Component* component)
{
    // The call site is a function-local static, so it is built on the first call and serves the
    // later ones. It names the getter and its argument count, 0.
    static const KavexInternalCallSite<QuarnEngine::GameObject*(QuarnEngine::Component*)> site(
        &gKavexClassSlot<QuarnEngine::Component>, "get_gameObject", 0);
    return site(component);
}

// The engine's internal calls (the behaviour's active state, the game object
// of a component), registered before the test domain starts as the runtime's
// start-up does.
void RegisterUITestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gUITestInternalCallsStaticInit(&RegisterUITestInternalCalls, nullptr, 10);

// Empties a class-wide list of the UI package held in a static field.
void ClearStaticList(KavexClass* klass, const char* field)
{
    // The slot is the address of the static field itself, so the list is emptied in place and the
    // field goes on pointing at the same list.
    auto** slot = static_cast<UI::ObjectList**>(KavexFieldGetStaticAddress(KavexClassGetFieldFromName(klass, field)));
    // The field may still be null, in which case there is nothing to empty.
    if (*slot)
        (*slot)->Clear();
}
} // namespace

std::vector<std::string>& UIEventLog()
{
    // Built on first use and handed out by reference: handlers, modules and tests append to and
    // read the same vector, and entries stay until someone clears it.
    static std::vector<std::string> log;
    return log;
}

void FixedHitRaycaster::Raycast(UI::PointerEventData* eventData, UI::RaycastResultList* results)
{
    UI::RaycastResult hit{};
    hit.m_GameObject = GameObjectOf(this);
    hit.module = this;
    hit.distance = m_HitDistance;
    // The count is taken before this hit is added, so it equals the hit's own position in the
    // list: with two results already there, the index is 2.
    hit.index = static_cast<float>(results->get_Count());
    hit.sortingOrder = m_HitSortingOrder;
    hit.screenPosition = eventData->get_position();
    results->Add(hit);
}

void LoggingHandler::OnPointerClick(UI::PointerEventData* eventData)
{
    UIEventLog().push_back("click " + TagText(m_Tag));
    if (m_NestedHierarchyDepth > 0)
    {
        // Only whether the depth is above zero matters here. With a depth of 2, the first call
        // logs, sets the field to 0 and delivers the click again; if that delivery reaches this
        // handler, it logs once more, sees 0 and starts no third one. Putting 2 back lets a later
        // click nest again.
        const int32_t depth = m_NestedHierarchyDepth;
        m_NestedHierarchyDepth = 0;
        // Deliver from this object again: the outer walk must go on with its own chain.
        UI::EventExecution::ExecuteHierarchy(GameObjectOf(this), eventData, UI::EventExecution::pointerClickHandler);
        m_NestedHierarchyDepth = depth;
    }
    // Raised last, so the log entry and any nested delivery are already done when the caller sees
    // the exception.
    if (m_Throws)
        QuarnEngine::CoreRaise("QuarnException", "handler failed");
}

void LoggingHandler::OnSelect(UI::BaseEventData* eventData)
{
    // Logged before the selection below changes, so this entry comes ahead of those that the
    // nested selection causes.
    UIEventLog().push_back("select " + TagText(m_Tag));
    if (m_SelectFromHandler)
        static_cast<UI::EventSystem*>(eventData->m_EventSystem)->SetSelectedGameObject(m_SelectFromHandler, eventData);
    if (m_Throws)
        QuarnEngine::CoreRaise("QuarnException", "handler failed");
}

void LoggingHandler::OnDeselect(UI::BaseEventData*)
{
    UIEventLog().push_back("deselect " + TagText(m_Tag));
}

bool ScriptedInputModule::IsModuleSupported()
{
    // Support and the wish to activate are plain fields that the test sets, and asking for them
    // logs nothing; only the steps below leave entries.
    return m_Supported;
}

bool ScriptedInputModule::ShouldActivateModule()
{
    return m_WantsToActivate;
}

void ScriptedInputModule::UpdateModule()
{
    UIEventLog().push_back("tick " + TagText(m_Tag));
}

void ScriptedInputModule::ActivateModule()
{
    UIEventLog().push_back("activate " + TagText(m_Tag));
}

void ScriptedInputModule::DeactivateModule()
{
    UIEventLog().push_back("deactivate " + TagText(m_Tag));
}

void ScriptedInputModule::Process()
{
    UIEventLog().push_back("process " + TagText(m_Tag));
}

void UITest::SetUp()
{
    // A failed assertion returns from SetUp at once, so neither the object model nor the manager
    // is started without a domain.
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    ObjectModelTest::SetUp();
    // The list names the images the tests' classes are looked up in; kUITestsImage must be among
    // them, since AddHandler finds LoggingHandler there.
    m_Manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                                           {"QuarnEngine.CoreModule.dll", 2},
                                           {QuarnEngine::kUIModuleImage, 2},
                                           {QuarnEngine::kAnimationModuleImage, 2},
                                           {QuarnEngine::kPhysicsModuleImage, 2},
                                           {QuarnEngine::kPhysics2DModuleImage, 2},
                                           {UI::kUIImage, 0},
                                           {kUITestsImage, 0}});
    // Cleared last, so the log a test sees begins empty even if an earlier test left entries.
    UIEventLog().clear();
}

void UITest::TearDown()
{
    // The package's class-wide lists outlive scenes, and a test's objects end
    // without their disable message: each test starts from none.
    ClearStaticList(gKavexClassSlot<UI::EventSystem>, "s_EventSystems");
    ClearStaticList(gKavexClassSlot<UI::RaycasterRegistry>, "s_Raycasters");
    ObjectModelTest::TearDown();
}

::GameObject* UITest::NewObject(const char* name, ::GameObject* parent, bool active)
{
    ::GameObject* gameObject = NewRegisteredObject<::GameObject>();
    gameObject->SetName(name);
    // The transform is added before the parent is set, because parenting links transform to
    // transform and not game object to game object.
    auto* transform = NewRegisteredObject<::Transform>();
    gameObject->AddComponentInternal(transform);
    if (parent)
        transform->SetParent(parent->GetTransformPtr(), ::Transform::kWorldPositionStays);
    // Activation comes after naming and parenting, so the object becomes active in its final
    // place. Passing false leaves it inactive, which lets a test add components first and activate
    // it later.
    if (active)
        gameObject->Activate();
    return gameObject;
}

QuarnEngine::GameObject* UITest::Managed(::GameObject* gameObject)
{
    // Gives the scripting wrapper of a native object; the cast is unchecked and relies on the
    // argument being a game object.
    return static_cast<QuarnEngine::GameObject*>(Scripting::ScriptingWrapperFor(gameObject));
}

void* UITest::AddScriptInstance(::GameObject& gameObject, const char* image, const char* nameSpace, const char* className)
{
    // A new script asset is made for each call, even when the class was used before. It gets its
    // class, namespace and image names first, is then woken and registered in the manager's list,
    // and only after that handed to a behaviour. It needs m_Manager, so it can run only after
    // SetUp.
    KavexScript* script = NewRegisteredObject<KavexScript>();
    script->Init(core::string(), core::string(className), core::string(nameSpace), core::string(image));
    script->AwakeFromLoad(0);
    RegisterScript(m_Manager->GetScriptList(), script);
    KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
    // The behaviour joins the game object before it gets its script, so it already has an owner
    // when SetScript runs.
    gameObject.AddComponentInternal(behaviour);
    behaviour->SetScript(script);
    // Returned untyped: AddScript casts it to T without a check, so T must be the struct
    // registered under the given class name.
    return behaviour->GetInstance();
}

LoggingHandler* UITest::AddHandler(::GameObject& gameObject, const char* tag)
{
    LoggingHandler* handler = AddScript<LoggingHandler>(gameObject, kUITestsImage, "UITests", "LoggingHandler");
    // A reference stored into a managed object from native code goes through the write barrier,
    // which lets the garbage collector learn of it. The tag is set after the instance exists, so
    // it is still unset while the component is being added.
    KavexGCWriteBarrier(&handler->m_Tag, KavexStringNew(tag));
    return handler;
}
} // namespace UITests

using namespace UITests;

// The strings here are the names by which AddScript finds the class, so they must stay in step
// with what the tests pass.
KX_CLASS(kUITestsImage, "UITests", "FixedHitRaycaster", FixedHitRaycaster, QuarnEngine::UI::BaseRaycaster)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(m_HitDistance)
    KX_FIELD(m_HitSortingOrder)
    kx.Method<&Self::Raycast>("Raycast", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kUITestsImage, "UITests", "PrioritizedRaycaster", PrioritizedRaycaster, QuarnEngine::UI::BaseRaycaster)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    KX_FIELD(m_Camera)
    KX_FIELD(m_SortOrder)
    KX_FIELD(m_RenderOrder)
    kx.Method<&Self::Raycast>("Raycast", kVirtual);
    // The getters are registered as virtual so that calls made through the base raycaster get the
    // test's camera and priorities.
    kx.Method<&Self::get_eventCamera>("get_eventCamera", kVirtual);
    kx.Method<&Self::get_sortOrderPriority>("get_sortOrderPriority", kVirtual);
    kx.Method<&Self::get_renderOrderPriority>("get_renderOrderPriority", kVirtual);
KX_END()

KX_CLASS(kUITestsImage, "UITests", "LoggingHandler", LoggingHandler, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    // One interface for each of the three methods registered below; a handler method added to the
    // struct needs both its interface and its method entry here.
    kx.Implements<UI::IPointerClickHandler>();
    kx.Implements<UI::ISelectHandler>();
    kx.Implements<UI::IDeselectHandler>();
    KX_FIELD(m_Tag)
    KX_FIELD(m_Throws)
    KX_FIELD(m_SelectFromHandler)
    KX_FIELD(m_NestedHierarchyDepth)
    kx.Method<&Self::OnPointerClick>("OnPointerClick", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::OnSelect>("OnSelect", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::OnDeselect>("OnDeselect", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kUITestsImage, "UITests", "ComponentClickHandler", ComponentClickHandler, QuarnEngine::Component)
    kx.Flags(kKavexClassPublic);
    kx.Implements<UI::IPointerClickHandler>();
    kx.Method<&Self::OnPointerClick>("OnPointerClick", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kUITestsImage, "UITests", "ScriptedInputModule", ScriptedInputModule, UI::BaseInputModule)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    KX_FIELD(m_Tag)
    KX_FIELD(m_Supported)
    KX_FIELD(m_WantsToActivate)
    kx.Method<&Self::IsModuleSupported>("IsModuleSupported", kVirtual);
    kx.Method<&Self::ShouldActivateModule>("ShouldActivateModule", kVirtual);
    kx.Method<&Self::UpdateModule>("UpdateModule", kVirtual);
    kx.Method<&Self::ActivateModule>("ActivateModule", kVirtual);
    kx.Method<&Self::DeactivateModule>("DeactivateModule", kVirtual);
    kx.Method<&Self::Process>("Process", kVirtual);
KX_END()
