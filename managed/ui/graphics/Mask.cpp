// QuarnEngine.UI.Mask: the stencil-writing and stencil-restoring materials of
// a mask's graphic.
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/graphics/MaskingSupport.h"
#include "managed/ui/graphics/StencilMaterial.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Turns a graphic into a stencil mask by swapping its material for one that writes a stencil bit,
// and by giving its canvas renderer a pop material that takes the bit away again. OnEnable and
// OnDisable mark the graphic's material dirty and tell maskable components below to recompute,
// while GetModifiedMaterial builds both materials from the current nesting depth. The two material
// slots change only through ReplaceStencilMaterial, so the old material is handed back to
// StencilMaterial. Depths 0 to 7 get one stencil bit each; deeper masks have no effect.
constexpr int32_t kMaskMaxDepth = 8;

void ReplaceStencilMaterial(Material** slot, Material* material)
{
    // The old material is handed back first, because the slot holds the only pointer this function
    // has to it.
    StencilMaterial::Remove(*slot);
    KavexGCWriteBarrier(slot, material);
}
} // namespace

void Mask::ctor()
{
    UIBehaviour::ctor();
    m_ShowMaskGraphic = KavexBoolean::From(true);
}

RectTransform* Mask::get_rectTransform()
{
    if (!m_RectTransform)
        KavexGCWriteBarrier(&m_RectTransform, GetComponent<RectTransform>(static_cast<Component*>(this)));
    return m_RectTransform;
}

Graphic* Mask::get_graphic()
{
    if (!m_Graphic)
        KavexGCWriteBarrier(&m_Graphic, GetComponent<Graphic>(static_cast<Component*>(this)));
    return m_Graphic;
}

void Mask::set_showMaskGraphic(bool value)
{
    // An unchanged value leaves the graphic alone. A real change only alters the colour mask
    // chosen in GetModifiedMaterial, so marking the material dirty is enough.
    if (value == get_showMaskGraphic())
        return;
    m_ShowMaskGraphic = KavexBoolean::From(value);
    if (IsPresentObject(get_graphic()))
        get_graphic()->SetMaterialDirty();
}

bool Mask::MaskEnabled()
{
    return IsActive() && IsPresentObject(get_graphic());
}

void Mask::OnEnable()
{
    UIBehaviour::OnEnable();
    if (Graphic* graphic = get_graphic(); IsPresentObject(graphic))
    {
        graphic->get_canvasRenderer()->set_hasPopInstruction(true);
        graphic->SetMaterialDirty();
    }
    // Sent even without a graphic, since the depth cached by maskable components below may no
    // longer hold.
    MaskUtilities::NotifyStencilStateChanged(this);
}

void Mask::OnDisable()
{
    UIBehaviour::OnDisable();
    if (Graphic* graphic = get_graphic(); IsPresentObject(graphic))
    {
        graphic->SetMaterialDirty();
        graphic->get_canvasRenderer()->set_hasPopInstruction(false);
        graphic->get_canvasRenderer()->set_popMaterialCount(0);
    }
    // Null empties both slots, so a disabled mask holds on to no stencil material.
    ReplaceStencilMaterial(&m_MaskMaterial, nullptr);
    ReplaceStencilMaterial(&m_UnmaskMaterial, nullptr);
    MaskUtilities::NotifyStencilStateChanged(this);
}

bool Mask::IsRaycastLocationValid(Vector2 sp, Camera* eventCamera)
{
    // A mask that is not active and enabled filters nothing, so every point passes. Otherwise only
    // the rectangle counts, not the shape the graphic draws.
    if (!MaskingActiveAndEnabled(this))
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), sp, eventCamera);
}

