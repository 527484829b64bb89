// QuarnEngine.UI.Graphic: dirtiness, the graphic pass's rebuild, the default
// quad, the hit test against raycast filters and the colour cross-fade.
#include <cstring>
#include <iterator>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/core/ColorTween.h"
#include "managed/ui/core/ComponentRunCache.h"
#include "managed/ui/core/GraphicRegistry.h"
#include "managed/ui/core/UICoreTypes.h"
#include "managed/ui/core/VertexHelper.h"
#include "managed/ui/events/TweenRunner.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIFormerName.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "managed/ui/layout/LayoutRebuilder.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
constexpr char kGraphicFormerMaterial[] = "m_Mat";
constexpr int32_t kGraphicWorkMeshHideFlags = 61;
constexpr int32_t kGraphicWorldSpaceRenderMode = 2;

// Exact comparison of all four channels, with no tolerance: the smallest difference counts as a
// change, and a NaN channel never equals anything.
bool GraphicColorsEqual(Color a, Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool GraphicBehaviourActiveAndEnabled(Behaviour* behaviour)
{
    // The call site is resolved once and then reused for each behaviour asked.
    static const KavexInternalCallSite<bool(Behaviour*)> site(&gKavexClassSlot<Behaviour>, "get_isActiveAndEnabled", 0);
    return site(behaviour);
}

void InvokeGraphicCallbacks(ObjectList* callbacks)
{
    // The size is read anew on each pass and the list is not copied, so an action that registers
    // or unregisters another one changes this very loop.
    for (int32_t i = 0; i < callbacks->m_Size; ++i)
        CorlibDelegateInvoke(static_cast<System::Delegate*>(callbacks->get_Item(i)), nullptr);
}

// The interface's declared method of that name whose first parameter is of the class.
KavexMethod* GraphicInterfaceOverload(KavexClass* interface, const char* name, KavexClass* parameterClass)
{
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(interface, &iterator))
    {
        // Name and parameter count do not tell the ModifyMesh or OnPopulateMesh overloads apart,
        // since both take one argument; the class of that argument does. Null comes back when
        // nothing matches.
        if (strcmp(KavexMethodGetName(method), name) == 0 && KavexMethodGetParamCount(method) == 1 &&
            KavexTypeGetClass(KavexMethodGetParam(method, 0)) == parameterClass)
            return method;
    }
    return nullptr;
}

// Calls the object's body of the declared method with one reference argument.
KavexObject* GraphicCallVirtual(KavexObject* target, KavexMethod* declared, KavexObject* argument)
{
    // Getters without parameters are called through here too, with a null argument: the array then
    // holds one entry the method does not read.
    void* arguments[] = {argument};
    return CoreInvokeOrRaise(KavexObjectGetVirtualMethod(target, declared), target, arguments);
}

void RemoveGraphicCallback(ObjectList* callbacks, KavexObject* action)
{
    for (int32_t i = 0; i < callbacks->m_Size; ++i)
    {
        // Compared by reference, so the caller must pass the very object it registered. Only the
        // first match goes: an action registered twice still runs once after one removal.
        if (callbacks->get_Item(i) == action)
        {
            callbacks->RemoveAt(i);
            return;
        }
    }
}
} // namespace

Material* Graphic::s_DefaultUI = nullptr;
Texture2D* Graphic::s_WhiteTexture = nullptr;
Mesh* Graphic::s_Mesh = nullptr;
VertexHelper* Graphic::s_VertexHelper = nullptr;

void Graphic::ctor()
{
    UIBehaviour::ctor();
    // Written straight to the field: set_color would go on to SetVerticesDirty, which uses a
    // callback list that is created only further down.
    m_Color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_RaycastTarget = KavexBoolean::From(true);
    // A new graphic starts on the path through the Mesh overloads; a derived class that wants the
    // VertexHelper path turns this off.
    useLegacyMeshGeneration = true;
    KavexGCWriteBarrier(&m_OnDirtyLayoutCallback, KavexObjectNew(gKavexClassSlot<ObjectList>));
    KavexGCWriteBarrier(&m_OnDirtyVertsCallback, KavexObjectNew(gKavexClassSlot<ObjectList>));
    KavexGCWriteBarrier(&m_OnDirtyMaterialCallback, KavexObjectNew(gKavexClassSlot<ObjectList>));
    auto* runner = static_cast<TweenRunner*>(KavexObjectNew(gKavexClassSlot<TweenRunner>));
    runner->Init(this);
    KavexGCWriteBarrier(&m_ColorTweenRunner, runner);
    // One helper serves all graphics, so it holds the geometry of a single graphic at a time and
    // must be cleared or refilled by each one that uses it.
    if (!s_VertexHelper)
    {
        auto* helper = static_cast<VertexHelper*>(KavexObjectNew(gKavexClassSlot<VertexHelper>));
        helper->ctor();
        KavexGCWriteBarrier(&s_VertexHelper, helper);
    }
}

Material* Graphic::get_defaultGraphicMaterial()
{
    // Tested for presence and not just for null, so a default material that has gone is fetched
    // again.
    if (!IsPresentObject(reinterpret_cast<Object*>(s_DefaultUI)))
        KavexGCWriteBarrier(&s_DefaultUI, Canvas::GetDefaultCanvasMaterial());
    return s_DefaultUI;
}

void Graphic::set_color(Color value)
{
    // Setting the same colour costs no rebuild. Only the vertices are marked because the colour
    // travels in them, not in the material.
    if (GraphicColorsEqual(m_Color, value))
        return;
    m_Color = value;
    SetVerticesDirty();
}

