// QuarnEngine.UI.StencilMaterial and its entries.
#include "managed/ui/graphics/StencilMaterial.h"
#include <string>
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui/controls/Misc.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIObjectLists.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Hands out copies of materials with a given stencil state and shares one copy between equal
// requests. Add searches the list of entries for the same base and settings and raises its count,
// or builds and records a new copy. Remove lowers the count and destroys the copy at zero, so each
// copy obtained from Add needs one Remove. All of them work on this one list, with no locking
// here.
UIObjectList* gStencilMaterials = nullptr;
constexpr int32_t kStencilCopyHideFlags = 61;

// The six properties a base must have, in the order they are checked.
constexpr const char* kStencilProperties[] = {"_StencilRef",       "_StencilOperation", "_StencilCompare",
                                              "_StencilReadMask",  "_StencilWriteMask", "_ColorWriteMask"};

// Codes 0 to 7 index the table, so 2 gives Replace; any other code gives Unknown. The result only
// goes into the copy's name.
const char* StencilOpName(int32_t op)
{
    static const char* const names[] = {"Keep", "Zero", "Replace", "IncrementSaturate", "DecrementSaturate", "Invert", "IncrementWrap", "DecrementWrap"};
    return op >= 0 && op < 8 ? names[op] : "Unknown";
}

const char* StencilCompareName(int32_t compare)
{
    static const char* const names[] = {"Disabled", "Never", "Less", "Equal", "LessEqual", "Greater", "NotEqual", "GreaterEqual", "Always"};
    return compare >= 0 && compare < 9 ? names[compare] : "Unknown";
}

// Keeps ASCII and turns every other UTF-16 unit into a question mark, so a character outside the
// basic plane becomes two. Null gives an empty string.
std::string StencilUtf8(KavexString* text)
{
    std::string out;
    if (!text)
        return out;
    const char16_t* chars = KavexStringGetChars(text);
    for (int32_t i = 0; i < KavexStringGetLength(text); ++i)
        out.push_back(chars[i] < 0x80 ? char(chars[i]) : '?');
    return out;
}

// The pointer starts out null, so the list is reached through here and not read directly.
UIObjectList* StencilEntries()
{
    return UIObjectListIn(&gStencilMaterials);
}

// The cast is unchecked: the list must hold nothing but StencilMaterialEntry objects.
StencilMaterialEntry* StencilEntryAt(int32_t index)
{
    return static_cast<StencilMaterialEntry*>(StencilEntries()->get_Item(index));
}
} // namespace

// Goes from cheap refusals to a search and only then to a new copy. A returned base has no entry
// and no count, so passing it to Remove later finds nothing to release.
Material* StencilMaterial::Add(Material* baseMat, int32_t stencilID, int32_t operation, int32_t compareFunction, int32_t colorWriteMask,
                               int32_t readMask, int32_t writeMask)
{
    // Id 0 with colour mask 15 returns the base, while id 0 with colour mask 0 still gets a copy,
    // because it changes what is written.
    if ((stencilID <= 0 && colorWriteMask == kColorWriteMaskAll) || !IsPresentObject(baseMat))
        return baseMat;
    for (const char* property : kStencilProperties)
    {
        // Checked before the search, so a base lacking a property never gets an entry. The warning
        // names the first one missing.
        if (!baseMat->HasProperty(KavexStringNew(property)))
        {
            const std::string message = "Material " + StencilUtf8(NameOfObject(baseMat)) + " doesn't have " + property +
                                        " property; it cannot take part in stencil masking.";
            DebugLogWarning(KavexStringNew(message.c_str()), baseMat);
            return baseMat;
        }
    }
    UIObjectList* entries = StencilEntries();
    for (int32_t i = 0; i < entries->m_Size; ++i)
    {
        StencilMaterialEntry* entry = StencilEntryAt(i);
        // useAlphaClip is left out of the comparison because it follows from operation and
        // writeMask, which are both compared.
        if (SameEngineObject(entry->baseMat, baseMat) && entry->stencilId == stencilID && entry->operation == operation &&
            entry->compareFunction == compareFunction && entry->readMask == readMask && entry->writeMask == writeMask &&
            entry->colorMask == colorWriteMask)
        {
            ++entry->count;
            return entry->customMat;
        }
    }

    auto* entry = static_cast<StencilMaterialEntry*>(KavexObjectNew(gKavexClassSlot<StencilMaterialEntry>));
    entry->ctor();
    // The first reference belongs to the caller of this request.
    entry->count = 1;
    KavexGCWriteBarrier(&entry->baseMat, baseMat);
    auto* copy = static_cast<Material*>(KavexObjectNew(gKavexClassSlot<Material>));
    // The copy starts from the base's state; only what is set below differs from it.
    copy->ctorWithMaterial(baseMat);
    static const KavexInternalCallSite<void(Object*, int32_t)> setHideFlags(&gKavexClassSlot<Object>, "set_hideFlags", 1);
    setHideFlags(copy, kStencilCopyHideFlags);
    KavexGCWriteBarrier(&entry->customMat, copy);
    entry->stencilId = stencilID;
    entry->operation = operation;
    entry->compareFunction = compareFunction;
    entry->readMask = readMask;
    entry->writeMask = writeMask;
    entry->colorMask = colorWriteMask;
    // On only when the material really writes to the stencil buffer: Replace with write mask 255
    // gives true, while Keep or a write mask of 0 gives false.
    entry->useAlphaClip = operation != kStencilOpKeep && writeMask > 0;

    // Spells out the whole request, for example "Stencil Id:1, Op:Replace, Comp:Always,
    // WriteMask:255, ReadMask:255, ColorMask:15, AlphaClip:True" and then the base's name in
    // brackets.
    const std::string name = "Stencil Id:" + std::to_string(stencilID) + ", Op:" + StencilOpName(operation) +
                             ", Comp:" + StencilCompareName(compareFunction) + ", WriteMask:" + std::to_string(writeMask) +
                             ", ReadMask:" + std::to_string(readMask) + ", ColorMask:" + std::to_string(colorWriteMask) +
                             ", AlphaClip:" + (entry->useAlphaClip ? "True" : "False") + " (" + StencilUtf8(NameOfObject(baseMat)) + ")";
    static const KavexInternalCallSite<void(Object*, KavexString*)> setName(&gKavexClassSlot<Object>, "SetName", 2);
    setName(copy, KavexStringNew(name.c_str()));
    copy->SetInt(KavexStringNew("_StencilRef"), stencilID);
    copy->SetInt(KavexStringNew("_StencilOperation"), operation);
    copy->SetInt(KavexStringNew("_StencilCompare"), compareFunction);
    copy->SetInt(KavexStringNew("_StencilReadMask"), readMask);
    copy->SetInt(KavexStringNew("_StencilWriteMask"), writeMask);
    copy->SetInt(KavexStringNew("_ColorWriteMask"), colorWriteMask);
    copy->SetInt(KavexStringNew("_UseAlphaClip"), entry->useAlphaClip ? 1 : 0);
    // The keyword is set one way or the other, so the copy does not depend on what it took over
    // from the base.
    if (entry->useAlphaClip)
        copy->EnableKeyword(KavexStringNew("UI_ALPHA_CLIP"));
    else
        copy->DisableKeyword(KavexStringNew("UI_ALPHA_CLIP"));
    // Recorded last, when the copy is complete; from here on equal requests find it.
    entries->Add(entry);
    return copy;
}

