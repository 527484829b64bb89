// The probe scripts of what the player shows: canvas quads, GUI events and
// controls, the localization panel's layout, control rects, text overlaps,
// scroll views, the selection, a frame's managed allocations and screenshots.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>
#include "game/Probe/ProbeScripts.h"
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

    // True in the second Update after a change of the screen's size.
    bool ScreenSizeChangeTakenIn()
    {
        static const KavexInternalCallSite<int32_t()> width(&gKavexClassSlot<QuarnEngine::Screen>, "get_width", 0);
        static const KavexInternalCallSite<int32_t()> height(&gKavexClassSlot<QuarnEngine::Screen>, "get_height", 0);
        const int32_t screenWidth = width(), screenHeight = height();
        bool takenIn = false;
        if (m_ScreenWidth != 0 && (screenWidth != m_ScreenWidth || screenHeight != m_ScreenHeight))
            m_UpdatesSinceResize = 1;
        else if (m_UpdatesSinceResize > 0 && ++m_UpdatesSinceResize == 2)
        {
            takenIn = true;
            m_UpdatesSinceResize = 0;
        }
        m_ScreenWidth = screenWidth;
        m_ScreenHeight = screenHeight;
        return takenIn;
    }
    void Update()
    {
        if (ScreenSizeChangeTakenIn())
            PrintAll("control");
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

// The resized control lines, then for each active Button and Slider under the
// reference object "reach PATH REACHED INTERACTABLE" (1 or 0 each): whether a
// press at its drawn centre reaches it (the event system's first hit there is
// it or lies below it with no other control between) and whether it takes
// presses, and for each active Mask and RectMask2D "clip PATH", which cuts
// what lies below it to its rect.
struct ShapeLayoutProbe : ResizedControlRectProbe
{
    KavexArrayOf<QuarnEngine::Vector3>* m_Corners;
    QuarnEngine::UI::PointerEventData* m_Pointer;

    static QuarnEngine::UI::Selectable* ControlAbove(QuarnEngine::GameObject* hit)
    {
        namespace UI = QuarnEngine::UI;
        for (QuarnEngine::Transform* at = hit ? UI::TransformOfGameObject(hit) : nullptr; at; at = QuarnEngine::Api(at)->get_parent())
            if (UI::Selectable* control = QuarnEngine::GetComponent<UI::Selectable>(UI::GameObjectOfComponent(at)))
                return control;
        return nullptr;
    }

    bool ReachedAtCentre(QuarnEngine::Transform* transform, QuarnEngine::UI::Selectable* control)
    {
        namespace UI = QuarnEngine::UI;
        UI::EventSystem* system = UI::EventSystem::get_current();
        UI::BaseInputModule* module = system ? system->get_currentInputModule() : nullptr;
        if (!module || !module->m_RaycastResultCache)
            return false;
        if (!m_Pointer)
        {
            auto* pointer = static_cast<UI::PointerEventData*>(KavexObjectNew(gKavexClassSlot<UI::PointerEventData>));
            pointer->ctor(system);
            KavexGCWriteBarrier(&m_Pointer, pointer);
        }
        if (!m_Corners)
            KavexGCWriteBarrier(&m_Corners, static_cast<KavexArrayOf<QuarnEngine::Vector3>*>(
                                                KavexArrayNew(System::Collections::Generic::ElementClassOf<QuarnEngine::Vector3>(), 4)));
        QuarnEngine::Api(reinterpret_cast<QuarnEngine::RectTransform*>(transform))->GetWorldCorners(m_Corners);
        m_Pointer->set_position(QuarnEngine::Vector2(0.5f * ((*m_Corners)[0].x + (*m_Corners)[2].x), 0.5f * ((*m_Corners)[0].y + (*m_Corners)[2].y)));
        system->RaycastAll(m_Pointer, module->m_RaycastResultCache);
        const UI::RaycastResult first = UI::BaseInputModule::FindFirstRaycast(module->m_RaycastResultCache);
        module->m_RaycastResultCache->Clear();
        return ControlAbove(first.m_GameObject) == control;
    }

    void PrintReach(QuarnEngine::Transform* transform, const std::string& path)
    {
        namespace UI = QuarnEngine::UI;
        QuarnEngine::GameObject* const gameObject = UI::GameObjectOfComponent(transform);
        if (!UI::IsActiveInHierarchy(gameObject))
            return;
        if (UI::Selectable* control = QuarnEngine::GetComponent<UI::Selectable>(gameObject))
            WriteLine(("reach " + path + (ReachedAtCentre(transform, control) ? " 1" : " 0") + (control->get_interactable() ? " 1" : " 0")).c_str());
        if (QuarnEngine::GetComponent<UI::Mask>(gameObject) || QuarnEngine::GetComponent<UI::RectMask2D>(gameObject))
            WriteLine(("clip " + path).c_str());
        const int32_t count = QuarnEngine::Api(transform)->get_childCount();
        for (int32_t i = 0; i < count; ++i)
        {
            QuarnEngine::Transform* child = QuarnEngine::Api(transform)->GetChild(i);
            PrintReach(child, path + "/" + NameText(child));
        }
    }

    void Update()
    {
        if (!ScreenSizeChangeTakenIn() || !rootObject)
            return;
        PrintAll("control");
        PrintReach(QuarnEngine::UI::TransformOfGameObject(rootObject), NameText(rootObject));
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "ShapeLayoutProbe", ShapeLayoutProbe, ResizedControlRectProbe)
    kx.Field("m_Corners", &Self::m_Corners, kKavexFieldPrivate);
    kx.Field("m_Pointer", &Self::m_Pointer, kKavexFieldPrivate);
    KX_METHOD(Update)
KX_END()

// After each change of the screen's size, as the resized control lines are
// printed, "screen-point X Y": where the main camera draws its reference
// object's position, in screen pixels from the bottom left.
struct ScreenPointProbe : ResizedControlRectProbe
{
    void Update()
    {
        if (!ScreenSizeChangeTakenIn() || !rootObject)
            return;
        QuarnEngine::Camera* camera = QuarnEngine::Camera::get_main();
        if (!camera)
            return;
        const QuarnEngine::Vector3 at = QuarnEngine::Api(QuarnEngine::UI::TransformOfGameObject(rootObject))->get_position();
        const QuarnEngine::Vector3 point = camera->WorldToScreenPoint(at);
        char line[120];
        snprintf(line, sizeof(line), "screen-point %.9g %.9g", point.x, point.y);
        WriteLine(line);
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "ScreenPointProbe", ScreenPointProbe, ResizedControlRectProbe)
    KX_METHOD(Update)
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
