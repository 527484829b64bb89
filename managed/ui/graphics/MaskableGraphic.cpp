// QuarnEngine.UI.MaskableGraphic: the stencil step of a graphic's material,
// its rectangular clip parent and its culling.
#include <algorithm>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/graphics/MaskingSupport.h"
#include "managed/ui/graphics/StencilMaterial.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Fits a graphic into the masks around it: a stencil-testing material under stencil masks, a clip
// rectangle and culling under a rectangular one. Change callbacks set m_ShouldRecalculateStencil
// and mark the material dirty; GetModifiedMaterial then recomputes the cached depth only if that
// flag is set. UpdateClipParent moves the graphic from one RectMask2D to the next and remembers
// the current one in m_ParentMask. The stencil material in m_MaskMaterial is handed back to
// StencilMaterial when it is replaced, when masking is recalculated and when the graphic is
// disabled.
void ReleaseMaskMaterial(Material** slot)
{
    StencilMaterial::Remove(*slot);
    KavexGCWriteBarrier(slot, nullptr);
}

// With requireActive false, a Mask that is present but inactive also counts. OnEnable and
// OnDisable use that form, so their notification does not hinge on the Mask's own state at that
// moment.
bool HasActiveMaskOn(Component* component, bool requireActive)
{
    Mask* mask = GetComponent<Mask>(component);
    return IsPresentObject(mask) && (!requireActive || mask->IsActive());
}
} // namespace

void CullStateChangedEvent::ctor()
{
    // The base constructor belongs to the parent class in the runtime, so it is looked up there,
    // once, and kept for later events.
    static KavexMethod* const base = CoreFindDeclaredMethod(KavexClassGetParent(gKavexClassSlot<CullStateChangedEvent>), ".ctor", 0);
    CoreInvokeOrRaise(base, this, nullptr);
}

void MaskableGraphic::ctor()
{
    Graphic::ctor();
    // No depth has been computed yet, so the first GetModifiedMaterial has to do it.
    m_ShouldRecalculateStencil = true;
    m_Maskable = KavexBoolean::From(true);
    auto* event = static_cast<CullStateChangedEvent*>(KavexObjectNew(gKavexClassSlot<CullStateChangedEvent>));
    event->ctor();
    KavexGCWriteBarrier(&m_OnCullStateChanged, event);
    // Allocated once here, so get_rootCanvasRect can refill the same array on each call.
    KavexGCWriteBarrier(&m_Corners, MaskingNewCorners());
}

void MaskableGraphic::set_onCullStateChanged(CullStateChangedEvent* value)
{
    KavexGCWriteBarrier(&m_OnCullStateChanged, value);
}

void MaskableGraphic::set_maskable(bool value)
{
    if (value == get_maskable())
        return;
    m_Maskable = KavexBoolean::From(value);
    // The cached depth depends on maskable, so it has to be recomputed before the dirty material
    // is rebuilt.
    m_ShouldRecalculateStencil = true;
    SetMaterialDirty();
}

GameObject* MaskableGraphic::get_gameObject()
{
    return GameObjectOfComponent(this);
}

Material* MaskableGraphic::GetModifiedMaterial(Material* baseMaterial)
{
    if (m_ShouldRecalculateStencil)
    {
        Transform* root = MaskUtilities::FindRootSortOverrideCanvas(get_transform());
        // A graphic that is not maskable gets depth 0 and so keeps its base material below,
        // whatever masks surround it.
        m_StencilValue = get_maskable() ? MaskUtilities::GetStencilDepth(get_transform(), root) : 0;
        m_ShouldRecalculateStencil = false;
    }
    // A graphic with an active Mask on its own object is left out, because that Mask supplies the
    // stencil material in its own GetModifiedMaterial.
    if (m_StencilValue > 0 && !HasActiveMaskOn(this, true))
    {
        const int32_t bits = StencilBitsBelowDepth(m_StencilValue);
        // Draws only where every enclosing mask has set its bit. At depth 2 the bits are 3, so a
        // pixel passes if its low two bits are both set; higher bits are ignored, and the write
        // mask 0 leaves the stencil as it is.
        Material* material = StencilMaterial::Add(baseMaterial, bits, kStencilOpKeep, kStencilCompareEqual, kColorWriteMaskAll, bits, 0);
        // Has to come before the slot is overwritten, while it still points to the previous
        // material.
        StencilMaterial::Remove(m_MaskMaterial);
        KavexGCWriteBarrier(&m_MaskMaterial, material);
        return m_MaskMaterial;
    }
    return baseMaterial;
}

