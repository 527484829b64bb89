// "QuarnProbe.dll": script classes for the player's end-to-end tests. They are
// inert unless a scripting manager lists their assembly. Each message handler
// prints one line through one native call; the third Update asks to quit.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>
#include "game/ExplosionEffect.h"
#include "game/GameController.h"
#include "game/LanguageMenu.h"
#include "game/Level01.h"
#include "game/LevelSelect.h"
#include "game/LocalizedTexts.h"
#include "game/PlantKeys.h"
#include "game/SceneCalls.h"
#include "game/TouchCalls.h"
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
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIEventTypes.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Platform/Shell/Headless/HeadlessRun.h"
#include "Platform/Shell/ShellScreenshot.h"

namespace QuarnProbe
{
inline constexpr const char kProbeImage[] = "QuarnProbe.dll";

namespace
{
// The text with every character outside ASCII shown as "?".
std::string AsciiText(const KavexString* text)
{
    std::string ascii;
    for (int32_t i = 0; text && i < text->m_Length; ++i)
        ascii += text->m_Chars[i] < 128 ? static_cast<char>(text->m_Chars[i]) : '?';
    return ascii;
}
} // namespace

struct Probe : QuarnEngine::KavexBehaviour
{
    int32_t m_Updates;

    void WriteLine(const char* text) { WriteLine(KavexStringNew(text)); }
    void WriteLine(KavexString* text)
    {
        static const KavexInternalCallSite<void(Probe*, KavexString*)> site(&gKavexClassSlot<Probe>, "WriteLine", 1);
        site(this, text);
    }
    // The line "TEXT cpu NS wall NS alloc NAME USED COUNT ...": the main
    // thread's clocks and the memory manager's statistics.
    void WriteMemoryStatistics(const char* text)
    {
        static const KavexInternalCallSite<void(Probe*, KavexString*)> site(&gKavexClassSlot<Probe>, "WriteMemoryStatistics", 1);
        site(this, KavexStringNew(text));
    }
    static void CollectGarbage()
    {
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<Probe>, "CollectGarbage", 0);
        site();
    }
    static void Quit()
    {
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<Probe>, "Quit", 0);
        site();
    }

    void Awake() { WriteLine("Awake"); }
    void Start() { WriteLine("Start"); }
    void Update()
    {
        WriteLine("Update");
        if (++m_Updates == 3)
            Quit();
    }
    void OnApplicationQuit() { WriteLine("OnApplicationQuit"); }
};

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

// Prints, in its second Update, the plant controller's money and incident
// flags and the level holders that are active, after the set-ups of the
// controller and of the activated level have run.
struct PlantProbe : Probe
{
    QuarnEngine::GameObject* controllerObject;

    static bool IsActive(QuarnEngine::GameObject* gameObject)
    {
        static const KavexInternalCallSite<bool(QuarnEngine::GameObject*)> site(&gKavexClassSlot<QuarnEngine::GameObject>,
                                                                               "get_activeSelf", 0);
        return gameObject && site(gameObject);
    }

    static std::array<QuarnEngine::GameObject*, 12> HoldersOf(const Game::GameController& controller)
    {
        return {controller.levelObjects1, controller.levelObjects2,  controller.levelObjects3,  controller.levelObjects4,
                controller.levelObjects5, controller.levelObjects6,  controller.levelObjects7,  controller.levelObjects8,
                controller.levelObjects9, controller.levelObjects10, controller.levelObjects11, controller.levelObjects12};
    }

    void Update()
    {
        if (++m_Updates != 2)
            return;
        Game::GameController* controller = QuarnEngine::GetComponent<Game::GameController>(controllerObject);
        if (!controller)
        {
            WriteLine("plant no controller");
            return;
        }
        const std::array<QuarnEngine::GameObject*, 12> holders = HoldersOf(*controller);
        char line[160];
        snprintf(line, sizeof(line), "plant money %g incidents %d %d holders", controller->money,
                 static_cast<bool>(controller->incidentEnabled) ? 1 : 0, static_cast<bool>(controller->secondIncidentEnabled) ? 1 : 0);
        std::string text = line;
        for (int32_t i = 0; i < static_cast<int32_t>(holders.size()); ++i)
            if (IsActive(holders[i]))
                text += " " + std::to_string(i + 1);
        WriteLine(text.c_str());
    }
};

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
// The soak's sampler, one in the menu and one in the level scene: the
// statistics when its scene starts (the first Update), then a full managed
// collection, and the statistics again once the scene has settled and the
// finalizers have run (the tenth Update), each line with the run's frame.
// The M key, which the game leaves unbound, loads the menu as the game loads
// its scenes: the soak's event script presses it when a level's time is up.
// The reference field it inherits stays unread.
struct SoakProbe : PlantProbe
{
    static constexpr int32_t kSettledUpdate = 10;
    static constexpr int32_t kMenuKey = 'm';

