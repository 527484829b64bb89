#pragma once
// Graphics on native canvases: canvases and images with their rect
// transforms and canvas renderers, added through the scripts' AddComponent
// as a scene holds them.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "managed/corlib/CorlibDelegates.h"
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/core/CanvasUpdateRegistry.h"
#include "managed/text/Font.h"
#include "managed/ui/core/ClipperRegistry.h"
#include "managed/ui/core/FontUpdateTracker.h"
#include "managed/ui/core/GraphicRegistry.h"
#include "managed/ui/layout/LayoutInterfaces.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "Runtime/Transform/RectTransform.h"
#include "tests/managed/ui/UITestSupport.h"

namespace UITests
{
// What the stand-in engine bodies answer, keyed by the native object; the
// defaults: a group that lets raycasts through, an overlay canvas, depth 0.
struct GroupAnswers
{
    bool blocks = true;
    bool ignoreParents = false;
    bool interactable = true;
};
std::map<const void*, GroupAnswers>& GroupAnswersByGroup();
// Run whenever a group is asked whether it blocks raycasts, when set.
std::function<void()>& GroupBlocksSideEffect();
std::map<const void*, int32_t>& CanvasRenderModes();
// A canvas's world camera as a test gives it; the others answer their own.
std::map<const void*, ScriptingObjectPtr>& CanvasWorldCameras();
std::map<const void*, int32_t>& RendererDepths();
// The texture each renderer was given last.
std::map<const void*, QuarnEngine::Texture*>& RendererTextures();
// The animator triggers reset and set, as "reset T" and "set T".
std::vector<std::string>& AnimatorTriggerLog();
// The animators a test gives bound playables; the others have none.
std::map<const void*, bool>& AnimatorBoundPlayables();
// The engine's white texture in the tests: a wrapper of our own.
ScriptingObjectPtr TestWhiteTexture();

// Logs "layout", "vertices" and "material" from the graphic's dirty callbacks.
struct DirtyProbe : KavexObject
{
    void OnLayout() { UIEventLog().push_back("layout"); }
    void OnVertices() { UIEventLog().push_back("vertices"); }
    void OnMaterial() { UIEventLog().push_back("material"); }
};

// What the UI logged since the last call.
inline std::vector<std::string> TakeUIEventLog()
{
    std::vector<std::string> log = UIEventLog();
    UIEventLog().clear();
    return log;
}

class GraphicTest : public UITest
{
protected:
    void TearDown() override
    {
        QuarnEngine::UI::CanvasUpdateRegistry* registry = QuarnEngine::UI::CanvasUpdateRegistry::get_instance();
        registry->m_GraphicRebuildQueue->Clear();
        registry->m_LayoutRebuildQueue->Clear();
        registry->m_PerformingLayoutUpdate = false;
        QuarnEngine::UI::GraphicRegistry* graphics = QuarnEngine::UI::GraphicRegistry::get_instance();
        graphics->m_Canvases->Clear();
        graphics->m_GraphicSets->Clear();
        // Rectangular masks register as clippers while enabled; the next test's
        // canvas update would clip with this test's masks.
        QuarnEngine::UI::ClipperRegistry::get_instance()->m_Clippers->Clear();
        // Texts stay tracked by their fonts, and images wait for atlases, when
        // a test's objects end without their disable message.
        ForgetTrackedTextsAndImages();
        GroupAnswersByGroup().clear();
        GroupBlocksSideEffect() = nullptr;
        CanvasRenderModes().clear();
        CanvasWorldCameras().clear();
        RendererDepths().clear();
        UITest::TearDown();
    }

    // An inactive game object with a rect transform of the size, centred on its parent.
    static ::GameObject* NewRectObject(const char* name, ::GameObject* parent, float width, float height)
    {
        ::GameObject* gameObject = NewRegisteredObject<::GameObject>();
        gameObject->SetName(name);
        auto* rect = NewRegisteredObject<::RectTransform>();
        gameObject->AddComponentInternal(rect);
        rect->SetSizeDelta(Vector2f(width, height));
        if (parent)
            rect->SetParent(parent->GetTransformPtr(), ::Transform::kLocalPositionStays);
        return gameObject;
    }

