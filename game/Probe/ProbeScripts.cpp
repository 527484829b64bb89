// "QuarnProbe.dll": script classes for the player's end-to-end tests. They are
// inert unless a scripting manager lists their assembly. Each message handler
// prints one line through one native call; the third Update asks to quit.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>
#include "game/ExplosionEffect.h"
#include "game/LanguageMenu.h"
#include "game/Level01.h"
#include "game/LevelSelect.h"
#include "game/LocalizedTexts.h"
#include "game/PlantKeys.h"
#include "game/Probe/ProbeScripts.h"
#include "game/SceneCalls.h"
#include "game/SettingsMenu.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreMesh.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreSceneTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/imgui/Event.h"
#include "managed/imgui/GUI.h"
#include "managed/imgui/GUILayoutGroup.h"
#include "managed/imgui/GUILayoutUtility.h"
#include "managed/InputLegacyModule/InputLegacyModuleTypes.h"
#include "managed/Localization/LocalizationService.h"
#include "managed/ParticleSystemModule/ParticleSystemModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"
#include "managed/SharedInternals/ScriptRunFrames.h"
#include "managed/SharedInternals/ScriptRuntimeApi.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIEventTypes.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"

namespace QuarnProbe
{
KX_CLASS(kProbeImage, "QuarnProbe", "Probe", Probe, QuarnEngine::KavexBehaviour)
    kx.Field("m_Updates", &Self::m_Updates, kKavexFieldPrivate);
    kx.InternalCall<void(KavexString*)>("WriteLine");
    kx.InternalCall<void(KavexString*)>("WriteMemoryStatistics");
    kx.StaticInternalCall<void()>("CollectGarbage");
    kx.StaticInternalCall<void()>("Quit");
    kx.StaticInternalCall<void()>("CrashWithSegmentationFault");
    KX_METHOD(Awake)
    KX_METHOD(Start)
    KX_METHOD(Update)
    KX_METHOD(OnApplicationQuit)
KX_END()
// The same handlers under a class of its own: an execution order belongs to a
// script class, so scripts that run in two orders need two classes.
struct LateProbe : Probe
{
};

KX_CLASS(kProbeImage, "QuarnProbe", "LateProbe", LateProbe, Probe)
KX_END()

// Prints the frame's published touches in each Update; the twelfth asks to
// quit, well after the test's scripted touches.
struct TouchProbe : Probe
{
    void Update()
    {
        const int32_t count = QuarnEngine::Input::get_touchCount();
        std::string line = "touches " + std::to_string(count);
        for (int32_t i = 0; i < count; ++i)
        {
            const QuarnEngine::Touch touch = QuarnEngine::Input::GetTouch(i);
            char text[96];
            snprintf(text, sizeof(text), " %d:%d@%g,%g/%.4f", touch.get_fingerId(), touch.get_phase(), touch.get_rawPosition().x,
                     touch.get_rawPosition().y, touch.get_deltaTime());
            line += text;
        }
        WriteLine(line.c_str());
        if (++m_Updates == 12)
            Quit();
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "TouchProbe", TouchProbe, Probe)
    KX_METHOD(Update)
KX_END()

// Prints the default "Horizontal" and "Vertical" axes in each Update, which
// game controllers move; the eighth asks to quit.
struct PadProbe : Probe
{
    void Update()
    {
        char line[96];
        snprintf(line, sizeof(line), "axes %g %g", QuarnEngine::Input::GetAxisRaw(KavexStringNew("Horizontal")),
                 QuarnEngine::Input::GetAxisRaw(KavexStringNew("Vertical")));
        WriteLine(line);
        if (++m_Updates == 8)
            Quit();
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "PadProbe", PadProbe, Probe)
    KX_METHOD(Update)
KX_END()

KX_CLASS(kProbeImage, "QuarnProbe", "PlantProbe", PlantProbe, Probe)
    kx.Field("controllerObject", &Self::controllerObject);
    KX_METHOD(Update)
KX_END()

// Prints, in its third Update (after the starts of the objects the level's
// set-up shows), the text of the active level holder's play panel: its
// localized goal, or "none" without an active holder.
struct PanelTextProbe : PlantProbe
{
    // The child of that name of the transform, or null.
    static QuarnEngine::Transform* Child(QuarnEngine::Transform* transform, const char* name)
    {
        const int32_t count = transform ? QuarnEngine::Api(transform)->get_childCount() : 0;
        for (int32_t i = 0; i < count; ++i)
        {
            QuarnEngine::Transform* child = QuarnEngine::Api(transform)->GetChild(i);
            if (AsciiText(QuarnEngine::UI::NameOfObject(child)) == name)
                return child;
        }
        return nullptr;
    }
    // The text of the level's play panel (its buttons' labels are texts too).
    static QuarnEngine::UI::Text* PlayPanelText(QuarnEngine::GameObject* holder)
    {
        QuarnEngine::Transform* text = Child(Child(QuarnEngine::UI::TransformOfGameObject(holder), "PlayPanel"), "Text");
        return text ? QuarnEngine::GetComponent<QuarnEngine::UI::Text>(QuarnEngine::UI::GameObjectOfComponent(text)) : nullptr;
    }