// Finds the entry by its copy, not by its settings, and lowers the count.
void StencilMaterial::Remove(Material* customMat)
{
    if (!IsPresentObject(customMat))
        return;
    UIObjectList* entries = StencilEntries();
    for (int32_t i = 0; i < entries->m_Size; ++i)
    {
        StencilMaterialEntry* entry = StencilEntryAt(i);
        if (!SameEngineObject(entry->customMat, customMat))
            continue;
        // After two equal Add calls the count is 2: the first Remove leaves 1 and stops here, the
        // second goes on to destroy the copy.
        if (--entry->count > 0)
            return;
        Misc::DestroyImmediate(entry->customMat);
        KavexGCWriteBarrier(&entry->baseMat, nullptr);
        // Removing inside the loop shifts later entries, which does no harm because the method
        // returns at once.
        entries->RemoveAt(i);
        return;
    }
}

// Copies still held by callers are destroyed too; a later Remove for one of them finds no entry.
void StencilMaterial::ClearAll()
{
    UIObjectList* entries = StencilEntries();
    for (int32_t i = 0; i < entries->m_Size; ++i)
    {
        StencilMaterialEntry* entry = StencilEntryAt(i);
        Misc::DestroyImmediate(entry->customMat);
        KavexGCWriteBarrier(&entry->baseMat, nullptr);
    }
    // The list is emptied after the loop, so the indices stay valid while it runs.
    entries->Clear();
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::Material;

KX_CLASS(kUIImage, "QuarnEngine.UI", "StencilMaterial", StencilMaterial, KavexObject)
    using AddSeven = Material* (*)(Material*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
    using AddFive = Material* (*)(Material*, int32_t, int32_t, int32_t, int32_t);
    // Abstract and sealed together are how a static class is declared.
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSealed);
    // The field is backed by the native variable itself, so managed code and the functions above
    // see the same list.
    kx.StaticField("m_List", &gStencilMaterials, kKavexFieldPrivate);
    // Three methods share the name Add and differ in their number of parameters: two, five and
    // seven. The casts below choose the C++ overload for each.
    kx.StaticMethod<&StencilMaterial::AddObsolete>("Add");
    kx.StaticMethod<static_cast<AddFive>(&StencilMaterial::Add)>("Add");
    kx.StaticMethod<static_cast<AddSeven>(&StencilMaterial::Add)>("Add");
    kx.StaticMethod<&StencilMaterial::Remove>("Remove");
    kx.StaticMethod<&StencilMaterial::ClearAll>("ClearAll");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "MatEntry", StencilMaterialEntry, KavexObject)
    kx.Flags(kKavexClassSealed);
    // Nested under the name MatEntry, which differs from the C++ type's name.
    kx.NestedIn<StencilMaterial>();
    kx.Field("baseMat", &Self::baseMat);
    kx.Field("customMat", &Self::customMat);
    kx.Field("count", &Self::count);
    kx.Field("stencilId", &Self::stencilId);
    kx.Field("operation", &Self::operation);
    kx.Field("compareFunction", &Self::compareFunction);
    kx.Field("readMask", &Self::readMask);
    kx.Field("writeMask", &Self::writeMask);
    kx.Field("useAlphaClip", &Self::useAlphaClip);
    kx.Field("colorMask", &Self::colorMask);
    kx.Method<&Self::ctor>(".ctor");
KX_END()