    // The engine component of the class on the object, as AddComponent makes it.
    template <class T>
    static T* AddEngineComponent(::GameObject& gameObject)
    {
        static const KavexInternalCallSite<QuarnEngine::Component*(QuarnEngine::GameObject*, KavexTypeObject*)>
            add(&gKavexClassSlot<QuarnEngine::GameObject>, "Internal_AddComponentWithType", 1);
        return static_cast<T*>(add(Managed(&gameObject), static_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<T>))));
    }

    // An active object with a canvas.
    static QuarnEngine::Canvas* NewCanvas(const char* name, ::GameObject* parent = nullptr)
    {
        ::GameObject* gameObject = NewRectObject(name, parent, 100.0f, 100.0f);
        auto* canvas = AddEngineComponent<QuarnEngine::Canvas>(*gameObject);
        gameObject->Activate();
        return canvas;
    }

    static ::GameObject& ObjectOf(QuarnEngine::Component* component)
    {
        return static_cast<::Component*>(Scripting::GetCachedPtrFromScriptingWrapper(component))->GetGameObject();
    }

    static void SetEnabled(QuarnEngine::Behaviour* behaviour, bool enabled)
    {
        static_cast<::Behaviour*>(Scripting::GetCachedPtrFromScriptingWrapper(behaviour))->SetEnabled(enabled);
    }

    // An image with a canvas renderer under the parent, enabled when active is set.
    QuarnEngine::UI::Image* NewImage(const char* name, ::GameObject& parent, float width = 10.0f, float height = 10.0f,
                                     bool active = true)
    {
        ::GameObject* gameObject = NewRectObject(name, &parent, width, height);
        AddEngineComponent<QuarnEngine::CanvasRenderer>(*gameObject);
        auto* image = AddScript<QuarnEngine::UI::Image>(*gameObject, QuarnEngine::UI::kUIImage, "QuarnEngine.UI", "Image");
        if (active)
            gameObject->Activate();
        return image;
    }

    // An active graphic of the class whose dirty callbacks log, with nothing queued.
    template <class T>
    T* ProbedGraphic(::GameObject& parent, const char* className, float width = 10.0f, float height = 10.0f)
    {
        ::GameObject* gameObject = NewRectObject(className, &parent, width, height);
        AddEngineComponent<QuarnEngine::CanvasRenderer>(*gameObject);
        auto* graphic = AddScript<T>(*gameObject, QuarnEngine::UI::kUIImage, "QuarnEngine.UI", className);
        gameObject->Activate();
        auto* probe = static_cast<DirtyProbe*>(KavexObjectNew(gKavexClassSlot<DirtyProbe>));
        KavexGCHandleNew(probe, false);
        graphic->RegisterDirtyLayoutCallback(ProbeCallback(probe, "OnLayout"));
        graphic->RegisterDirtyVerticesCallback(ProbeCallback(probe, "OnVertices"));
        graphic->RegisterDirtyMaterialCallback(ProbeCallback(probe, "OnMaterial"));
        QuarnEngine::UI::CanvasUpdateRegistry::get_instance()->m_GraphicRebuildQueue->Clear();
        graphic->m_VertsDirty = graphic->m_MaterialDirty = false;
        UIEventLog().clear();
        return graphic;
    }

    // Populates the helper through the graphic's own OnPopulateMesh as a
    // script call: what it raised, or null.
    static KavexObject* PopulateAsScriptsDo(QuarnEngine::UI::Graphic* graphic, QuarnEngine::UI::VertexHelper* helper)
    {
        const KavexMethod* populate = nullptr;
        void* iterator = nullptr;
        while (const KavexMethod* method = KavexClassGetMethods(KavexObjectGetClass(graphic), &iterator))
            if (strcmp(KavexMethodGetName(method), "OnPopulateMesh") == 0)
                populate = method;
        void* arguments[] = {helper};
        KavexObject* exception = nullptr;
        KavexRuntimeInvoke(populate, graphic, arguments, &exception);
        return exception;
    }

    // The graphic's preferred width through the layout element interface, as the layout system asks it.
    static float PreferredWidthAsLayoutAsks(QuarnEngine::UI::Graphic* graphic)
    {
        KavexMethod* declared = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<QuarnEngine::UI::ILayoutElement>, "get_preferredWidth", 0);
        KavexObject* exception = nullptr;
        KavexObject* answer = KavexRuntimeInvoke(KavexObjectGetVirtualMethod(graphic, declared), graphic, nullptr, &exception);
        return exception ? -1.0f : *static_cast<const float*>(KavexObjectUnbox(answer));
    }

    static bool Queued(QuarnEngine::UI::Graphic* graphic)
    {
        return QuarnEngine::UI::CanvasUpdateRegistry::get_instance()->m_GraphicRebuildQueue->Contains(graphic);
    }

private:
    static void ForgetTrackedTextsAndImages()
    {
        using QuarnEngine::UI::FontUpdateTracker;
        if (FontUpdateTracker::s_RebuiltHandler)
            QuarnEngine::Font::remove_textureRebuilt(FontUpdateTracker::s_RebuiltHandler);
        FontUpdateTracker::s_RebuiltHandler = nullptr;
        if (FontUpdateTracker::s_Fonts)
        {
            FontUpdateTracker::s_Fonts->Clear();
            FontUpdateTracker::s_TextSets->Clear();
        }
        if (QuarnEngine::UI::Image::s_TrackedTexturelessImages)
            QuarnEngine::UI::Image::s_TrackedTexturelessImages->Clear();
    }
    static System::Delegate* ProbeCallback(DirtyProbe* probe, const char* method)
    {
        return CorlibDelegateCreate(gKavexClassSlot<QuarnEngine::Events::QuarnActionOf<>>, probe,
                                    QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<DirtyProbe>, method, 0));
    }
};
} // namespace UITests