void MaskableGraphic::Cull(Rect clipRect, bool validRect)
{
    // An invalid rectangle means nothing is visible, so the graphic is culled without working out
    // its own rectangle.
    const bool cull = !validRect || !UIRectsOverlapAllowingInverse(clipRect, get_rootCanvasRect());
    UpdateCull(cull);
}

void MaskableGraphic::UpdateCull(bool cull)
{
    CanvasRenderer* renderer = get_canvasRenderer();
    // Everything below runs only on a real change, so listeners are not called again for a
    // repeated state.
    if (renderer->get_cull() == cull)
        return;
    renderer->set_cull(cull);
    UISystemProfilerApi::AddMarker(KavexStringNew("MaskableGraphic.cullingChanged"), this);
    m_OnCullStateChanged->Invoke(cull);
    // Called by name through the runtime, so that a subclass's override of OnCullingChanged is
    // reached.
    MaskingCallVirtual(this, gKavexClassSlot<Graphic>, "OnCullingChanged", 0, nullptr);
}

void MaskableGraphic::SetClipRect(Rect clipRect, bool validRect)
{
    if (validRect)
        get_canvasRenderer()->EnableRectClipping(clipRect);
    else
        get_canvasRenderer()->DisableRectClipping();
}

void MaskableGraphic::RecalculateMasking()
{
    // The material belongs to the old depth, so it is given up at once; the next
    // GetModifiedMaterial fetches another if one is still needed.
    ReleaseMaskMaterial(&m_MaskMaterial);
    m_ShouldRecalculateStencil = true;
    SetMaterialDirty();
}

void MaskableGraphic::OnEnable()
{
    Graphic::OnEnable();
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    SetMaterialDirty();
    // A Mask on the same object draws through this graphic, and GetStencilDepth skips masks whose
    // graphic is inactive. Components below must therefore recount when the graphic is switched
    // on.
    if (HasActiveMaskOn(this, false))
        MaskUtilities::NotifyStencilStateChanged(this);
}

void MaskableGraphic::OnDisable()
{
    Graphic::OnDisable();
    m_ShouldRecalculateStencil = true;
    SetMaterialDirty();
    // Once IsActive is false this finds no new parent, so the graphic leaves its rectangular mask
    // and its culling is lifted.
    UpdateClipParent();
    ReleaseMaskMaterial(&m_MaskMaterial);
    if (HasActiveMaskOn(this, false))
        MaskUtilities::NotifyStencilStateChanged(this);
}

void MaskableGraphic::OnTransformParentChanged()
{
    Graphic::OnTransformParentChanged();
    // An inactive graphic can skip the work, since OnEnable carries out the same three steps
    // later.
    if (!MaskingActiveAndEnabled(this))
        return;
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    SetMaterialDirty();
}

void MaskableGraphic::OnCanvasHierarchyChanged()
{
    Graphic::OnCanvasHierarchyChanged();
    if (!MaskingActiveAndEnabled(this))
        return;
    // A canvas that starts or stops overriding sorting can change both the stencil depth and the
    // rectangular mask that applies.
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    SetMaterialDirty();
}