    void Update()
    {
        if (++m_Updates != 3)
            return;
        Game::GameController* controller = QuarnEngine::GetComponent<Game::GameController>(controllerObject);
        if (!controller)
        {
            WriteLine("text no controller");
            return;
        }
        std::u16string line = u"text none";
        for (QuarnEngine::GameObject* holder : HoldersOf(*controller))
        {
            if (!IsActive(holder))
                continue;
            QuarnEngine::UI::Text* const text = PlayPanelText(holder);
            KavexString* const shown = text ? text->get_text() : nullptr;
            line = u"text ";
            if (shown)
                line.append(KavexStringGetChars(shown), static_cast<size_t>(KavexStringGetLength(shown)));
            break;
        }
        WriteLine(KavexStringNewUTF16(line.data(), static_cast<int32_t>(line.size())));
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "PanelTextProbe", PanelTextProbe, PlantProbe)
    KX_METHOD(Update)
KX_END()

// Prints, in its first Update, for each game script on the menu object, the
// references its class declares that are set (array elements one by one)
// and the names of those left null.
struct MenuProbe : Probe
{
    QuarnEngine::GameObject* menuObject;

    static std::string DeclaredReferences(const char* name, KavexObject* script)
    {
        if (!script)
            return std::string(" ") + name + " missing";
        KavexClass* const engineObject = gKavexClassSlot<QuarnEngine::Object>;
        int32_t set = 0;
        std::string nulls;
        void* iterator = nullptr;
        while (KavexField* field = KavexClassGetFields(script->m_Class, &iterator))
        {
            if (KavexFieldGetFlags(field) & (kKavexFieldStatic | kKavexFieldNotSerialized))
                continue;
            KavexClass* const fieldClass = KavexTypeGetClass(KavexFieldGetType(field));
            KavexClass* const elementClass = fieldClass ? KavexClassGetElementClass(fieldClass) : nullptr;
            KavexClass* const referenced = elementClass ? elementClass : fieldClass;
            if (!referenced || !KavexClassIsSubclassOf(referenced, engineObject, false))
                continue;
            const std::string fieldName = KavexFieldGetName(field);
            KavexObject* const value = *reinterpret_cast<KavexObject**>(reinterpret_cast<char*>(script) + KavexFieldGetOffset(field));
            auto* const items = elementClass ? reinterpret_cast<KavexArrayOf<KavexObject*>*>(value) : nullptr;
            if (!value)
                nulls += " " + fieldName;
            else if (!items)
                ++set;
            for (uintptr_t i = 0; items && i < items->Length(); ++i)
            {
                if ((*items)[i])
                    ++set;
                else
                    nulls += " " + fieldName + "[" + std::to_string(i) + "]";
            }
        }
        return std::string(" ") + name + " " + std::to_string(set) + (nulls.empty() ? std::string() : " null" + nulls);
    }

    void Update()
    {
        if (++m_Updates != 1)
            return;
        std::string line = "menu";
        line += DeclaredReferences("SettingsMenu", QuarnEngine::GetComponent<Game::SettingsMenu>(menuObject));
        line += DeclaredReferences("LanguageMenu", QuarnEngine::GetComponent<Game::LanguageMenu>(menuObject));
        line += DeclaredReferences("LevelSelectMenu", QuarnEngine::GetComponent<Game::LevelSelectMenu>(menuObject));
        line += DeclaredReferences("LocalizedMainMenu", QuarnEngine::GetComponent<Game::LocalizedMainMenu>(menuObject));
        line += DeclaredReferences("LocalizedPanel", QuarnEngine::GetComponent<Game::LocalizedPanel>(menuObject));
        WriteLine(line.c_str());
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "MenuProbe", MenuProbe, Probe)
    kx.Field("menuObject", &Self::menuObject);
    KX_METHOD(Update)
KX_END()

// The playthroughs' frame observer: in each Update, one line with the run's
// frame and what the plant controller and the preferences hold then; each
// pause message of the application in a line of its own.
struct PlaythroughProbe : PlantProbe
{
    static KavexClass* const& TimeClass()
    {
        static KavexClass* const time = KavexClassFromName(KavexFindImage(kCoreModuleImage), "QuarnEngine", "Time");
        return time;
    }
    // The time scale as the frame's two deltas show it; -1 before the first delta.
    static float ObservedTimeScale()
    {
        static const KavexInternalCallSite<float()> scaled(&TimeClass(), "get_deltaTime", 0);
        static const KavexInternalCallSite<float()> unscaled(&TimeClass(), "get_unscaledDeltaTime", 0);
        const float step = unscaled();
        return step > 0.0f ? scaled() / step : -1.0f;
    }