    void Update()
    {
        if (QuarnEngine::Input::GetKeyDown(kMenuKey))
            QuarnEngine::SceneManagement::SceneManagerLoadScene(KavexStringNew(Game::kMenuScene),
                                                                QuarnEngine::SceneManagement::LoadSceneMode::Single);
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

// At Start gives the canvas renderer on its object a quad over its own rect,
// the default UI material and opaque red, and prints the rect.
struct CanvasQuadProbe : Probe
{
    template <class T>
    static KavexArrayOf<T>* NewQuadArray(int32_t length)
    {
        return static_cast<KavexArrayOf<T>*>(
            KavexArrayNew(System::Collections::Generic::ElementClassOf<T>(), static_cast<uintptr_t>(length)));
    }

    void Start()
    {
        using namespace QuarnEngine;
        auto* renderer = GetComponent<CanvasRenderer>(this);
        auto* rectTransform = GetComponent<RectTransform>(this);
        if (!renderer || !rectTransform)
        {
            WriteLine("no canvas renderer or rect transform");
            return;
        }
        const Rect rect = Api(rectTransform)->get_rect();
        KavexArrayOf<Vector3>* vertices = NewQuadArray<Vector3>(4);
        (*vertices)[0] = Vector3(rect.m_X, rect.m_Y, 0.0f);
        (*vertices)[1] = Vector3(rect.m_X, rect.m_Y + rect.m_Height, 0.0f);
        (*vertices)[2] = Vector3(rect.m_X + rect.m_Width, rect.m_Y + rect.m_Height, 0.0f);
        (*vertices)[3] = Vector3(rect.m_X + rect.m_Width, rect.m_Y, 0.0f);
        KavexArrayOf<int32_t>* triangles = NewQuadArray<int32_t>(6);
        const int32_t order[6] = {0, 1, 2, 2, 3, 0};
        for (int32_t i = 0; i < 6; ++i)
            (*triangles)[i] = order[i];
        auto* mesh = static_cast<MeshApi*>(KavexObjectNew(gKavexClassSlot<Mesh>));
        mesh->ctor();
        mesh->set_vertices(vertices);
        mesh->set_triangles(triangles);
        mesh->RecalculateBounds();
        renderer->SetMesh(mesh);
        renderer->SetMaterial(Canvas::GetDefaultCanvasMaterial(), static_cast<QuarnEngine::Texture*>(nullptr));
        renderer->SetColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
        char line[96];
        snprintf(line, sizeof(line), "quad %g %g %g %g", rect.m_X, rect.m_Y, rect.m_Width, rect.m_Height);
        WriteLine(line);
    }
    void Update() {}
};

KX_CLASS(kProbeImage, "QuarnProbe", "CanvasQuadProbe", CanvasQuadProbe, Probe)
    KX_METHOD(Start)
    KX_METHOD(Update)
KX_END()

// Prints "gui FRAME TYPE" for every GUI event its OnGUI sees, by the
// event's name; the twelfth Update asks to quit.
struct GUIEventProbe : Probe
{
    void OnGUI()
    {
        static const char* const kNames[] = {"MouseDown", "MouseUp", "MouseMove", "MouseDrag", "KeyDown", "KeyUp", "ScrollWheel",
                                             "Repaint",   "Layout",  "DragUpdated", "DragPerform", "Ignore", "Used"};
        QuarnEngine::Event* event = QuarnEngine::Event::get_current();
        const int32_t type = event ? event->get_type() : -1;
        const std::string name = type >= 0 && type < int32_t(std::size(kNames)) ? kNames[type] : std::to_string(type);
        WriteLine(("gui " + std::to_string(ShellRunFrame()) + " " + name).c_str());
    }
    void Update()
    {
        if (++m_Updates == 12)
            Quit();
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "GUIEventProbe", GUIEventProbe, Probe)
    KX_METHOD(OnGUI)
    KX_METHOD(Update)
KX_END()

// Draws a box, a label and a button of the default skin in every GUI pass,
// at fixed GUI rects, and prints "button FRAME TYPE" in the pass in which the
// button reports a click; the twelfth Update asks to quit.
struct GUIControlsProbe : Probe
{
    void OnGUI()
    {
        QuarnEngine::GUI::Box(QuarnEngine::Rect(40, 40, 200, 120), KavexStringNew(""));
        QuarnEngine::GUI::Label(QuarnEngine::Rect(300, 40, 240, 40), KavexStringNew("Label"));
        if (!QuarnEngine::GUI::Button(QuarnEngine::Rect(40, 200, 160, 60), KavexStringNew("Press")))
            return;
        QuarnEngine::Event* event = QuarnEngine::Event::get_current();
        WriteLine(("button " + std::to_string(ShellRunFrame()) + " " + std::to_string(event ? event->get_rawType() : -1)).c_str());
    }
    void Update()
    {
        if (++m_Updates == 12)
            Quit();
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "GUIControlsProbe", GUIControlsProbe, Probe)
    KX_METHOD(OnGUI)
    KX_METHOD(Update)
KX_END()

// Beside the game's localization panel (its "panel" field): prints the loaded
// language as "language CODE" in its first Update and whenever it changed,
// and in its third and tenth Updates where the panel's last layout placed
// its language label, its two header cells, the languages' scroll view and
// its buttons (as scrolled), in GUI pixels: "panel label X Y W H", "panel
// key ...", "panel text ...", "panel languages ...", "panel button INDEX X Y
// W H". The sixteenth Update asks to quit.
struct LocalizationPanelProbe : Probe
{
    QuarnEngine::KavexBehaviour* panel;
    KavexString* m_PrintedCode;

    // The panel's scroll offset of its languages' view, read by the field's name.
    QuarnEngine::Vector2 LanguageScroll() const
    {
        const KavexField* field = KavexClassGetFieldFromName(KavexObjectGetClass(panel), "languageScroll");
        if (!field)
            return QuarnEngine::Vector2(0.0f, 0.0f);
        return *reinterpret_cast<const QuarnEngine::Vector2*>(reinterpret_cast<const char*>(panel) + KavexFieldGetOffset(field));
    }

    static std::string Placed(const char* what, QuarnEngine::Rect rect)
    {
        char line[160];
        snprintf(line, sizeof(line), "panel %s %.9g %.9g %.9g %.9g", what, rect.m_X, rect.m_Y, rect.m_Width, rect.m_Height);
        return line;
    }
    void PrintLanguage()
    {
        QuarnLocalization::LocalizationLanguage* loaded = QuarnLocalization::LocalizationService::get_Instance()->get_LoadedLanguage();
        KavexString* code = loaded ? loaded->languageCode : nullptr;
        if (m_Updates > 1 && AsciiText(code) == AsciiText(m_PrintedCode))
            return;
        KavexGCWriteBarrier(&m_PrintedCode, code);
        WriteLine(("language " + AsciiText(code)).c_str());
    }
    void PrintPanelLayout()
    {
        using QuarnEngine::AsGUILayoutGroup;
        if (!panel)
            return WriteLine("panel missing");
        static KavexMethod* const instanceID = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<QuarnEngine::Object>, "GetInstanceID", 0);
        const int32_t id = *static_cast<const int32_t*>(KavexObjectUnbox(QuarnEngine::CoreInvokeOrRaise(instanceID, panel, nullptr)));
        QuarnEngine::GUILayoutGroup* top = QuarnEngine::GUILayoutUtility::SelectLayoutCache(id, false)->m_TopGroup;
        if (top->EntryCount() != 4)
            return WriteLine(("panel entries " + std::to_string(top->EntryCount())).c_str());
        WriteLine(Placed("label", top->EntryAt(0)->rect).c_str());
        QuarnEngine::GUILayoutGroup* header = AsGUILayoutGroup(top->EntryAt(1));
        WriteLine(Placed("key", header->EntryAt(0)->rect).c_str());
        WriteLine(Placed("text", header->EntryAt(1)->rect).c_str());
        // The buttons lie in the languages' scroll view, scrolled by the panel's offset.
        QuarnEngine::GUILayoutGroup* languages = AsGUILayoutGroup(top->EntryAt(3));
        WriteLine(Placed("languages", languages->rect).c_str());
        const QuarnEngine::Vector2 scroll = LanguageScroll();
        for (int32_t i = 0; i < languages->EntryCount(); ++i)
        {
            QuarnEngine::Rect rect = languages->EntryAt(i)->rect;
            rect.m_X += languages->rect.m_X - scroll.x;
            rect.m_Y += languages->rect.m_Y - scroll.y;
            WriteLine(Placed(("button " + std::to_string(i)).c_str(), rect).c_str());
        }
    }
    void Update()
    {
        ++m_Updates;
        PrintLanguage();
        if (m_Updates == 3 || m_Updates == 10)
            PrintPanelLayout();
        if (m_Updates == 16)
            Quit();
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "LocalizationPanelProbe", LocalizationPanelProbe, Probe)
    kx.Field("panel", &Self::panel);
    kx.Field("m_PrintedCode", &Self::m_PrintedCode, kKavexFieldPrivate);
    KX_METHOD(Update)
KX_END()

// Prints, in its second Update (the overlay canvas has sized its root to the
// screen by then) and again as the application quits, one line for each
// graphic or button under its reference object, inactive ones included:
// "control PATH X0 Y0 X1 Y1 ACTIVE BUTTON CLASS R G B A DRAWN" ("control-at-quit"
// as it quits), the path from the reference object's name, the world corners
// (screen pixels from the bottom left on an overlay canvas), whether the
// object is active in the hierarchy and has a button, its graphic's class
// ("-" without one), colour, and whether it draws (a mask may hide its graphic).
struct ControlRectProbe : Probe
{
    QuarnEngine::GameObject* rootObject;

    static std::string NameText(QuarnEngine::Object* object) { return AsciiText(QuarnEngine::UI::NameOfObject(object)); }

    void PrintControls(const char* word, QuarnEngine::Transform* transform, const std::string& path)
    {
        namespace UI = QuarnEngine::UI;
        QuarnEngine::GameObject* const gameObject = UI::GameObjectOfComponent(transform);
        const bool button = QuarnEngine::GetComponent<UI::Button>(gameObject) != nullptr;
        const UI::Graphic* graphic = QuarnEngine::GetComponent<UI::Graphic>(gameObject);
        if (button || graphic)
        {
            auto* corners = static_cast<KavexArrayOf<QuarnEngine::Vector3>*>(
                KavexArrayNew(System::Collections::Generic::ElementClassOf<QuarnEngine::Vector3>(), 4));
            QuarnEngine::Api(reinterpret_cast<QuarnEngine::RectTransform*>(transform))->GetWorldCorners(corners);
            const QuarnEngine::Color color = graphic ? graphic->m_Color : QuarnEngine::Color(0.0f, 0.0f, 0.0f, 0.0f);
            char line[400];
            const char* graphicClass = graphic ? KavexClassGetName(graphic->m_Class) : "-";
            // A mask that hides its graphic draws none of it.
            UI::Mask* mask = graphic ? QuarnEngine::GetComponent<UI::Mask>(gameObject) : nullptr;
            const bool drawn = graphic && !(mask && !mask->get_showMaskGraphic());
            snprintf(line, sizeof(line), "%s %s %.9g %.9g %.9g %.9g %d %d %s %.9g %.9g %.9g %.9g %d", word, path.c_str(), (*corners)[0].x,
                     (*corners)[0].y, (*corners)[2].x, (*corners)[2].y, UI::IsActiveInHierarchy(gameObject) ? 1 : 0, button ? 1 : 0,
                     graphicClass, color.r, color.g, color.b, color.a, drawn ? 1 : 0);
            WriteLine(line);
        }
        const int32_t count = QuarnEngine::Api(transform)->get_childCount();
        for (int32_t i = 0; i < count; ++i)
        {
            QuarnEngine::Transform* child = QuarnEngine::Api(transform)->GetChild(i);
            PrintControls(word, child, path + "/" + NameText(child));
        }
    }

    void PrintAll(const char* word)
    {
        if (rootObject)
            PrintControls(word, QuarnEngine::UI::TransformOfGameObject(rootObject), NameText(rootObject));
    }
    void Update()
    {
        if (++m_Updates == 2)
            PrintAll("control");
    }
    void OnApplicationQuit() { PrintAll("control-at-quit"); }
};

KX_CLASS(kProbeImage, "QuarnProbe", "ControlRectProbe", ControlRectProbe, Probe)
    kx.Field("rootObject", &Self::rootObject);
    KX_METHOD(Update)
    KX_METHOD(OnApplicationQuit)
KX_END()

// The control lines again, "control PATH ...", in the second Update after
// each change of the screen's size (the overlay canvas has laid its root out
// at the new size by then): what a window resized from outside shows once
// the player has taken the new size in. Nothing before the first change.
struct ResizedControlRectProbe : ControlRectProbe
{
    int32_t m_ScreenWidth;
    int32_t m_ScreenHeight;
    int32_t m_UpdatesSinceResize;

    void Update()
    {
        static const KavexInternalCallSite<int32_t()> width(&gKavexClassSlot<QuarnEngine::Screen>, "get_width", 0);
        static const KavexInternalCallSite<int32_t()> height(&gKavexClassSlot<QuarnEngine::Screen>, "get_height", 0);
        const int32_t screenWidth = width(), screenHeight = height();
        if (m_ScreenWidth != 0 && (screenWidth != m_ScreenWidth || screenHeight != m_ScreenHeight))
            m_UpdatesSinceResize = 1;
        else if (m_UpdatesSinceResize > 0 && ++m_UpdatesSinceResize == 2)
        {
            PrintAll("control");
            m_UpdatesSinceResize = 0;
        }
        m_ScreenWidth = screenWidth;
        m_ScreenHeight = screenHeight;
    }
    void OnApplicationQuit() {}
};

KX_CLASS(kProbeImage, "QuarnProbe", "ResizedControlRectProbe", ResizedControlRectProbe, ControlRectProbe)
    kx.Field("m_ScreenWidth", &Self::m_ScreenWidth, kKavexFieldPrivate);
    kx.Field("m_ScreenHeight", &Self::m_ScreenHeight, kKavexFieldPrivate);
    kx.Field("m_UpdatesSinceResize", &Self::m_UpdatesSinceResize, kKavexFieldPrivate);
    KX_METHOD(Update)
    KX_METHOD(OnApplicationQuit)
KX_END()

// Checks, once a second of frames and at every frame a screenshot is taken
// of, that the rects of the active texts under its reference object, as the
// UI laid them out and cut to the screen, are pairwise disjoint: each pair
// that overlaps prints "text-overlap FRAME PATH PATH", and each check
// "text-check FRAME N" with the number of texts it saw.
struct TextOverlapProbe : Probe
{
    QuarnEngine::GameObject* rootObject;

    static constexpr int32_t kFramesBetweenChecks = 30;
    // Rects that share an edge or less do not overlap.
    static constexpr float kTolerance = 0.5f;

    KavexArrayOf<QuarnEngine::Vector3>* m_Corners;

    struct TextRect
    {
        QuarnEngine::Transform* transform;
        float x0, y0, x1, y1;
    };

    void Collect(QuarnEngine::Transform* transform, std::vector<TextRect>& texts)
    {
        namespace UI = QuarnEngine::UI;
        QuarnEngine::GameObject* const gameObject = UI::GameObjectOfComponent(transform);
        if (!UI::IsActiveInHierarchy(gameObject))
            return;
        if (QuarnEngine::GetComponent<UI::Text>(gameObject))
        {
            QuarnEngine::Api(reinterpret_cast<QuarnEngine::RectTransform*>(transform))->GetWorldCorners(m_Corners);
            texts.push_back({transform, std::min((*m_Corners)[0].x, (*m_Corners)[2].x), std::min((*m_Corners)[0].y, (*m_Corners)[2].y),
                             std::max((*m_Corners)[0].x, (*m_Corners)[2].x), std::max((*m_Corners)[0].y, (*m_Corners)[2].y)});
        }
        const int32_t count = QuarnEngine::Api(transform)->get_childCount();
        for (int32_t i = 0; i < count; ++i)
            Collect(QuarnEngine::Api(transform)->GetChild(i), texts);
    }

    static std::string NameText(QuarnEngine::Object* object) { return ControlRectProbe::NameText(object); }

    std::string PathOf(QuarnEngine::Transform* transform)
    {
        std::string path = NameText(transform);
        QuarnEngine::Transform* root = QuarnEngine::UI::TransformOfGameObject(rootObject);
        for (QuarnEngine::Transform* at = QuarnEngine::Api(transform)->get_parent(); at && at != root; at = QuarnEngine::Api(at)->get_parent())
            path = NameText(at) + "/" + path;
        return NameText(rootObject) + "/" + path;
    }

    void Update()
    {
        const int32_t frame = ShellRunFrame();
        if (!rootObject || (frame % kFramesBetweenChecks != 0 && !ShellHasPendingScreenshots()))
            return;
        if (!m_Corners)
            KavexGCWriteBarrier(&m_Corners, static_cast<KavexArrayOf<QuarnEngine::Vector3>*>(
                                                KavexArrayNew(System::Collections::Generic::ElementClassOf<QuarnEngine::Vector3>(), 4)));
        QuarnEngine::Transform* root = QuarnEngine::UI::TransformOfGameObject(rootObject);
        QuarnEngine::Api(reinterpret_cast<QuarnEngine::RectTransform*>(root))->GetWorldCorners(m_Corners);
        const float screenX1 = (*m_Corners)[2].x, screenY1 = (*m_Corners)[2].y;
        static std::vector<TextRect> texts;
        texts.clear();
        Collect(root, texts);
        for (TextRect& text : texts)
        {
            text.x0 = std::max(text.x0, 0.0f), text.y0 = std::max(text.y0, 0.0f);
            text.x1 = std::min(text.x1, screenX1), text.y1 = std::min(text.y1, screenY1);
        }
        for (size_t a = 0; a < texts.size(); ++a)
            for (size_t b = a + 1; b < texts.size(); ++b)
            {
                const TextRect &p = texts[a], &q = texts[b];
                if (p.x0 + kTolerance < q.x1 && q.x0 + kTolerance < p.x1 && p.y0 + kTolerance < q.y1 && q.y0 + kTolerance < p.y1)
                {
                    const std::string line = "text-overlap " + std::to_string(frame) + " " + PathOf(p.transform) + " " + PathOf(q.transform);
                    WriteLine(line.c_str());
                }
            }
        WriteLine(("text-check " + std::to_string(frame) + " " + std::to_string(texts.size())).c_str());
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "TextOverlapProbe", TextOverlapProbe, Probe)
    kx.Field("rootObject", &Self::rootObject);
    kx.Field("m_Corners", &Self::m_Corners, kKavexFieldPrivate);
    KX_METHOD(Update)
KX_END()

// Prints, in each Update, where the scroll view on its reference object
// holds its content, how fast the content moves and the page scroller's
// current page: "scroll FRAME X Y VX VY PAGE".
struct ScrollViewProbe : Probe
{
    QuarnEngine::GameObject* viewObject;

    // The page scroller's static, read through the runtime by name.
    static int32_t CurrentPage()
    {
        static KavexClass* const scroller = KavexClassFromName(KavexFindImage("Game.dll"), "Game", "PageScroller");
        KavexField* const field = scroller ? KavexClassGetFieldFromName(scroller, "currentPage") : nullptr;
        return field ? *static_cast<const int32_t*>(KavexFieldGetStaticAddress(field)) : -1;
    }

    void Update()
    {
        auto* view = viewObject ? QuarnEngine::GetComponent<QuarnEngine::UI::ScrollRect>(viewObject) : nullptr;
        if (!view || !view->get_content())
            return;
        const QuarnEngine::Vector2 at = QuarnEngine::Api(view->get_content())->get_anchoredPosition();
        const QuarnEngine::Vector2 velocity = view->get_velocity();
        char line[160];
        snprintf(line, sizeof(line), "scroll %d %.9g %.9g %.9g %.9g %d", ShellRunFrame(), at.x, at.y, velocity.x, velocity.y,
                 CurrentPage());
        WriteLine(line);
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "ScrollViewProbe", ScrollViewProbe, Probe)
    kx.Field("viewObject", &Self::viewObject);
    KX_METHOD(Update)
KX_END()

// The selection's witness: its reference field holds the touch selector's
// object; each Update prints "selected FRAME NAMES", the names of the objects
// of its current selectables, oldest first ("-" for none). The selector and
// its list are reached by their managed names.
struct SelectionProbe : PlantProbe
{
    using ObjectList = System::Collections::Generic::List<KavexObject*>;

    static KavexObject* ComponentOfClass(QuarnEngine::GameObject* gameObject, KavexClass* klass)
    {
        static const KavexInternalCallSite<void(QuarnEngine::GameObject*, KavexTypeObject*, void*)> site(&gKavexClassSlot<QuarnEngine::GameObject>,
                                                                                                        "GetComponentFastPath", 2);
        struct
        {
            KavexObject* result;
            void* end;
        } slot{nullptr, nullptr};
        site(gameObject, static_cast<KavexTypeObject*>(KavexClassGetSystemType(klass)), &slot.end);
        return slot.result;
    }

    void Update()
    {
        KavexClass* selectorClass = KavexClassFromName(KavexFindImage("Game.dll"), "Game", "TouchSelector");
        KavexField* field = selectorClass ? KavexClassGetFieldFromName(selectorClass, "CurrentSelectables") : nullptr;
        KavexObject* selector = field && Game::IsAlive(controllerObject) ? ComponentOfClass(controllerObject, selectorClass) : nullptr;
        if (!selector)
            return;
        const auto* selection = *reinterpret_cast<ObjectList* const*>(reinterpret_cast<const char*>(selector) + KavexFieldGetOffset(field));
        std::string names;
        for (int32_t i = 0; selection && i < selection->m_Size; ++i)
        {
            auto* selectable = static_cast<QuarnEngine::Component*>((*selection->m_Items)[i]);
            names += (names.empty() ? "" : ",") + ControlRectProbe::NameText(QuarnEngine::UI::GameObjectOfComponent(selectable));
        }
        WriteLine(("selected " + std::to_string(ShellRunFrame()) + " " + (names.empty() ? "-" : names)).c_str());
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "SelectionProbe", SelectionProbe, PlantProbe)
    KX_METHOD(Update)
KX_END()

// Prints, in each Update, its scroll view's line, then "allocations FRAME
// COUNT": the managed objects the main thread allocated from the end of its
// previous Update to the start of this one, a whole frame of the scene
// around it. Its own lines are allocated after the count is read and
// before the next count starts.
struct FrameAllocationProbe : ScrollViewProbe
{
    uint64_t m_AllocationsAtEnd;

    void Update()
    {
        const uint64_t allocations = KavexGCGetThreadAllocationCount();
        ScrollViewProbe::Update();
        if (m_Updates++ > 0)
            WriteLine(("allocations " + std::to_string(ShellRunFrame()) + " " + std::to_string(allocations - m_AllocationsAtEnd)).c_str());
        m_AllocationsAtEnd = KavexGCGetThreadAllocationCount();
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "FrameAllocationProbe", FrameAllocationProbe, ScrollViewProbe)
    kx.Field("m_AllocationsAtEnd", &Self::m_AllocationsAtEnd, kKavexFieldPrivate);
    KX_METHOD(Update)
KX_END()

// Beside the game's screenshot button (the behaviour in button): after the
// button's first shot it sets the button's "requested" again, and on its
// third Update it asks for a super-sized shot of its own ("SuperSize2.png",
// super-size 2), printing "screenshot UPDATES ..." lines.
struct ScreenshotProbe : Probe
{
    QuarnEngine::KavexBehaviour* button;

    void Update()
    {
        if (++m_Updates != 3)
            return;
        static KavexClass* const capture =
            KavexClassFromName(KavexFindImage("QuarnEngine.ScreenCaptureModule.dll"), "QuarnEngine", "ScreenCapture");
        static const KavexInternalCallSite<void(KavexString*, int32_t, int32_t)> site(&capture, "CaptureScreenshot", 3);
        site(KavexStringNew("SuperSize2.png"), 2, 1);
        WriteLine(("screenshot " + std::to_string(m_Updates) + " SuperSize2.png").c_str());
    }
    void LateUpdate()
    {
        // The button's own field, found by name: the probe sees the game's
        // scripts only through the runtime.
        KavexField* requested = button ? KavexClassGetFieldFromName(KavexObjectGetClass(button), "requested") : nullptr;
        if (!requested)
        {
            WriteLine("no screenshot button");
            return;
        }
        if (m_Updates == 1)
            *reinterpret_cast<KavexBoolean*>(reinterpret_cast<uint8_t*>(button) + KavexFieldGetOffset(requested)) = KavexBoolean::From(true);
        WriteLine(("screenshot " + std::to_string(m_Updates) + " asked again").c_str());
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "ScreenshotProbe", ScreenshotProbe, Probe)
    kx.Field("button", &Self::button);
    KX_METHOD(Update)
    KX_METHOD(LateUpdate)
KX_END()
} // namespace QuarnProbe
