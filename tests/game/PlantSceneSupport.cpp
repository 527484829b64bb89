/*
 * Builds a level scene in memory and runs it frame by frame on a clock that only the tests move.
 * SetUp starts the script manager and a player loop cut down to a few systems. BuildScene then
 * makes the controller's object and fills its reference fields through SceneBuilder, and RunFrames
 * advances the clock and runs the loop. SetUp has to come first because scripts are registered
 * with m_Manager; AddStagedRepair and ControllerReference also need BuildScene, as both use
 * m_ControllerObject. The clock is shared by all tests, so SetUp puts it back to its start.
 */
#include "tests/game/PlantSceneSupport.h"
#include <string_view>
#include "game/PlantKeys.h"
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "managed/AudioModule/AudioModuleTypes.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Modules/Animation/NamedControllerFixture.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/PlatformDependent/iPhonePlayer/ScopedPreferencesFolder.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace PlantSceneTests
{
namespace
{
// The engine's internal calls, registered before the test domain starts as
// the runtime's start-up does.
void RegisterPlantSceneInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
// Nothing refers to this object by name; constructing it during static initialisation is what
// hands the callback over.
StaticInitCleanupEntry gPlantSceneInternalCallsStaticInit(&RegisterPlantSceneInternalCalls, nullptr, 10);

// The virtual clock in seconds. PlantSceneNow takes no argument, so the value it returns has to
// live at namespace scope.
double gPlantSceneNow = 0.0;
double PlantSceneNow()
{
    return gPlantSceneNow;
}

// The player loop's systems that time, start and tick scripts; the rest
// need the full engine.
constexpr std::string_view kPlantSceneSystems[] = {
    "Initialization/PlayerUpdateTime",
    "EarlyUpdate/ScriptRunDelayedStartupFrame",
    "FixedUpdate/ScriptRunDelayedFixedFrameRate",
    "Update/ScriptRunBehaviourUpdate",
    "Update/ScriptRunDelayedDynamicFrameRate",
};

// The whole name must match, phase included: "Update/ScriptRunBehaviourUpdate" is kept,
// "ScriptRunBehaviourUpdate" alone would not be.
bool IsPlantSceneSystem(std::string_view name)
{
    for (std::string_view kept : kPlantSceneSystems)
    {
        if (kept == name)
            return true;
    }
    return false;
}

// Makes a script object for one class and enters it in the manager's list. No earlier script of
// the same class is looked for, so each call registers another one.
KavexScript* GameScript(KavexManager& manager, const char* image, const char* nameSpace, const char* name)
{
    KavexScript* script = NewRegisteredObject<KavexScript>();
    // Init takes the class name before the namespace, the reverse of this function's own
    // parameters.
    script->Init(core::string(), core::string(name), core::string(nameSpace), core::string(image));
    script->AwakeFromLoad(0);
    RegisterScript(manager.GetScriptList(), script);
    return script;
}

// Every scene object gets a Transform as its first component. With `active` false no state is set,
// and the callers rely on a new object being inactive until something activates it.
GameObject* NewSceneObject(const char* name, bool active = true)
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->SetName(name);
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    if (active)
        gameObject->SetSelfActive(true);
    return gameObject;
}

// Goes from a native object to its managed wrapper, the form a script's field can hold;
// PlantSceneTest::Native goes the other way.
KavexObject* Wrapper(Object* object)
{
    return static_cast<KavexObject*>(Scripting::ScriptingWrapperFor(object));
}

bool NameIn(std::string_view name, std::initializer_list<std::string_view> names)
{
    for (std::string_view listed : names)
    {
        if (listed == name)
            return true;
    }
    return false;
}

// Fills the controller's fields one at a time; overload resolution on the field's type picks the
// Fill that runs. The three scripts are made once per scene and shared, so every slider object,
// for example, uses the same Slider script.
struct SceneBuilder
{
    KavexManager& manager;
    KavexScript* slider;
    KavexScript* text;
    KavexScript* level01;

    // The behaviour joins its object before it gets its script, the order used wherever a script
    // is attached here.
    void AddScript(GameObject& gameObject, KavexScript* script) const
    {
        KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
        gameObject.AddComponentInternal(behaviour);
        behaviour->SetScript(script);
    }

    // The object a reference field of that name points at; every one starts
    // hidden, so what a method shows is seen to change.
    GameObject* ObjectFor(std::string_view name) const
    {
        // A string_view need not end in a zero, and NewSceneObject takes a C string, hence the
        // copy. The local hides the member of the same name, which is why the script is reached as
        // this->text below.
        const std::string text(name);
        GameObject* gameObject = NewSceneObject(text.c_str(), false);
        // The field's name decides the extra component. "heatText" ends in Text, while
        // "upgrade8TextA" does not and needs the prefix test. "levelObject" is matched whole, so
        // "levelObjects1" to "levelObjects12" stay plain holders, as does any name that fits no
        // branch.
        if (NameIn(name, {"powerSliderObject", "coolingSliderObject", "reserveSliderObject"}))
            AddScript(*gameObject, slider);
        else if (name.ends_with("Text") || name.starts_with("upgrade8Text"))
            AddScript(*gameObject, this->text);
        else if (name == "levelObject")
            AddScript(*gameObject, level01);
        else if (name == "pump")
        {
            // Play-on-awake is turned off before the source joins the object, so activating the
            // pump does not start playback by itself.
            AudioSource* source = NewRegisteredObject<AudioSource>();
            source->SetPlayOnAwake(false);
            gameObject->AddComponentInternal(source);
        }
        else if (name == "overloadLightObject")
            gameObject->AddComponentInternal(NewRegisteredObject<Light>());
        else if (name == "incidentAnimatorObject")
            AddIncidentAnimator(*gameObject);
        return gameObject;
    }

    // Active, as in the level, so its Animator plays a controller with the
    // incident trigger.
    static void AddIncidentAnimator(GameObject& gameObject)
    {
        AnimatorController* controller = NewRegisteredObject<AnimatorController>();
        NamedControllerFixture::Fill(*controller, {{Game::kIncidentTrigger, kAnimatorParameterTrigger}}, {"Idle", "Incident"},
                                     Game::kIncidentTrigger);
        Animator* animator = NewRegisteredObject<Animator>();
        // The controller is set before the component is added and the object activated, so the
        // trigger is already there when the animator first becomes active.
        animator->SetController(controller);
        gameObject.AddComponentInternal(animator);
        gameObject.Activate();
    }

    void Fill(QuarnEngine::GameObject*& field, const char* name) const
    {
        // A managed reference stored in a managed object has to go through the write barrier, or
        // the collector could miss it.
        KavexGCWriteBarrier(&field, Wrapper(ObjectFor(name)));
    }
    // Each material field gets a material of its own, so colouring the lamp leaves the core tint
    // alone. The name is not used.
    void Fill(QuarnEngine::Material*& field, const char*) const
    {
        Material* material = NewRegisteredObject<Material>();
        KavexGCWriteBarrier(&field, Wrapper(material));
    }
    // Takes the field types without an overload above, such as floats and flags, and leaves their
    // values as the script's construction set them. For the two pointer types the non-template
    // overloads win.
    template <class T>
    void Fill(T&, const char*) const
    {
    }
};
} // namespace