    void Update()
    {
        Game::GameController* controller = QuarnEngine::GetComponent<Game::GameController>(controllerObject);
        if (!controller)
            return;
        // The guided level of the current level's holder (levels 1 to 4).
        const int32_t level = Game::PreferenceInt(Game::kCurrentLevelKey);
        const Game::GuidedLevel* guided =
            level >= 1 && level <= 4 ? QuarnEngine::GetComponent<Game::GuidedLevel>(HoldersOf(*controller)[level - 1]) : nullptr;
        const int stage = guided && !static_cast<bool>(guided->stagePending) ? 1 : 0;
        const int success = guided && !static_cast<bool>(guided->successPending) ? 1 : 0;
        const char* ending = IsActive(controller->endingHot) ? "hot" : IsActive(controller->endingCool) ? "cool" : "none";
        const bool hotCore = IsActive(controller->hotCoreSign), coolCore = IsActive(controller->coolCoreSign);
        const char* core = hotCore && coolCore ? "both" : hotCore ? "hot" : coolCore ? "cool" : "none";
        QuarnEngine::Light* const light = QuarnEngine::GetComponent<QuarnEngine::Light>(controller->overloadLightObject);
        char line[400];
        snprintf(line, sizeof(line),
                 "observe %d level %d %d scale %g power %g heat %.1f money %g overloaded %d ticks %d sign %d light %d meltdown %d "
                 "ending %s buy %d stage %d success %d cooling %d range %g intensity %g core %s alarm %d",
                 ShellRunFrame(), level, Game::PreferenceInt(Game::kHighestUnlockedLevelKey), ObservedTimeScale(), controller->powerInput,
                 controller->heat, controller->money, static_cast<bool>(controller->overloaded) ? 1 : 0, controller->overloadTicks,
                 IsActive(controller->overloadSign) ? 1 : 0, IsActive(controller->overloadLightObject) ? 1 : 0,
                 IsActive(controller->meltdownObject) ? 1 : 0, ending, IsActive(controller->buyButton) ? 1 : 0, stage, success,
                 static_cast<bool>(controller->coolingActive) ? 1 : 0, light ? light->get_range() : -1.0f,
                 light ? light->get_intensity() : -1.0f, core, IsActive(controller->alarmSound) ? 1 : 0);
        WriteLine(line);
    }
    void OnApplicationPause(bool paused)
    {
        const std::string line = "pause " + std::to_string(ShellRunFrame()) + (paused ? " true" : " false");
        WriteLine(line.c_str());
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "PlaythroughProbe", PlaythroughProbe, PlantProbe)
    KX_METHOD(Update)
    KX_METHOD(OnApplicationPause)
KX_END()

// The M key, which the game leaves unbound, loads the menu as the game loads
// its scenes: a run that visits the levels in turn presses it to leave one.
namespace
{
void LoadMenuOnMenuKey()
{
    constexpr int32_t kMenuKey = 'm';
    if (QuarnEngine::Input::GetKeyDown(kMenuKey))
        QuarnEngine::SceneManagement::SceneManagerLoadScene(KavexStringNew(Game::kMenuScene), QuarnEngine::SceneManagement::LoadSceneMode::Single);
}
} // namespace

// The soak's sampler, one in the menu and one in the level scene: the
// statistics when its scene starts (the first Update), then a full managed
// collection, and the statistics again once the scene has settled and the
// finalizers have run (the tenth Update), each line with the run's frame.
// It answers the M key, which the soak's event script presses when a level's
// time is up. The reference field it inherits stays unread.
struct SoakProbe : PlantProbe
{
    static constexpr int32_t kSettledUpdate = 10;

