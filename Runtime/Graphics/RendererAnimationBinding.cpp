/*
 * Lets animation curves drive a renderer through three binding objects, each registered for the
 * Renderer class under its own kind number. A curve's text path goes to GenerateBinding, which
 * packs it into an attribute word; BindValue turns that word into the target index kept by the
 * curve, and the getters and setters decode the index on every call. Material values are written
 * to the renderer's own property sheet, so the materials themselves are not changed. The binding
 * objects live in file globals between registration and unregistration, and the emission colour
 * name must be interned before emission curves are played.
 */
#include "Runtime/Graphics/RendererAnimationBinding.h"
#include <climits>
#include <cstring>
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Graphics/AnimationBindingStorage.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Modules/GlobalIlluminationInterface.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
const char kRendererBindingSource[] = "Runtime/Graphics/RendererAnimationBinding";
constexpr int32_t kRendererSlotBindingKind = 21;
constexpr int32_t kRendererMaterialBindingKind = 22;
constexpr int32_t kRendererPropertyBindingKind = 26;
constexpr char kMaterialSlotPrefix[] = "m_Materials.Array.data[";
constexpr char kMaterialPropertyPrefix[] = "material.";
// Dynamic lightmap indices above this are "none" and "realtime GI off".
constexpr uint16_t kLastRealtimeLightmapIndex = 0xFFFD;
// Index 2 is b in "rgba" and z in "xyzw". SetFloatValue forwards an emission colour when this
// component is written, so a colour driven by four curves causes one forward instead of four.
constexpr uint32_t kMaterialCurveEmissionComponent = 2;

FastPropertyName gRendererEmissionColorName;

float MaterialCurveComponentOf(const Vector4f& v, uint32_t component)
{
    const float components[4] = {v.x, v.y, v.z, v.w};
    // The mask keeps the index inside the four-element array whatever the caller passes.
    return components[component & 3u];
}

Renderer* RendererOfCurve(const BoundCurveTarget& curve)
{
    Object* const target = curve.m_TargetObject;
    // Null covers both a missing target and one that is not a Renderer. Callers answer zero or do
    // nothing in that case.
    return target && target->Is<Renderer>() ? static_cast<Renderer*>(target) : nullptr;
}

// The curve word a bound target keeps.
uint32_t CurveWord(const BoundCurveTarget& curve)
{
    return static_cast<uint32_t>(curve.GetTargetIndex());
}

// Material slots as object-reference curves; the attribute and the bound
// index are the slot.
class RendererSlotBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurveTarget&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurveTarget&, float) const override {}
    void SetPPtrValue(const BoundCurveTarget& curve, int32_t instanceID) const override
    {
        Renderer* const renderer = RendererOfCurve(curve);
        // BindValue takes over the slot number without asking the renderer, so the range is tested
        // on each write. A slot beyond the current material count is ignored.
        if (renderer && curve.GetTargetIndex() < static_cast<uint32_t>(renderer->GetMaterialCount()))
            renderer->SetMaterial(instanceID, static_cast<int32_t>(curve.GetTargetIndex()));
    }
    int32_t GetPPtrValue(const BoundCurveTarget& curve) const override
    {
        const Renderer* const renderer = RendererOfCurve(curve);
        if (!renderer || curve.GetTargetIndex() >= static_cast<uint32_t>(renderer->GetMaterialCount()))
            return 0;
        return renderer->GetMaterial(static_cast<int32_t>(curve.GetTargetIndex()));
    }
    // Only "m_Materials.Array.data[" + decimal digits + "]" binds, and only
    // for object-reference curves.
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const override
    {
        const char* const path = attribute.c_str();
        if (!isPPtrCurve)
            return false;
        // sizeof counts the terminating zero of the array, so one is taken off to compare the
        // visible characters alone.
        const size_t prefixLength = sizeof(kMaterialSlotPrefix) - 1;
        if (std::strncmp(path, kMaterialSlotPrefix, prefixLength) != 0)
            return false;
        const char* digit = path + prefixLength;
        uint32_t slot = 0;
        // At least one digit is required, so an empty index such as "data[]" does not bind as slot
        // 0.
        if (*digit < '0' || *digit > '9')
            return false;
        for (; *digit >= '0' && *digit <= '9'; ++digit)
        {
            slot = slot * 10 + static_cast<uint32_t>(*digit - '0');
            if (slot > 0x7FFFFFFFu)
                return false;
        }
        if (*digit != ']')
            return false;
        // For "m_Materials.Array.data[12]" the loop makes slot 1 and then 1 * 10 + 2 = 12, and 12
        // is stored as the attribute.
        out.attribute = slot;
        return true;
    }
    const Type* BindValue(Object&, const GenericBinding& binding, BoundCurveTarget& out) const override
    {
        if (!binding.isPPtrCurve)
            return nullptr;
        out.SetTargetIndex(binding.attribute);
        // The returned type tells the caller what the curve's values are; null, as for a float
        // curve above, means the curve is not bound.
        return Material::GetClassType();
    }
    core::string GetPropertyPathName(const GenericBinding&) const override { return core::string(); }
    core::string GetCurveAttributeName(const GenericBinding&) const override { return core::string(); }
};