int32_t Graphic::get_depth()
{
    // The renderer is used without a test, so the object has to hold one.
    return get_canvasRenderer()->get_absoluteDepth();
}

RectTransform* Graphic::get_rectTransform()
{
    // Looked up on first use and then kept. A lookup that found nothing leaves the field null, and
    // the next call asks again.
    if (!m_RectTransform)
        KavexGCWriteBarrier(&m_RectTransform, GetComponent<RectTransform>(static_cast<Component*>(this)));
    return m_RectTransform;
}

CanvasRenderer* Graphic::get_canvasRenderer()
{
    if (!m_CanvasRenderer)
        KavexGCWriteBarrier(&m_CanvasRenderer, GetComponent<CanvasRenderer>(static_cast<Component*>(this)));
    return m_CanvasRenderer;
}

Canvas* Graphic::get_canvas()
{
    // A canvas that is missing or gone triggers a new search. Null is still a possible answer,
    // when no enclosing canvas is active and enabled, and the search is then repeated on each
    // call.
    if (!IsPresentObject(reinterpret_cast<Object*>(m_Canvas)))
        CacheCanvas();
    return m_Canvas;
}

void Graphic::CacheCanvas()
{
    ObjectList* canvases = ListPool::Get();
    ComponentsInParents(GameObjectOfComponent(this), gKavexClassSlot<Canvas>, canvases);
    Canvas* found = nullptr;
    // The first active and enabled canvas in the order of the list wins; the loop condition ends
    // the search there. Disabled canvases are passed over.
    for (int32_t i = 0; i < canvases->m_Size && !found; ++i)
    {
        auto* canvas = static_cast<Canvas*>(canvases->get_Item(i));
        if (GraphicBehaviourActiveAndEnabled(canvas))
            found = canvas;
    }
    KavexGCWriteBarrier(&m_Canvas, found);
    ListPool::Release(canvases);
}

Material* Graphic::get_material()
{
    // The fallback applies to a material that was never set and to one that is no longer present.
    return IsPresentObject(reinterpret_cast<Object*>(m_Material)) ? m_Material : get_defaultMaterial();
}

void Graphic::set_material(Material* value)
{
    // Compared by reference: editing the properties of the material already set does not mark the
    // graphic.
    if (m_Material == value)
        return;
    KavexGCWriteBarrier(&m_Material, value);
    SetMaterialDirty();
}

Material* Graphic::get_materialForRendering()
{
    static KavexMethod* const modify = CoreFindDeclaredMethod(gKavexClassSlot<IMaterialModifier>, "GetModifiedMaterial", 1);
    // The material passes through each modifier on the object in turn, each receiving what the one
    // before returned. With base M and modifiers A then B, the result is B(A(M)), so the order of
    // the components matters.
    ObjectList* modifiers = ListPool::Get();
    ComponentsOfGameObject(GameObjectOfComponent(this), gKavexClassSlot<IMaterialModifier>, modifiers);
    // The material getter is virtual: an image chooses the alpha-split material for its sprite.
    static KavexMethod* const material = CoreFindDeclaredMethod(gKavexClassSlot<Graphic>, "get_material", 0);
    Material* current = reinterpret_cast<Material*>(GraphicCallVirtual(this, material, nullptr));
    for (int32_t i = 0; i < modifiers->m_Size; ++i)
        current = reinterpret_cast<Material*>(GraphicCallVirtual(modifiers->get_Item(i), modify, reinterpret_cast<KavexObject*>(current)));
    ListPool::Release(modifiers);
    return current;
}

Texture* Graphic::get_mainTexture()
{
    // Null until some graphic has been enabled, since OnEnable fetches the texture.
    return s_WhiteTexture;
}

Mesh* Graphic::get_workerMesh()
{
    // A single mesh is reused by all graphics, so its content is only meaningful between one
    // graphic's fill and its SetMesh call. It is created anew if it is no longer present.
    if (!IsPresentObject(reinterpret_cast<Object*>(s_Mesh)))
    {
        auto* mesh = static_cast<Mesh*>(KavexObjectNew(gKavexClassSlot<Mesh>));
        Api(mesh)->ctor();
        // The parameter counts differ because SetName takes the object as its first parameter,
        // while set_hideFlags is called on the object.
        static const KavexInternalCallSite<void(Object*, KavexString*)> setName(&gKavexClassSlot<Object>, "SetName", 2);
        static const KavexInternalCallSite<void(Object*, int32_t)> setHideFlags(&gKavexClassSlot<Object>, "set_hideFlags", 1);
        setName(mesh, KavexStringNew("Shared UI Mesh"));
        setHideFlags(mesh, kGraphicWorkMeshHideFlags);
        KavexGCWriteBarrier(&s_Mesh, mesh);
    }
    return s_Mesh;
}

void Graphic::SetAllDirty()
{
    // Each skip flag works once: it suppresses one marking and resets itself, so the next
    // SetAllDirty marks in full again. The vertices have no such flag and are marked on each call.
    if (m_SkipLayoutUpdate)
        m_SkipLayoutUpdate = false;
    else
        SetLayoutDirty();
    if (m_SkipMaterialUpdate)
        m_SkipMaterialUpdate = false;
    else
        SetMaterialDirty();
    SetVerticesDirty();
}

void Graphic::SetLayoutDirty()
{
    // A change made while inactive leaves no mark here or in the two methods below; OnEnable calls
    // SetAllDirty to make up for it.
    if (!IsActive())
        return;
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    InvokeGraphicCallbacks(m_OnDirtyLayoutCallback);
}