Material* Mask::GetModifiedMaterial(Material* baseMaterial)
{
    if (!MaskingMaskEnabled(this))
        return baseMaterial;
    Transform* self = TransformOfGameObject(GameObjectOfComponent(this));
    Transform* rootSortCanvas = MaskUtilities::FindRootSortOverrideCanvas(self);
    const int32_t depth = MaskUtilities::GetStencilDepth(self, rootSortCanvas);
    // A stencil buffer has 8 bits: depth 7 uses bit 128 and the full value 255, while depth 8
    // would need 256.
    if (depth >= kMaskMaxDepth)
    {
        DebugLogWarning(KavexStringNew("Attempting to use a stencil mask with depth of 8 or more; the mask has no effect."),
                        GameObjectOfComponent(this));
        return baseMaterial;
    }
    const int32_t bit = 1 << depth;
    // With the mask graphic hidden the colour mask is 0, so the stencil is still written but no
    // colour is.
    const int32_t colorMask = get_showMaskGraphic() ? kColorWriteMaskAll : 0;
    CanvasRenderer* renderer = get_graphic()->get_canvasRenderer();
    Material* unmask = nullptr;
    if (depth == 0)
    {
        // The outermost mask has no parent to test against, so it writes 1 wherever it draws, and
        // its pop material writes 0 there.
        ReplaceStencilMaterial(&m_MaskMaterial,
                               StencilMaterial::Add(baseMaterial, 1, kStencilOpReplace, kStencilCompareAlways, colorMask));
        unmask = StencilMaterial::Add(baseMaterial, 1, kStencilOpZero, kStencilCompareAlways, 0);
    }
    else
    {
        // A nested mask draws only where all outer bits are set, then adds its own. At depth 2 the
        // bit is 4, the reference 7, the read mask 3 and the write mask 7, so pixels holding 3
        // become 7.
        ReplaceStencilMaterial(&m_MaskMaterial, StencilMaterial::Add(baseMaterial, bit | (bit - 1), kStencilOpReplace, kStencilCompareEqual,
                                                                     colorMask, bit - 1, bit | (bit - 1)));
        renderer->set_hasPopInstruction(true);
        // The reverse step, without colour: at depth 2 it matches pixels whose low two bits are 3
        // and writes 3 over all three bits, turning 7 back into 3.
        unmask = StencilMaterial::Add(baseMaterial, bit - 1, kStencilOpReplace, kStencilCompareEqual, 0, bit - 1, bit | (bit - 1));
    }
    ReplaceStencilMaterial(&m_UnmaskMaterial, unmask);
    renderer->set_popMaterialCount(1);
    renderer->SetPopMaterial(m_UnmaskMaterial, 0);
    return m_MaskMaterial;
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "Mask", Mask, UIBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Implements<QuarnEngine::ICanvasRaycastFilter>();
    kx.Implements<IMaterialModifier>();
    kx.Field("m_RectTransform", &Self::m_RectTransform, kKavexFieldPrivate);
    kx.Field("m_ShowMaskGraphic", &Self::m_ShowMaskGraphic, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Graphic", &Self::m_Graphic, kKavexFieldPrivate);
    kx.Field("m_MaskMaterial", &Self::m_MaskMaterial, kKavexFieldPrivate);
    kx.Field("m_UnmaskMaterial", &Self::m_UnmaskMaterial, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::get_rectTransform>("get_rectTransform");
    kx.Method<&Self::get_showMaskGraphic>("get_showMaskGraphic");
    kx.Method<&Self::set_showMaskGraphic>("set_showMaskGraphic");
    kx.Method<&Self::get_graphic>("get_graphic");
    // MaskingMaskEnabled finds this method by the name "MaskEnabled" with no parameters, so the
    // two strings must stay equal.
    kx.Method<&Self::MaskEnabled>("MaskEnabled", kVirtual);
    kx.Method<&Self::OnSiblingGraphicEnabledDisabled>("OnSiblingGraphicEnabledDisabled", kVirtual);
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
    kx.Method<&Self::IsRaycastLocationValid>("IsRaycastLocationValid", kVirtual);
    kx.Method<&Self::GetModifiedMaterial>("GetModifiedMaterial", kVirtual);
KX_END()