// The position of the letter is the component and the set it belongs to gives the kind: 'g' is
// colour component 1, 'z' is vector component 2. The two sets share no letter, so the kind is
// unambiguous. On false both outputs are left as they were.
bool MaterialCurveSuffix(char suffix, uint32_t& kind, uint32_t& component)
{
    static const char kColorSuffixes[] = "rgba";
    static const char kVectorSuffixes[] = "xyzw";
    for (uint32_t i = 0; i < 4; ++i)
    {
        if (suffix == kColorSuffixes[i] || suffix == kVectorSuffixes[i])
        {
            kind = suffix == kColorSuffixes[i] ? kMaterialCurveColor : kMaterialCurveVector;
            component = i;
            return true;
        }
    }
    return false;
}

// Material property values as float curves. The attribute is the curve
// word with the 28-bit hash of the property name in its name bits; binding
// puts the interned property id there.
class RendererMaterialBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurveTarget& curve) const override
    {
        const Renderer* const renderer = RendererOfCurve(curve);
        const uint32_t word = CurveWord(curve);
        const uint32_t kind = MaterialCurveKind(word);
        // The kind has two bits and can therefore be 3, which no enum value uses; such a word
        // reads as zero.
        if (!renderer || kind > kMaterialCurveFloat)
            return 0.0f;
        const ShaderPropertyID id{static_cast<int32_t>(word & kMaterialCurveNameMask)};
        const uint32_t component = MaterialCurveComponent(word);
        float value = 0.0f;
        const ShaderPropertySheet* const sheet = renderer->GetCustomProperties();
        // The renderer's own sheet is asked first, because that is where SetFloatValue writes. A
        // sheet without this property falls through to the materials.
        if (sheet && sheet->GetPropertyCount() > 0 && ReadSheet(*sheet, id, kind, component, value))
            return value;
        // The first slot whose material has the property supplies the value and later slots are
        // not looked at. Empty slots are skipped, and if no material has the property the result
        // is zero.
        for (int32_t slot = 0; slot < renderer->GetMaterialCount(); ++slot)
        {
            Material* const material = renderer->ResolveMaterial(slot);
            if (!material || !material->HasProperty(id))
                continue;
            return kind == kMaterialCurveFloat ? material->GetFloat(id) : MaterialCurveComponentOf(material->GetColor(id), component);
        }
        return 0.0f;
    }
    void SetFloatValue(const BoundCurveTarget& curve, float value) const override
    {
        Renderer* const renderer = RendererOfCurve(curve);
        if (!renderer)
            return;
        ShaderPropertySheet* const sheet = renderer->GetCustomPropertiesForWriting();
        if (!sheet)
            return;
        // The same word that BindValue built is taken apart here: low 28 bits for the property id,
        // then two bits of component and two of kind.
        const uint32_t word = CurveWord(curve);
        const ShaderPropertyID id{static_cast<int32_t>(word & kMaterialCurveNameMask)};
        const uint32_t kind = MaterialCurveKind(word);
        const uint32_t component = MaterialCurveComponent(word);
        const Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
        if (kind == kMaterialCurveVector)
            sheet->SetVectorComponent(id, static_cast<int32_t>(component), zero, 0, value);
        else if (kind == kMaterialCurveColor)
            sheet->SetVectorComponent(id, static_cast<int32_t>(component), zero, kPropertyFlagColor, value);
        else if (kind == kMaterialCurveFloat)
            sheet->SetFloat(id, value);
        // The hash is recomputed after the value is stored, so that it covers the new contents of
        // the sheet.
        sheet->ComputeHash();
        // Both tests are needed: the property must be the emission colour and the component just
        // written must be blue. GenerateBinding leaves component 0 in float curves, so they do not
        // get this far. The forward sends the whole colour as the sheet holds it at this moment.
        if (component == kMaterialCurveEmissionComponent && id.index == gRendererEmissionColorName.index)
            ForwardEmission(*renderer, *sheet, id);
    }
    void SetPPtrValue(const BoundCurveTarget&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurveTarget&) const override { return 0; }
    // "material." + name binds a float; a one-letter suffix after the first
    // "." picks a colour (rgba) or vector (xyzw) component. Built-in names
    // cannot be held in the 28 name bits and do not bind.
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const override
    {
        const char* const path = attribute.c_str();
        if (isPPtrCurve)
            return false;
        const size_t prefixLength = sizeof(kMaterialPropertyPrefix) - 1;
        if (std::strncmp(path, kMaterialPropertyPrefix, prefixLength) != 0)
            return false;
        const char* const rest = path + prefixLength;
        const char* const dot = std::strchr(rest, '.');
        uint32_t kind = kMaterialCurveFloat;
        uint32_t component = 0;
        // The test for an empty suffix comes first because reading dot[2] would otherwise go past
        // the terminator. Since the first dot is used, "a.b.r" is refused: the character after 'b'
        // is another dot, not the end of the text.
        if (dot && (dot[1] == '\0' || dot[2] != '\0' || !MaterialCurveSuffix(dot[1], kind, component)))
            return false;
        // The name stops before the dot, so the hash and the interned name do not include the
        // component suffix.
        const core::string name(rest, dot ? static_cast<size_t>(dot - rest) : std::strlen(rest), kMemTempAlloc);
        FastPropertyName interned;
        // Interning here is what lets BindValue find the name again from its hash alone.
        interned.Init(name.c_str());
        if (!interned.IsValid() || interned.IsBuiltin() || static_cast<uint32_t>(interned.index) > kMaterialCurveNameMask)
            return false;
        // For "material._Color.g" the kind is 1 and the component is 1, giving 0x40000000 |
        // 0x10000000 = 0x50000000. A plain float name gives 0x80000000. The hash is combined
        // without a mask, so it must leave these top four bits clear.
        const uint32_t high = (kind << 30) | (component << 28);
        out.attribute = ComputePropertyNameHash(name.c_str()) | high;
        return true;
    }
    // The interned name of the attribute's hash; a name nobody interned does not bind.
    const Type* BindValue(Object&, const GenericBinding& binding, BoundCurveTarget& out) const override
    {
        if (binding.isPPtrCurve)
            return nullptr;
        FastPropertyName name;
        FindPropertyNameByHash(name, binding.attribute & kMaterialCurveNameMask);
        if (!name.IsValid() || name.IsBuiltin() || static_cast<uint32_t>(name.index) > kMaterialCurveNameMask)
            return nullptr;
        // Only the name bits are replaced; kind and component are carried over. An attribute of
        // 0x50000000 plus a hash whose name has index 0x123 becomes 0x50000123, which the getters
        // and setters read as colour, component 1, id 0x123.
        out.SetTargetIndex(static_cast<uint32_t>(name.index) | (binding.attribute & ~kMaterialCurveNameMask));
        return GetMessageParameterType(kMessageParameterFloat);
    }
    core::string GetPropertyPathName(const GenericBinding&) const override { return core::string(); }
    core::string GetCurveAttributeName(const GenericBinding&) const override { return core::string(); }