void Graphic::SetVerticesDirty()
{
    if (!IsActive())
        return;
    // Registration only queues the graphic; this flag tells Rebuild which part to redo. Without it
    // the queued rebuild would skip the geometry.
    m_VertsDirty = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(reinterpret_cast<ICanvasElement*>(this));
    InvokeGraphicCallbacks(m_OnDirtyVertsCallback);
}

void Graphic::SetMaterialDirty()
{
    if (!IsActive())
        return;
    // Separate from the vertices, so that a change of material alone does not generate the mesh
    // again.
    m_MaterialDirty = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(reinterpret_cast<ICanvasElement*>(this));
    InvokeGraphicCallbacks(m_OnDirtyMaterialCallback);
}

// Nothing checks for duplicates: an action registered twice runs twice for each marking.
void Graphic::RegisterDirtyLayoutCallback(KavexObject* action) { m_OnDirtyLayoutCallback->Add(action); }
void Graphic::UnregisterDirtyLayoutCallback(KavexObject* action) { RemoveGraphicCallback(m_OnDirtyLayoutCallback, action); }
void Graphic::RegisterDirtyVerticesCallback(KavexObject* action) { m_OnDirtyVertsCallback->Add(action); }
void Graphic::UnregisterDirtyVerticesCallback(KavexObject* action) { RemoveGraphicCallback(m_OnDirtyVertsCallback, action); }
void Graphic::RegisterDirtyMaterialCallback(KavexObject* action) { m_OnDirtyMaterialCallback->Add(action); }
void Graphic::UnregisterDirtyMaterialCallback(KavexObject* action) { RemoveGraphicCallback(m_OnDirtyMaterialCallback, action); }

void Graphic::OnEnable()
{
    UIBehaviour::OnEnable();
    // The canvas is searched for afresh, as the hierarchy may have changed while the graphic was
    // disabled. This has to come before the registration, which files the graphic under that
    // canvas.
    CacheCanvas();
    GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    // Fetched before the graphic is marked, so that the texture is there when the queued rebuild
    // asks for the main texture.
    if (!IsPresentObject(reinterpret_cast<Object*>(s_WhiteTexture)))
        KavexGCWriteBarrier(&s_WhiteTexture, Texture2DApi::get_whiteTexture());
    SetAllDirty();
}

void Graphic::OnDisable()
{
    GraphicRegistry::UnregisterGraphicForCanvas(get_canvas(), this);
    // A rebuild still queued is withdrawn, so a disabled graphic is not built.
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(reinterpret_cast<ICanvasElement*>(this));
    // The renderer keeps what it was last given, so it is cleared to stop drawing. It may already
    // be gone when the whole object is being destroyed, hence the test.
    CanvasRenderer* renderer = get_canvasRenderer();
    if (IsPresentObject(renderer))
        renderer->Clear();
    UIBehaviour::OnDisable();
}

void Graphic::OnRectTransformDimensionsChange()
{
    if (!IsActiveInHierarchy(GameObjectOfComponent(this)))
        return;
    // The mesh is built from the rect, so the vertices are always marked. The layout is not marked
    // while a layout rebuild runs, because that rebuild is itself what resizes rects and would
    // otherwise keep asking for another one.
    SetVerticesDirty();
    if (!CanvasUpdateRegistry::IsRebuildingLayout())
        SetLayoutDirty();
}

void Graphic::OnBeforeTransformParentChanged()
{
    // Done before the move, while the kept canvas is still the one the graphic was registered
    // under; afterwards OnTransformParentChanged drops it.
    GraphicRegistry::UnregisterGraphicForCanvas(get_canvas(), this);
}

void Graphic::OnTransformParentChanged()
{
    UIBehaviour::OnTransformParentChanged();
    // Dropped even for an inactive graphic, so that the next get_canvas searches from the new
    // parents and does not return the old canvas.
    KavexGCWriteBarrier(&m_Canvas, nullptr);
    if (!IsActive())
        return;
    CacheCanvas();
    GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    SetAllDirty();
}

void Graphic::OnCanvasHierarchyChanged()
{
    // The old canvas is remembered before the field is emptied, both to see whether the search
    // ends at the same one and to unregister from it if not.
    Canvas* previous = m_Canvas;
    KavexGCWriteBarrier(&m_Canvas, nullptr);
    if (!IsActive())
        return;
    CacheCanvas();
    if (SameEngineObject(reinterpret_cast<Object*>(previous), reinterpret_cast<Object*>(m_Canvas)))
        return;
    GraphicRegistry::UnregisterGraphicForCanvas(previous, this);
    if (IsActive())
        GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
}

void Graphic::Rebuild(CanvasUpdate update)
{
    CanvasRenderer* renderer = get_canvasRenderer();
    // A culled graphic returns with its dirty flags still set. The work is postponed, not lost:
    // OnCullingChanged queues the graphic again once it is visible. Stages other than pre-render
    // are ignored.
    if (!IsPresentObject(renderer) || renderer->get_cull() || update != kCanvasUpdatePreRender)
        return;
    // Both updates are virtual: texts build only with a font, images add their alpha texture.
    static KavexMethod* const updateGeometry = CoreFindDeclaredMethod(gKavexClassSlot<Graphic>, "UpdateGeometry", 0);
    static KavexMethod* const updateMaterial = CoreFindDeclaredMethod(gKavexClassSlot<Graphic>, "UpdateMaterial", 0);
    if (m_VertsDirty)
    {
        CoreInvokeOrRaise(KavexObjectGetVirtualMethod(this, updateGeometry), this, nullptr);
        // Cleared only after the update has returned, so an update that raises leaves the geometry
        // marked for a later rebuild. The material below follows the same rule.
        m_VertsDirty = false;
    }
    if (m_MaterialDirty)
    {
        CoreInvokeOrRaise(KavexObjectGetVirtualMethod(this, updateMaterial), this, nullptr);
        m_MaterialDirty = false;
    }
}