// Both are defined here because the header only forward-declares ScopedPreferencesFolder, and
// destroying a unique_ptr to it needs the full type.
PlantSceneTest::PlantSceneTest() = default;
PlantSceneTest::~PlantSceneTest() = default;

void PlantSceneTest::SetUp()
{
    // A failed ASSERT returns from SetUp at once, so the steps below never run without a script
    // domain.
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    ObjectModelTest::SetUp();
    // The folder lasts from here until TearDown, which covers the level key that BuildScene
    // writes.
    m_Preferences = std::make_unique<ScopedPreferencesFolder>();
    ASSERT_FALSE(m_Preferences->Root().empty());

    // An earlier test has moved the clock, so it is set back before the source is installed and
    // the time manager reset.
    gPlantSceneNow = 10.0;
    SetTimeSinceStartupSource(&PlantSceneNow);
    ResetTimeManagerForTests();
    m_Manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                                           {"QuarnEngine.CoreModule.dll", 2},
                                           {QuarnEngine::UI::kUIImage, 0},
                                           {QuarnEngine::kAudioModuleImage, 2},
                                           {QuarnEngine::kAnimationModuleImage, 2},
                                           {Game::kGameImage, 0}});
    // The model's steps and the staged repair are timed calls, which need this manager as well as
    // the delayed-call systems kept in the loop.
    SetManagerAtIndex(kManagerDelayedCallManager, NewRegisteredObject<DelayedCallManager>());
    SetIsWorldPlaying(true);

    // Frees and resets the loop before registering, so each test starts from the full set of
    // systems. The trimming below has to follow registration, which fills the table.
    FreePlayerLoop();
    ResetPlayerLoopSystemsForTests();
    RegisterPlayerLoopSystems();
    for (uint32_t i = 0; i < kPlayerLoopSystemCount; ++i)
    {
        // Clearing the entry instead of removing it keeps the other systems at their indexes.
        if (!IsPlantSceneSystem(GetPlayerLoopSystemName(i)))
            GetPlayerLoopSystemTable().updates[i] = nullptr;
    }
}

// Undoes SetUp from the running parts inwards: the loop goes first so that nothing can tick, and
// the manager slot is emptied before the base class takes the object model down.
void PlantSceneTest::TearDown()
{
    FreePlayerLoop();
    ResetPlayerLoopSystemsForTests();
    SetIsWorldPlaying(false);
    SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
    ObjectModelTest::TearDown();
    SetTimeSinceStartupSource(nullptr);
    ResetTimeManagerForTests();
    m_Preferences.reset();
}