private:
    // False means the sheet has no such value, which sends GetFloatValue on to the materials; the
    // output is not written in that case.
    static bool ReadSheet(const ShaderPropertySheet& sheet, ShaderPropertyID id, uint32_t kind, uint32_t component, float& out)
    {
        if (kind == kMaterialCurveFloat)
        {
            const float* const value = sheet.FindFloat(id);
            if (value)
                out = *value;
            return value != nullptr;
        }
        // Colours read back as they were written (converted back from linear).
        Vector4f vector;
        if (!sheet.FindVector(id) || !sheet.GetColor(id, vector))
            return false;
        out = MaterialCurveComponentOf(vector, component);
        return true;
    }
    // Realtime GI follows an animated emission colour of a renderer it lights.
    // It takes the colour as written (in gamma) and converts it to linear
    // itself, so a linear colour space's stored, already linear value is
    // handed back in gamma first: the colour is converted once.
    static void ForwardEmission(Renderer& renderer, const ShaderPropertySheet& sheet, ShaderPropertyID id)
    {
        // The two indices above the limit, 0xFFFE and 0xFFFF, mean that no realtime lightmap
        // follows this renderer, so there is nothing to update.
        if (renderer.GetRendererData().dynamicLightmapIndex > kLastRealtimeLightmapIndex)
            return;
        IGlobalIllumination* const gi = GetIGlobalIllumination();
        Vector4f color;
        // The module interface can be null, and the colour must be present in the sheet before it
        // is read and passed on.
        if (gi && sheet.FindVector(id) && sheet.GetColor(id, color))
            gi->UpdateRendererEmissionColor(renderer, ColorRGBAf(color.x, color.y, color.z, color.w));
    }
};