    void Update()
    {
        LoadMenuOnMenuKey();
        ++m_Updates;
        if (m_Updates == 2)
            CollectGarbage();
        if (m_Updates != 1 && m_Updates != kSettledUpdate)
            return;
        const std::string text = "soak " + std::to_string(ShellRunFrame()) + (m_Updates == 1 ? " start" : " settled");
        WriteMemoryStatistics(text.c_str());
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "SoakProbe", SoakProbe, PlantProbe)
    KX_METHOD(Update)
KX_END()

// The M key alone, for a run that visits the levels in turn; it prints nothing.
struct MenuKeyProbe : Probe
{
    void Update() { LoadMenuOnMenuKey(); }
};

KX_CLASS(kProbeImage, "QuarnProbe", "MenuKeyProbe", MenuKeyProbe, Probe)
    KX_METHOD(Update)
KX_END()
// Hits its left target under pointers left of m_SplitX, else its right one.
struct PointerTargetRaycaster : QuarnEngine::UI::BaseRaycaster
{
    QuarnEngine::GameObject* m_Left;
    QuarnEngine::GameObject* m_Right;
    float m_SplitX;

    void Raycast(QuarnEngine::UI::PointerEventData* eventData, QuarnEngine::UI::RaycastResultList* results)
    {
        QuarnEngine::GameObject* target = eventData->get_position().x < m_SplitX ? m_Left : m_Right;
        if (!target)
            return;
        QuarnEngine::UI::RaycastResult hit{};
        hit.m_GameObject = target;
        hit.module = this;
        hit.index = static_cast<float>(results->get_Count());
        hit.screenPosition = eventData->get_position();
        results->Add(hit);
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "PointerTargetRaycaster", PointerTargetRaycaster, QuarnEngine::UI::BaseRaycaster)
    KX_FIELD(m_Left)
    KX_FIELD(m_Right)
    KX_FIELD(m_SplitX)
    kx.Method<&Self::Raycast>("Raycast", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

// Prints "ui FRAME EVENT" for each pointer event it receives.
struct PointerEventProbe : Probe
{
    void Event(const char* name)
    {
        const std::string line = "ui " + std::to_string(ShellRunFrame()) + " " + name;
        WriteLine(line.c_str());
    }
    void OnPointerEnter(QuarnEngine::UI::PointerEventData*) { Event("enter"); }
    void OnPointerExit(QuarnEngine::UI::PointerEventData*) { Event("exit"); }
    void OnPointerDown(QuarnEngine::UI::PointerEventData*) { Event("down"); }
    void OnPointerUp(QuarnEngine::UI::PointerEventData*) { Event("up"); }
    void OnPointerClick(QuarnEngine::UI::PointerEventData*) { Event("click"); }
    void Update() {}
};

KX_CLASS(kProbeImage, "QuarnProbe", "PointerEventProbe", PointerEventProbe, Probe)
    namespace UI = QuarnEngine::UI;
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Implements<UI::IPointerEnterHandler>();
    kx.Implements<UI::IPointerExitHandler>();
    kx.Implements<UI::IPointerDownHandler>();
    kx.Implements<UI::IPointerUpHandler>();
    kx.Implements<UI::IPointerClickHandler>();
    kx.Method<&Self::OnPointerEnter>("OnPointerEnter", kVirtual);
    kx.Method<&Self::OnPointerExit>("OnPointerExit", kVirtual);
    kx.Method<&Self::OnPointerDown>("OnPointerDown", kVirtual);
    kx.Method<&Self::OnPointerUp>("OnPointerUp", kVirtual);
    kx.Method<&Self::OnPointerClick>("OnPointerClick", kVirtual);
    KX_METHOD(Update)
KX_END()

// Prints "clicked" each time the listener it adds to the button's click event runs.
struct ButtonClickProbe : Probe
{
    QuarnEngine::GameObject* button;

    void Start()
    {
        auto* control = QuarnEngine::GetComponent<QuarnEngine::UI::Button>(button);
        if (!control)
            return WriteLine("no button");
        const KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<ButtonClickProbe>, "OnClicked", 0);
        System::Delegate* call = QuarnEngine::Events::EventsCreateDelegate(gKavexClassSlot<QuarnEngine::Events::QuarnActionOf<>>, this, method);
        control->get_onClick()->AddListener(static_cast<QuarnEngine::Events::QuarnActionOf<>*>(call));
    }
    void OnClicked() { WriteLine("clicked"); }
    void Update() {}
};

KX_CLASS(kProbeImage, "QuarnProbe", "ButtonClickProbe", ButtonClickProbe, Probe)
    kx.Field("button", &Self::button);
    KX_METHOD(Start)
    KX_METHOD(OnClicked)
    KX_METHOD(Update)
KX_END()

// Prints "frame N" in each Update, N counting its Updates from 1: a driver
// of the windowed player waits for these lines to know that the player has
// begun frames after the input it sent.
struct FrameProbe : Probe
{
    void Update() { WriteLine(("frame " + std::to_string(++m_Updates)).c_str()); }
};

KX_CLASS(kProbeImage, "QuarnProbe", "FrameProbe", FrameProbe, Probe)
    KX_METHOD(Update)
KX_END()

// The pointer events and the drag events.
struct DragEventProbe : PointerEventProbe
{
    void OnInitializePotentialDrag(QuarnEngine::UI::PointerEventData*) { Event("init-drag"); }
    void OnBeginDrag(QuarnEngine::UI::PointerEventData*) { Event("begin-drag"); }
    void OnDrag(QuarnEngine::UI::PointerEventData*) { Event("drag"); }
    void OnEndDrag(QuarnEngine::UI::PointerEventData*) { Event("end-drag"); }
};

KX_CLASS(kProbeImage, "QuarnProbe", "DragEventProbe", DragEventProbe, PointerEventProbe)
    namespace UI = QuarnEngine::UI;
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Implements<UI::IInitializePotentialDragHandler>();
    kx.Implements<UI::IBeginDragHandler>();
    kx.Implements<UI::IDragHandler>();
    kx.Implements<UI::IEndDragHandler>();
    kx.Method<&Self::OnInitializePotentialDrag>("OnInitializePotentialDrag", kVirtual);
    kx.Method<&Self::OnBeginDrag>("OnBeginDrag", kVirtual);
    kx.Method<&Self::OnDrag>("OnDrag", kVirtual);
    kx.Method<&Self::OnEndDrag>("OnEndDrag", kVirtual);
KX_END()

// The falling bodies' witness: its reference field holds the impact
// explosive's object; each FixedUpdate prints the fixed-step count, the
// position of the explosive's projectile while it exists and whether the
// explosive has impacted.
struct BodyProbe : PlantProbe
{
    int32_t m_FixedSteps;