Transform* Graphic::get_transform()
{
    return TransformOfGameObject(GameObjectOfComponent(this));
}

void Graphic::OnCullingChanged()
{
    CanvasRenderer* renderer = get_canvasRenderer();
    // Picks up what Rebuild left undone while the graphic was culled. With neither flag set there
    // is nothing to build and no registration is made.
    if (IsPresentObject(renderer) && !renderer->get_cull() && (m_VertsDirty || m_MaterialDirty))
        CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(reinterpret_cast<ICanvasElement*>(this));
}

void Graphic::UpdateMaterial()
{
    if (!IsActive())
        return;
    static KavexMethod* const forRendering = CoreFindDeclaredMethod(gKavexClassSlot<Graphic>, "get_materialForRendering", 0);
    static KavexMethod* const texture = CoreFindDeclaredMethod(gKavexClassSlot<Graphic>, "get_mainTexture", 0);
    CanvasRenderer* renderer = get_canvasRenderer();
    // The count comes first so that slot 0 exists when the material is put there. Material and
    // texture are both asked for by virtual call, so a derived class can supply its own.
    renderer->set_materialCount(1);
    renderer->SetMaterial(reinterpret_cast<Material*>(GraphicCallVirtual(this, forRendering, nullptr)), 0);
    renderer->SetTexture(reinterpret_cast<Texture*>(GraphicCallVirtual(this, texture, nullptr)));
}

void Graphic::UpdateGeometry()
{
    if (useLegacyMeshGeneration)
        DoLegacyMeshGeneration();
    else
        DoMeshGeneration();
}

void Graphic::RunMeshModifiers(KavexObject* target, bool legacy)
{
    static KavexMethod* const onMesh =
        GraphicInterfaceOverload(gKavexClassSlot<IMeshModifier>, "ModifyMesh", gKavexClassSlot<Mesh>);
    static KavexMethod* const onHelper =
        GraphicInterfaceOverload(gKavexClassSlot<IMeshModifier>, "ModifyMesh", gKavexClassSlot<VertexHelper>);
    // The flag and the target must agree: a Mesh with legacy set, the VertexHelper without it,
    // since the flag alone picks the overload. The modifiers all work on the same target one after
    // another, so each sees the changes of those before it.
    ObjectList* modifiers = ListPool::Get();
    ComponentsOfGameObject(GameObjectOfComponent(this), gKavexClassSlot<IMeshModifier>, modifiers);
    for (int32_t i = 0; i < modifiers->m_Size; ++i)
        GraphicCallVirtual(modifiers->get_Item(i), legacy ? onMesh : onHelper, target);
    ListPool::Release(modifiers);
}

void Graphic::DoMeshGeneration()
{
    static KavexMethod* const populate =
        GraphicInterfaceOverload(gKavexClassSlot<Graphic>, "OnPopulateMesh", gKavexClassSlot<VertexHelper>);
    RectTransform* rect = get_rectTransform();
    // The negative size stands for a missing rect transform and fails the test below. A size of
    // zero passes, so a rect of 0 by 50 still gets populated, while one of -1 by 50 yields an
    // empty mesh.
    const Rect r = rect ? Api(rect)->get_rect() : Rect(0.0f, 0.0f, -1.0f, -1.0f);
    if (rect && r.m_Width >= 0.0f && r.m_Height >= 0.0f)
        GraphicCallVirtual(this, populate, s_VertexHelper);
    else
        s_VertexHelper->Clear();
    // Modifiers also run on an empty helper, so they must cope with having no vertices and may add
    // some of their own.
    RunMeshModifiers(s_VertexHelper, false);
    // The modifiers have to be done by now, since the mesh is filled from the helper and later
    // changes to the helper would not reach it. The mesh goes to the renderer at once because the
    // next graphic refills the same one.
    s_VertexHelper->FillMesh(get_workerMesh());
    get_canvasRenderer()->SetMesh(get_workerMesh());
}

void Graphic::DoLegacyMeshGeneration()
{
    static KavexMethod* const populate =
        GraphicInterfaceOverload(gKavexClassSlot<Graphic>, "OnPopulateMesh", gKavexClassSlot<Mesh>);
    RectTransform* rect = get_rectTransform();
    const Rect r = rect ? Api(rect)->get_rect() : Rect(0.0f, 0.0f, -1.0f, -1.0f);
    // The same size rule as in DoMeshGeneration, but here the shared mesh itself is populated and
    // modified, with no copy from the helper at this level.
    if (rect && r.m_Width >= 0.0f && r.m_Height >= 0.0f)
        GraphicCallVirtual(this, populate, get_workerMesh());
    else
        Api(get_workerMesh())->Clear();
    RunMeshModifiers(get_workerMesh(), true);
    get_canvasRenderer()->SetMesh(get_workerMesh());
}