Rect MaskableGraphic::get_rootCanvasRect()
{
    Api(get_rectTransform())->GetWorldCorners(m_Corners);
    Canvas* canvas = get_canvas();
    // Without a canvas the corners stay in world space, and the rectangle is built from those.
    if (IsPresentObject(canvas))
    {
        Canvas* root = canvas->get_rootCanvas();
        const Matrix4x4 toLocal = Api(TransformOfGameObject(GameObjectOfComponent(root)))->get_worldToLocalMatrix();
        for (int32_t i = 0; i < 4; ++i)
            (*m_Corners)[i] = toLocal.ProjectPoint((*m_Corners)[i]);
    }
    // A rotated graphic may have any corner as its extreme, so the result is the box around all
    // four. Corners (0,-1), (1,0), (0,1) and (-1,0) give position (-1,-1) and size (2,2).
    Vector2 lo((*m_Corners)[0].x, (*m_Corners)[0].y), hi = lo;
    for (int32_t i = 1; i < 4; ++i)
    {
        lo = Vector2(std::min(lo.x, (*m_Corners)[i].x), std::min(lo.y, (*m_Corners)[i].y));
        hi = Vector2(std::max(hi.x, (*m_Corners)[i].x), std::max(hi.y, (*m_Corners)[i].y));
    }
    return Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
}

void MaskableGraphic::UpdateClipParent()
{
    RectMask2D* newParent = get_maskable() && IsActive() ? MaskUtilities::GetRectMaskForClippable(this) : nullptr;
    // If newParent is null while the old mask is present, the pointers differ, so the second test
    // is skipped and null is never dereferenced.
    if (IsPresentObject(m_ParentMask) && (newParent != m_ParentMask || !newParent->IsActive()))
    {
        m_ParentMask->RemoveClippable(this);
        // Culling set under the old mask must be undone, or the graphic could stay hidden after
        // leaving it.
        UpdateCull(false);
    }
    if (IsPresentObject(newParent) && newParent->IsActive())
        newParent->AddClippable(this);
    KavexGCWriteBarrier(&m_ParentMask, newParent);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "CullStateChangedEvent", CullStateChangedEvent, QuarnEngine::Events::QuarnEventOf<bool>)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.NestedIn<MaskableGraphic>();
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "MaskableGraphic", MaskableGraphic, Graphic)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Implements<IMaterialModifier>();
    kx.Implements<IClippable>();
    kx.Implements<IMaskable>();
    kx.Field("m_ShouldRecalculateStencil", &Self::m_ShouldRecalculateStencil, kKavexFieldPrivate);
    kx.Field("m_MaskMaterial", &Self::m_MaskMaterial, kKavexFieldPrivate);
    kx.Field("m_ParentMask", &Self::m_ParentMask, kKavexFieldPrivate);
    kx.Field("m_Maskable", &Self::m_Maskable, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_OnCullStateChanged", &Self::m_OnCullStateChanged, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_StencilValue", &Self::m_StencilValue, kKavexFieldPrivate);
    kx.Field("m_Corners", &Self::m_Corners, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::get_onCullStateChanged>("get_onCullStateChanged");
    kx.Method<&Self::set_onCullStateChanged>("set_onCullStateChanged");
    kx.Method<&Self::get_maskable>("get_maskable");
    kx.Method<&Self::set_maskable>("set_maskable");
    kx.Method<&Self::get_gameObject>("get_gameObject", kVirtual);
    // Registered under the name IClippable declares, although the C++ method is called something
    // else.
    kx.Method<&Self::get_rectTransformForClipping>("get_rectTransform", kVirtual);
    kx.Method<&Self::GetModifiedMaterial>("GetModifiedMaterial", kVirtual);
    kx.Method<&Self::Cull>("Cull", kVirtual);
    kx.Method<&Self::SetClipRect>("SetClipRect", kVirtual);
    kx.Method<&Self::RecalculateClipping>("RecalculateClipping", kVirtual);
    // MaskUtilities reaches this and RecalculateClipping through the interface methods of the same
    // names, so the strings must match those declarations.
    kx.Method<&Self::RecalculateMasking>("RecalculateMasking", kVirtual);
    kx.Method<&Self::ParentMaskStateChanged>("ParentMaskStateChanged", kVirtual);
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
    kx.Method<&Self::OnTransformParentChanged>("OnTransformParentChanged", kVirtual);
    kx.Method<&Self::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged", kVirtual);
    kx.Method<&Self::UpdateCull>("UpdateCull");
    kx.Method<&Self::UpdateClipParent>("UpdateClipParent");
    kx.Method<&Self::get_rootCanvasRect>("get_rootCanvasRect");
KX_END()