    void FixedUpdate()
    {
        ++m_FixedSteps;
        // The explosive destroys itself some seconds after its impact.
        if (!Game::IsAlive(controllerObject))
            return;
        Game::ImpactExplosive* explosive = QuarnEngine::GetComponent<Game::ImpactExplosive>(controllerObject);
        if (!explosive || !Game::IsAlive(explosive->projectile))
            return;
        const QuarnEngine::Vector3 position = QuarnEngine::Api(Game::TransformOf(explosive->projectile))->get_position();
        char line[192];
        snprintf(line, sizeof(line), "body %d %.9g %.9g %.9g %d", m_FixedSteps, position.x, position.y, position.z,
                 static_cast<bool>(explosive->hasImpacted) ? 1 : 0);
        WriteLine(line);
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "BodyProbe", BodyProbe, PlantProbe)
    kx.Field("m_FixedSteps", &Self::m_FixedSteps, kKavexFieldPrivate);
    KX_METHOD(FixedUpdate)
KX_END()

// The fire's witness: its reference field holds the fire spreader's fire
// particles, which a burning piece of debris moves to its first contact and
// makes emit; each FixedUpdate prints the fixed-step count, where they are
// and how many fire particles are alive.
struct FireProbe : PlantProbe
{
    int32_t m_FixedSteps;

    void FixedUpdate()
    {
        ++m_FixedSteps;
        if (!Game::IsAlive(controllerObject))
            return;
        const QuarnEngine::Vector3 position = QuarnEngine::Api(Game::TransformOf(controllerObject))->get_position();
        auto* particles = QuarnEngine::GetComponent<QuarnEngine::ParticleSystem>(controllerObject);
        const int32_t count = Game::IsAlive(particles) ? particles->get_particleCount() : -1;
        char line[192];
        snprintf(line, sizeof(line), "fire %d %.9g %.9g %.9g %d", m_FixedSteps, position.x, position.y, position.z, count);
        WriteLine(line);
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "FireProbe", FireProbe, PlantProbe)
    kx.Field("m_FixedSteps", &Self::m_FixedSteps, kKavexFieldPrivate);
    KX_METHOD(FixedUpdate)
KX_END()
} // namespace QuarnProbe