void PlantSceneTest::BuildScene(int32_t level, bool startController)
{
    // Level 0 writes nothing, which gives a scene with the key absent. The key has to be in place
    // before the controller is activated, as its start picks the level holder from it.
    if (level != 0)
        PlayerPrefs::SetInt(Game::kCurrentLevelKey, level);
    const SceneBuilder builder{*m_Manager, GameScript(*m_Manager, QuarnEngine::UI::kUIImage, "QuarnEngine.UI", "Slider"),
                               GameScript(*m_Manager, QuarnEngine::UI::kUIImage, "QuarnEngine.UI", "Text"),
                               GameScript(*m_Manager, Game::kGameImage, "Game", "Level01")};
    // Stays inactive until every field is filled, so the controller cannot start on empty
    // references.
    m_ControllerObject = NewSceneObject("Controller", false);
    KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
    m_ControllerObject->AddComponentInternal(behaviour);
    behaviour->SetScript(GameScript(*m_Manager, Game::kGameImage, "Game", "GameController"));
    // The cast holds only because the script set just above is GameController; the struct is a
    // view of that managed instance.
    m_Controller = reinterpret_cast<Game::GameController*>(behaviour->GetInstance());
    ASSERT_NE(m_Controller, nullptr);
// Expands once per listed field, passing the field and its name as text. For heatText it becomes
// builder.Fill(m_Controller->heatText, "heatText"), which makes an object of that name with a Text
// script. A field added to the list is filled without any change here.
#define PLANT_SCENE_FILL(type, name) builder.Fill(m_Controller->name, #name);
    GAME_CONTROLLER_FIELDS(PLANT_SCENE_FILL)
#undef PLANT_SCENE_FILL
    if (startController)
        m_ControllerObject->Activate();
}

// Needs BuildScene first, started or not, since the repair is pointed at m_ControllerObject.
Game::StagedRepair& PlantSceneTest::AddStagedRepair()
{
    GameObject* gameObject = NewSceneObject("Repair", false);
    KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
    gameObject->AddComponentInternal(behaviour);
    behaviour->SetScript(GameScript(*m_Manager, Game::kGameImage, "Game", "StagedRepair"));
    auto* repair = reinterpret_cast<Game::StagedRepair*>(behaviour->GetInstance());
    // Written before activation, so the repair has its target from its first frame.
    KavexGCWriteBarrier(&repair->controllerObject, Wrapper(m_ControllerObject));
    gameObject->Activate();
    return *repair;
}

// The object is left inactive so that the caller can set the instance's fields before activating
// it. The caller casts the result to the struct that matches `className`.
void* PlantSceneTest::AddGameScript(const char* className, GameObject** nativeObject)
{
    GameObject* gameObject = NewSceneObject(className, false);
    KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
    gameObject->AddComponentInternal(behaviour);
    behaviour->SetScript(GameScript(*m_Manager, Game::kGameImage, "Game", className));
    *nativeObject = gameObject;
    return behaviour->GetInstance();
}

QuarnEngine::GameObject* PlantSceneTest::NewReference(const char* name, bool shown, const char* uiScript)
{
    GameObject* gameObject = NewSceneObject(name, shown);
    if (uiScript)
    {
        KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
        gameObject->AddComponentInternal(behaviour);
        behaviour->SetScript(GameScript(*m_Manager, QuarnEngine::UI::kUIImage, "QuarnEngine.UI", uiScript));
    }
    return reinterpret_cast<QuarnEngine::GameObject*>(Wrapper(gameObject));
}

QuarnEngine::GameObject* PlantSceneTest::ControllerReference() const
{
    return reinterpret_cast<QuarnEngine::GameObject*>(Wrapper(m_ControllerObject));
}

// The clock moves before the loop runs, so each frame sees its own new time. RunFrames(51) at the
// default 0.02 advances it by 1.02 seconds.
void PlantSceneTest::RunFrames(int32_t frames, double seconds)
{
    for (int32_t frame = 0; frame < frames; ++frame)
    {
        gPlantSceneNow += seconds;
        PlayerLoop();
    }
}

// `object` must not be null and must still have its native object behind it.
GameObject* PlantSceneTest::Native(QuarnEngine::GameObject* object)
{
    return static_cast<GameObject*>(object->m_CachedPtr);
}

// Reads the object's own flag, not that of its parents.
bool PlantSceneTest::IsShown(QuarnEngine::GameObject* object)
{
    return Native(object)->IsSelfActive();
}

// Copies by length and narrows each UTF-16 unit to one char, so the result is exact for ASCII text
// only.
std::string PlantSceneTest::TextOf(QuarnEngine::GameObject* textObject)
{
    auto* text = QuarnEngine::GetComponent<QuarnEngine::UI::Text>(textObject);
    KavexString* value = text->get_text();
    std::string result;
    for (int32_t i = 0; i < value->m_Length; ++i)
        result += static_cast<char>(KavexStringGetChars(value)[i]);
    return result;
}

// Used before a call that should hide something, since objects start hidden and the change would
// not show otherwise.
void PlantSceneTest::Show(std::initializer_list<QuarnEngine::GameObject*> objects)
{
    for (QuarnEngine::GameObject* object : objects)
        Native(object)->Activate();
}

// Read from the engine's time manager, so it proves that a pause has reached the engine and not
// just the controller.
float PlantSceneTest::TimeScale()
{
    return GetTimeManager().GetTimeScale();
}
} // namespace PlantSceneTests