void Graphic::OnPopulateMesh(VertexHelper* vh)
{
    const Rect r = GetPixelAdjustedRect();
    const float x0 = r.m_X, y0 = r.m_Y, x1 = r.m_X + r.m_Width, y1 = r.m_Y + r.m_Height;
    const Color32 color32 = Color32(m_Color);
    // The shared helper may still hold the previous graphic's vertices, which would otherwise end
    // up in this mesh.
    vh->Clear();
    // The corners run from the lower left by way of the upper left to the lower right. A rect at
    // (-50, -20) of 100 by 40 gives (-50, -20), (-50, 20), (50, 20), (50, -20), and the two
    // triangles share the diagonal between corners 0 and 2.
    vh->AddVert(Vector3(x0, y0, 0.0f), color32, Vector2(0.0f, 0.0f));
    vh->AddVert(Vector3(x0, y1, 0.0f), color32, Vector2(0.0f, 1.0f));
    vh->AddVert(Vector3(x1, y1, 0.0f), color32, Vector2(1.0f, 1.0f));
    vh->AddVert(Vector3(x1, y0, 0.0f), color32, Vector2(1.0f, 0.0f));
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

void Graphic::OnPopulateMeshLegacy(Mesh* mesh)
{
    static KavexMethod* const populate =
        GraphicInterfaceOverload(gKavexClassSlot<Graphic>, "OnPopulateMesh", gKavexClassSlot<VertexHelper>);
    // Bridges the two paths: a derived class that overrides only the VertexHelper overload is
    // still built correctly when legacy generation is on.
    GraphicCallVirtual(this, populate, s_VertexHelper);
    s_VertexHelper->FillMesh(mesh);
}

bool Graphic::PixelAdjustmentApplies()
{
    Canvas* c = get_canvas();
    // The null test must stay in front, as the other conditions read the canvas. A world-space
    // canvas, a scale factor of zero or pixel-perfect turned off each leave positions unadjusted.
    return c && c->get_renderMode() != kGraphicWorldSpaceRenderMode && c->get_scaleFactor() != 0.0f &&
           c->get_pixelPerfect();
}

Vector2 Graphic::PixelAdjustPoint(Vector2 point)
{
    if (!PixelAdjustmentApplies())
        return point;
    return RectTransformUtility::PixelAdjustPoint(point, get_transform(), get_canvas());
}

Rect Graphic::GetPixelAdjustedRect()
{
    // Without adjustment the plain rect is returned, which needs the rect transform to be there.
    if (!PixelAdjustmentApplies())
        return Api(get_rectTransform())->get_rect();
    return RectTransformUtility::PixelAdjustRect(get_rectTransform(), get_canvas());
}

namespace
{
// The body is a template argument, so each filter method gets a function of its own with one
// common signature, which the table below can hold.
template <class T, auto Body>
bool AskDirect(KavexObject* filter, Vector2 sp, Camera* eventCamera)
{
    return (static_cast<T*>(filter)->*Body)(sp, eventCamera);
}

// The UI's own raycast filters, answered by a plain call of their body: an
// invoke would box every answer.
const struct
{
    // The key: the invoker the runtime holds for a method registered with this body. A class that
    // inherits the body shares it and is answered directly; one that overrides the method has
    // another invoker and is not.
    KavexInvoker binding;
    bool (*ask)(KavexObject* filter, Vector2 sp, Camera* eventCamera);
} kDirectFilters[] = {
    {&KavexBinding::InstanceInvoker<Image, &Image::IsRaycastLocationValid>::Invoke, &AskDirect<Image, &Image::IsRaycastLocationValid>},
    {&KavexBinding::InstanceInvoker<Mask, &Mask::IsRaycastLocationValid>::Invoke, &AskDirect<Mask, &Mask::IsRaycastLocationValid>},
    {&KavexBinding::InstanceInvoker<RectMask2D, &RectMask2D::IsRaycastLocationValid>::Invoke,
     &AskDirect<RectMask2D, &RectMask2D::IsRaycastLocationValid>},
};

// What a graphic's raycast asks of the components on its way up. A filter's
// kinds also say which of the direct bodies its class's override is, as one
// more than its index from kRaycastDirectShift (0: its answer is invoked).
enum RaycastComponentKind : uint32_t
{
    // The kinds are separate bits, since one component can be several at once: a canvas group is
    // also a filter and gets 2 | 4 = 6.
    kRaycastCanvas = 1,
    kRaycastFilter = 2,
    kRaycastCanvasGroup = 4,
};
// The low eight bits are left to the kinds above. Mask stands at index 1 of the table, so it gets
// 2 << 8 = 512, and together with the filter bit 514; shifting 514 back gives 2, which is entry 1.
constexpr uint32_t kRaycastDirectShift = 8;

KavexMethod* FilterBodyOf(KavexObject* filter)
{
    static KavexMethod* const isValid = CoreFindDeclaredMethod(gKavexClassSlot<ICanvasRaycastFilter>, "IsRaycastLocationValid", 2);
    // Turns the interface's declared method into the body that the filter's own class runs for it.
    return KavexObjectGetVirtualMethod(filter, isValid);
}

uint32_t DirectFilterKinds(KavexObject* filter)
{
    KavexMethod* body = FilterBodyOf(filter);
    // A filter without a body gets no invoker and so matches no entry.
    const KavexInvoker binding = body ? KavexMethodGetInvoker(body) : nullptr;
    for (uint32_t i = 0; i < std::size(kDirectFilters); ++i)
    {
        if (binding == kDirectFilters[i].binding)
            return (i + 1) << kRaycastDirectShift;
    }
    return 0;
}

uint32_t RaycastKindsOf(KavexObject* component)
{
    // The answer may depend on the class alone, because the cache keeps kind bits per class and
    // reuses them for other objects of that class.
    KavexClass* klass = KavexObjectGetClass(component);
    uint32_t kinds = 0;
    if (KavexClassIsSubclassOf(klass, gKavexClassSlot<Canvas>, false))
        kinds |= kRaycastCanvas;
    // The last argument is true here because the filter is an interface; the other two tests look
    // for base classes.
    if (KavexClassIsSubclassOf(klass, gKavexClassSlot<ICanvasRaycastFilter>, true))
    {
        kinds |= kRaycastFilter | DirectFilterKinds(component);
        // Tested inside the filter branch because the walk treats a group as a filter with one
        // extra rule.
        if (KavexClassIsSubclassOf(klass, gKavexClassSlot<CanvasGroup>, false))
            kinds |= kRaycastCanvasGroup;
    }
    return kinds;
}

// Canvases, canvas groups and the filters (scripts or canvas groups) are
// all behaviours: the engine leaves out the transforms and renderers.
ComponentRunCache gRaycastComponents(&RaycastKindsOf, &gKavexClassSlot<Behaviour>);

// A transform with no filter on it or on the ancestors a walk goes on to lets
// every point through from there: once a walk has found one, the later walks
// of the scope stop when they reach it. That holds while the scope's kept
// components do and no filter body that may be a script's has run since: such
// a body may move objects or change their canvases. Walks a body starts
// itself neither use nor leave one (the body may change things between them).
struct RaycastClearAncestor
{
    Transform* transform = nullptr;
    // The value of gFilterCodeRuns when the transform was found; the entry counts only while the
    // two are still equal.
    uint32_t filterCodeRuns = 0;
};
RaycastClearAncestor gClearAncestor;
uint32_t gFilterCodeRuns = 0;
// Above zero while an invoked filter body is on the stack, which is how a raycast started from
// inside such a body is recognised.
int32_t gFilterCodeDepth = 0;
int32_t gRaycastScopeDepth = 0;

// Counted on the way in and out, so that whatever was found before the body is stale after it.
struct FilterCodeRun
{
    FilterCodeRun()
    {
        // With the counter at 4, the body runs at 5 and leaves it at 6, so an entry made at 4
        // matches neither during the body nor after it.
        ++gFilterCodeRuns;
        ++gFilterCodeDepth;
    }
    ~FilterCodeRun()
    {
        --gFilterCodeDepth;
        ++gFilterCodeRuns;
    }
    // A copy would run the destructor a second time and push the depth below its true value.
    FilterCodeRun(const FilterCodeRun&) = delete;
    FilterCodeRun& operator=(const FilterCodeRun&) = delete;
};

// Whether the filter lets the point through; what its body throws is raised in the caller.
bool FilterLetsThrough(KavexObject* filter, uint32_t kinds, Vector2 sp, Camera* eventCamera)
{
    // The direct bodies are the UI's own, so they are not counted as filter code and a clear
    // ancestor found earlier stays usable.
    if (const uint32_t direct = kinds >> kRaycastDirectShift)
        return kDirectFilters[direct - 1].ask(filter, sp, eventCamera);
    // The body may be a script's: whatever it changes, the walks before it knew nothing of.
    const FilterCodeRun run;
    // The runtime's calling convention takes a value type by its address and an object as the
    // pointer itself. The answer comes back boxed and is read out of the box.
    void* arguments[] = {&sp, eventCamera};
    return *static_cast<const bool*>(KavexObjectUnbox(CoreInvokeOrRaise(FilterBodyOf(filter), filter, arguments)));
}
} // namespace

Graphic::RaycastFilterScope::RaycastFilterScope()
{
    // Only the outermost scope starts afresh. Inner ones, such as the scope each Raycast opens, go
    // on using what the outer one has gathered, which is the gain when a caller holds a scope over
    // many raycasts.
    if (gRaycastScopeDepth++ == 0)
        gClearAncestor = RaycastClearAncestor();
    gRaycastComponents.OpenScope();
}

Graphic::RaycastFilterScope::~RaycastFilterScope()
{
    gRaycastComponents.CloseScope();
    // Emptied with the last scope so that no transform is remembered once the kept components have
    // been given up.
    if (--gRaycastScopeDepth == 0)
        gClearAncestor = RaycastClearAncestor();
}

// Walks from the graphic up through its parents and asks each filter on the way; one refusal is
// enough for false, and a path without filters gives true. Whether the point lies inside the
// graphic's own rect is not tested here.
bool Graphic::Raycast(Vector2 sp, Camera* eventCamera)
{
    if (!IsActive())
        return false;
    // A filter's answer may run another raycast: the runs kept so far stay valid.
    const RaycastFilterScope scope;
    bool ignoreParentGroups = false;
    bool refused = false;
    bool walkEnds = false;
    // The rect transform the graphic keeps is its own transform while it is present.
    Transform* const own = IsPresentObject(m_RectTransform) ? m_RectTransform : get_transform();
    // The lowest transform from which on this walk has met no filter.
    Transform* clearFrom = nullptr;
    bool reachedClear = false;
    for (Transform* t = own; t && !refused && !walkEnds; t = ParentOfTransform(t))
    {
        // Asked at each level: a filter below may have run a body.
        if (t == gClearAncestor.transform && gClearAncestor.filterCodeRuns == gFilterCodeRuns && gFilterCodeDepth == 0)
        {
            // What lies above is already known to let the point through, so the walk ends with the
            // answer gathered so far. A start value of null can never match, as the loop does not
            // run for a null transform.
            reachedClear = true;
            break;
        }
        const ComponentRun components = gRaycastComponents.RunOf(t);
        bool hasFilter = false;
        for (int32_t i = 0; i < components.count && !refused; ++i)
        {
            KavexObject* component = components.At(i);
            const uint32_t kinds = components.KindsAt(i);
            // A canvas that overrides sorting ends the climb, but the inner loop goes on: the
            // other filters on that same object are still asked, those on its parents are not.
            if ((kinds & kRaycastCanvas) && reinterpret_cast<Canvas*>(component)->get_overrideSorting())
                walkEnds = true;
            if (!(kinds & kRaycastFilter))
                continue;
            // Set before a group can be skipped: a group this walk ignores may still count for
            // another walk, so its level must not pass as free of filters.
            hasFilter = true;
            const bool isGroup = (kinds & kRaycastCanvasGroup) != 0;
            // Once a group has asked to ignore its parents, later groups are skipped, while other
            // filters, such as a mask higher up, are still asked.
            if (isGroup && ignoreParentGroups)
                continue;
            if (!FilterLetsThrough(component, kinds, sp, eventCamera))
                refused = true;
            else if (isGroup && reinterpret_cast<CanvasGroup*>(component)->get_ignoreParentGroups())
                ignoreParentGroups = true;
        }
        // If the graphic's parent P holds a mask and the transforms Q and R above it hold no
        // filter, P resets the mark and Q sets it; R leaves it at Q. A later raycast from another
        // child of Q can then stop at Q.
        if (hasFilter)
            clearFrom = nullptr;
        else if (!clearFrom)
            clearFrom = t;
    }
    // A refused walk has not seen the rest of the path and so proves nothing about it. The current
    // count is right for the entry, because filter bodies this walk ran were all below clearFrom.
    // After stopping at a known ancestor the old entry is kept.
    if (!refused && clearFrom && !reachedClear && gFilterCodeDepth == 0)
        gClearAncestor = RaycastClearAncestor{clearFrom, gFilterCodeRuns};
    return !refused;
}

void Graphic::CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha)
{
    CrossFadeColor(targetColor, duration, ignoreTimeScale, useAlpha, true);
}