using RendererPropertyTable = GenericPropertyBindingT<16>;

// This accessor and the three after it cast the target without a check. They rely on their table
// being registered for the Renderer class, so that each object handed in is a Renderer.
float GetRendererReceiveShadows(Object& target)
{
    return static_cast<Renderer&>(target).GetReceiveShadows() ? 1.0f : 0.0f;
}

void SetRendererReceiveShadows(Object& target, float value)
{
    static_cast<Renderer&>(target).SetReceiveShadows(AnimatedValueToBool(value));
}

float GetRendererSortingOrder(Object& target)
{
    return static_cast<float>(static_cast<Renderer&>(target).GetSortingOrder());
}

void SetRendererSortingOrder(Object& target, float value)
{
    static_cast<Renderer&>(target).SetSortingOrder(AnimatedValueToSortingOrder(value));
}

RendererSlotBinding* gRendererSlotBinding = nullptr;
RendererMaterialBinding* gRendererMaterialBinding = nullptr;
RendererPropertyTable* gRendererPropertyBinding = nullptr;

void InitializeRendererAnimationNames(void*)
{
    gRendererEmissionColorName.Init("_EmissionColor");
}
} // namespace

// Works as floor(value + 0.5), built from truncation. 2.5 becomes 3.0 and gives 3; -1.5 becomes
// -1.0, then -1.99999994, and truncates to -1.
int16_t AnimatedValueToSortingOrder(float value)
{
    // In double: the float sum of -1 and the bias would round to -2.
    double rounded = static_cast<double>(value) + 0.5;
    // Truncation goes toward zero, so negative sums are first moved down by just under one. For
    // -1.6 the sum -1.1 becomes about -2.1 and gives -2, where plain truncation would give -1.
    if (rounded < 0.0)
        rounded -= static_cast<double>(0.99999994f);
    // The conversion below is defined only inside the integer range.
    int32_t whole = 0;
    // NaN fails both range comparisons and also the self-comparison, so whole keeps its initial 0.
    if (rounded >= static_cast<double>(INT32_MAX))
        whole = INT32_MAX;
    else if (rounded <= static_cast<double>(INT32_MIN))
        whole = INT32_MIN;
    else if (rounded == rounded)
        whole = static_cast<int32_t>(rounded);
    // Values outside 16 bits wrap instead of saturating: 40000 is 0x9C40 and comes out as -25536,
    // and a value clamped to INT32_MAX comes out as -1.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(whole) & 0xFFFFu));
}

// Each call receives this function's own address, the same one that
// UnregisterRendererAnimationBindings uses to cancel a wait for the animation module.
void RegisterRendererAnimationBindings()
{
    const Type* const type = Renderer::GetClassType();
    RegisterClassAnimationBinding(&RegisterRendererAnimationBindings, gRendererSlotBinding, type, kRendererSlotBindingKind, kRendererBindingSource, __LINE__,
                                  [](RendererSlotBinding&) {});
    RegisterClassAnimationBinding(&RegisterRendererAnimationBindings, gRendererMaterialBinding, type, kRendererMaterialBindingKind, kRendererBindingSource, __LINE__,
                                  [](RendererMaterialBinding&) {});
    // The property binding is a general table, so its entries are added by the callback, whereas
    // the other two bindings need no setup.
    RegisterClassAnimationBinding(&RegisterRendererAnimationBindings, gRendererPropertyBinding, type, kRendererPropertyBindingKind, kRendererBindingSource, __LINE__,
                                  [](RendererPropertyTable& table) {
                                      table.AddProperty("m_ReceiveShadows", GetMessageParameterType(kMessageParameterBool),
                                                        &GetRendererReceiveShadows, &SetRendererReceiveShadows, 0);
                                      table.AddProperty("m_SortingOrder", GetMessageParameterType(kMessageParameterInt), &GetRendererSortingOrder,
                                                        &SetRendererSortingOrder, 1);
                                  });
}

void UnregisterRendererAnimationBindings()
{
    // The wait is cancelled before the deletes, so that a registration still pending cannot bring
    // the bindings back afterwards.
    CancelAnimationModuleWait(&RegisterRendererAnimationBindings);
    DeleteAnimationBinding(gRendererSlotBinding);
    DeleteAnimationBinding(gRendererMaterialBinding);
    DeleteAnimationBinding(gRendererPropertyBinding);
}

static StaticInitCleanupEntry gRendererAnimationBindingStaticInit(&InitializeRendererAnimationNames, nullptr, 0);