void Graphic::CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
{
    CanvasRenderer* renderer = get_canvasRenderer();
    if (!IsPresentObject(renderer) || (!useRGB && !useAlpha))
        return;
    // The fade starts from the colour the renderer shows now, not from m_Color, so a new fade
    // takes over smoothly from one still running.
    const Color current = renderer->GetColor();
    if (GraphicColorsEqual(current, targetColor))
    {
        // The target is already reached, but a tween still under way would carry the colour off
        // again, so it is stopped.
        m_ColorTweenRunner->StopTween();
        return;
    }
    // The case with neither flag has returned above, so the last branch can only mean alpha alone.
    const int32_t mode = useRGB && useAlpha ? kColorTweenAll : (useRGB ? kColorTweenRGB : kColorTweenAlpha);
    ColorTween* tween = ColorTween::New(this, current, targetColor, mode, duration, ignoreTimeScale);
    m_ColorTweenRunner->StartTween(reinterpret_cast<ITweenValue*>(tween));
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale)
{
    // With useRGB false the mode is kColorTweenAlpha, so the black given here is not a colour to
    // fade to.
    CrossFadeColor(Color(0.0f, 0.0f, 0.0f, alpha), duration, ignoreTimeScale, true, false);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::FormerlySerializedAsAttribute;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "IMeshModifier", IMeshModifier, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    // Two methods share this name and differ only in their parameter; RunMeshModifiers picks
    // between them by the parameter's class.
    kx.Abstract<void(QuarnEngine::Mesh*)>("ModifyMesh");
    kx.Abstract<void(VertexHelper*)>("ModifyMesh");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "IMaterialModifier", IMaterialModifier, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    kx.Abstract<QuarnEngine::Material*(QuarnEngine::Material*)>("GetModifiedMaterial");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "Graphic", Graphic, UIBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    using FadeFour = void (Graphic::*)(QuarnEngine::Color, float, bool, bool);
    using FadeFive = void (Graphic::*)(QuarnEngine::Color, float, bool, bool, bool);
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Implements<ICanvasElement>();
    kx.Field("m_Material", &Self::m_Material, kKavexFieldPrivate);
    // Belongs to the field declared just above; the former name lets material references stored
    // under it still load.
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kGraphicFormerMaterial>);
    kx.Field("m_Color", &Self::m_Color, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_SkipLayoutUpdate", &Self::m_SkipLayoutUpdate, kKavexFieldPrivate);
    kx.Field("m_SkipMaterialUpdate", &Self::m_SkipMaterialUpdate, kKavexFieldPrivate);
    kx.Field("m_RaycastTarget", &Self::m_RaycastTarget, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_RectTransform", &Self::m_RectTransform, kKavexFieldPrivate);
    kx.Field("m_CanvasRenderer", &Self::m_CanvasRenderer, kKavexFieldPrivate);
    kx.Field("m_Canvas", &Self::m_Canvas, kKavexFieldPrivate);
    // The dirty flags carry no SerializeField: they describe work still to be done in the running
    // program, and OnEnable marks the graphic again.
    kx.Field("m_VertsDirty", &Self::m_VertsDirty, kKavexFieldPrivate);
    kx.Field("m_MaterialDirty", &Self::m_MaterialDirty, kKavexFieldPrivate);
    kx.Field("m_OnDirtyLayoutCallback", &Self::m_OnDirtyLayoutCallback, kKavexFieldPrivate);
    kx.Field("m_OnDirtyVertsCallback", &Self::m_OnDirtyVertsCallback, kKavexFieldPrivate);
    kx.Field("m_OnDirtyMaterialCallback", &Self::m_OnDirtyMaterialCallback, kKavexFieldPrivate);
    kx.Field("m_ColorTweenRunner", &Self::m_ColorTweenRunner, kKavexFieldPrivate);
    kx.Field("useLegacyMeshGeneration", &Self::useLegacyMeshGeneration, kKavexFieldPublic);
    kx.StaticField("s_DefaultUI", &Graphic::s_DefaultUI, kKavexFieldPrivate);
    kx.StaticField("s_WhiteTexture", &Graphic::s_WhiteTexture, kKavexFieldPrivate);
    kx.StaticField("s_Mesh", &Graphic::s_Mesh, kKavexFieldPrivate);
    kx.StaticField("s_VertexHelper", &Graphic::s_VertexHelper, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::get_color>("get_color", kVirtual);
    kx.Method<&Self::set_color>("set_color", kVirtual);
    kx.Method<&Self::get_raycastTarget>("get_raycastTarget", kVirtual);
    kx.Method<&Self::set_raycastTarget>("set_raycastTarget", kVirtual);
    kx.Method<&Self::SetAllDirty>("SetAllDirty", kVirtual);
    kx.Method<&Self::SetLayoutDirty>("SetLayoutDirty", kVirtual);
    kx.Method<&Self::SetVerticesDirty>("SetVerticesDirty", kVirtual);
    kx.Method<&Self::SetMaterialDirty>("SetMaterialDirty", kVirtual);
    kx.Method<&Self::get_defaultMaterial>("get_defaultMaterial", kVirtual);
    kx.Method<&Self::get_material>("get_material", kVirtual);
    kx.Method<&Self::set_material>("set_material", kVirtual);
    // This name, like those of get_material, get_mainTexture, UpdateMaterial, UpdateGeometry and
    // OnPopulateMesh, is also looked up as a string by the methods above. A changed spelling would
    // still compile but the lookup would no longer find the method.
    kx.Method<&Self::get_materialForRendering>("get_materialForRendering", kVirtual);
    kx.Method<&Self::get_mainTexture>("get_mainTexture", kVirtual);
    kx.Method<&Self::OnCullingChanged>("OnCullingChanged", kVirtual);
    kx.Method<&Self::Rebuild>("Rebuild", kVirtual);
    kx.Method<&Self::LayoutComplete>("LayoutComplete", kVirtual);
    kx.Method<&Self::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
    kx.Method<&Self::UpdateMaterial>("UpdateMaterial", kVirtual);
    kx.Method<&Self::UpdateGeometry>("UpdateGeometry", kVirtual);
    // Registered under the same name as the next one: the C++ names differ, but to the runtime
    // they are two overloads, told apart by Mesh and VertexHelper.
    kx.Method<&Self::OnPopulateMeshLegacy>("OnPopulateMesh", kVirtual);
    kx.Method<&Self::OnPopulateMesh>("OnPopulateMesh", kVirtual);
    kx.Method<&Self::SetNativeSize>("SetNativeSize", kVirtual);
    kx.Method<&Self::Raycast>("Raycast", kVirtual);
    // The cast picks one of the two C++ overloads, since the bare name would be ambiguous as a
    // template argument.
    kx.Method<static_cast<FadeFour>(&Self::CrossFadeColor)>("CrossFadeColor", kVirtual);
    kx.Method<static_cast<FadeFive>(&Self::CrossFadeColor)>("CrossFadeColor", kVirtual);
    kx.Method<&Self::CrossFadeAlpha>("CrossFadeAlpha", kVirtual);
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
    kx.Method<&Self::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kVirtual);
    kx.Method<&Self::OnBeforeTransformParentChanged>("OnBeforeTransformParentChanged", kVirtual);
    kx.Method<&Self::OnTransformParentChanged>("OnTransformParentChanged", kVirtual);
    kx.Method<&Self::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kVirtual);
    kx.Method<&Self::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged", kVirtual);
    kx.Method<&Self::get_depth>("get_depth");
    kx.Method<&Self::get_rectTransform>("get_rectTransform");
    kx.Method<&Self::get_canvasRenderer>("get_canvasRenderer");
    kx.Method<&Self::get_canvas>("get_canvas");
    kx.StaticMethod<&Self::get_defaultGraphicMaterial>("get_defaultGraphicMaterial");
    kx.StaticMethod<&Self::get_workerMesh>("get_workerMesh");
    kx.Method<&Self::RegisterDirtyLayoutCallback>("RegisterDirtyLayoutCallback");
    kx.Method<&Self::UnregisterDirtyLayoutCallback>("UnregisterDirtyLayoutCallback");
    kx.Method<&Self::RegisterDirtyVerticesCallback>("RegisterDirtyVerticesCallback");
    kx.Method<&Self::UnregisterDirtyVerticesCallback>("UnregisterDirtyVerticesCallback");
    kx.Method<&Self::RegisterDirtyMaterialCallback>("RegisterDirtyMaterialCallback");
    kx.Method<&Self::UnregisterDirtyMaterialCallback>("UnregisterDirtyMaterialCallback");
    kx.Method<&Self::PixelAdjustPoint>("PixelAdjustPoint");
    kx.Method<&Self::GetPixelAdjustedRect>("GetPixelAdjustedRect");
KX_END()
