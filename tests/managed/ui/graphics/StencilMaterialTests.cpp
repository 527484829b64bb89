// The stencil material cache: which requests pass the base through, shared
// copies with their counts, the stencil state written on a copy, the missing
// property warning, and the releases.
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include <cstring>
#include <map>
#include <string>
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/graphics/StencilMaterial.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/ui/UITestSupport.h"

namespace UITests
{
namespace
{
namespace UI = QuarnEngine::UI;
using QuarnEngine::Material;

// Exercises the static cache that hands out stencil variants of a base material. Tests build
// native materials with a chosen set of properties, pass their managed wrappers to Add, and then
// read the copy's properties, the number of entries and the recorded keyword calls. This array
// serves twice: NewBase sets these properties on a base, and the warning test leaves out one at a
// time. The cache outlives a test, so the fixture clears it in TearDown.
constexpr const char* kStencilTestProperties[] = {"_StencilRef",      "_StencilOperation", "_StencilCompare",
                                                  "_StencilReadMask", "_StencilWriteMask", "_ColorWriteMask"};

// The materials have no shader, so no keyword space: the keyword calls are
// recorded per material, the last one winning.
std::map<const void*, std::string>& KeywordCalls()
{
    static std::map<const void*, std::string> calls;
    return calls;
}
void RecordKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword, bool enabled)
{
    KeywordCalls()[Scripting::GetCachedPtrFromScriptingWrapper(self)] =
        std::string(enabled ? "enable " : "disable ") + Scripting::ScriptingStringToCoreString(keyword).c_str();
}
// Enabling and disabling are separate engine calls without a flag, so each needs a function of its
// own that supplies one.
void RecordEnable(ScriptingObjectPtr self, ScriptingStringPtr keyword) { RecordKeyword(self, keyword, true); }
void RecordDisable(ScriptingObjectPtr self, ScriptingStringPtr keyword) { RecordKeyword(self, keyword, false); }
void RegisterStencilTestBodies(void*)
{
    Scripting::AddInternalCall("QuarnEngine.Material::EnableKeyword", reinterpret_cast<const void*>(&RecordEnable));
    Scripting::AddInternalCall("QuarnEngine.Material::DisableKeyword", reinterpret_cast<const void*>(&RecordDisable));
}
// Constructing this object is what enlists RegisterStencilTestBodies; no test calls it by name.
StaticInitCleanupEntry gStencilTestBodiesStaticInit(&RegisterStencilTestBodies, nullptr, 11);

class StencilMaterialTest : public UITest
{
protected:
    void TearDown() override
    {
        // Entries left over from one test would otherwise be counted by Entries in the next.
        UI::StencilMaterial::ClearAll();
        UITest::TearDown();
    }

    // A material with the stencil properties, all but the one skipped.
    static ::Material* NewBase(const char* name, const char* skipped = nullptr)
    {
        ::Material* material = CreateMaterialObject(0);
        material->SetName(name);
        for (const char* property : kStencilTestProperties)
        {
            // Without a skipped name every property is set; strcmp is not reached with a null
            // pointer.
            if (!skipped || strcmp(property, skipped) != 0)
                material->SetFloat(PropertyIDFromName(property), 0.0f);
        }
        return material;
    }
    static Material* Managed(::Material* material)
    {
        return reinterpret_cast<Material*>(Scripting::ScriptingWrapperFor(material));
    }
    static ::Material* Native(Material* material)
    {
        return static_cast<::Material*>(material->m_CachedPtr);
    }
    static int32_t Entries()
    {
        // The list is read through the runtime's field lookup, so the name "m_List" has to match
        // the registered field. The slot can hold null, which counts as no entries.
        auto** slot = static_cast<UI::ObjectList**>(
            KavexFieldGetStaticAddress(KavexClassGetFieldFromName(gKavexClassSlot<UI::StencilMaterial>, "m_List")));
        return *slot ? (*slot)->m_Size : 0;
    }
    static float Property(Material* material, const char* name)
    {
        return Native(material)->GetFloat(PropertyIDFromName(name));
    }
};

TEST_F(StencilMaterialTest, RequestsThatChangeNothingReturnTheBaseAndOthersShareCountedCopies)
{
    Material* base = Managed(NewBase("Base"));
    Material* other = Managed(NewBase("Other"));
    // An id of zero or less together with colour mask 15 leaves the base as it is. The next call
    // shows that the Replace operation does not change this when the id is -3.
    EXPECT_EQ(UI::StencilMaterial::Add(base, 0, UI::kStencilOpKeep, UI::kStencilCompareAlways, 15), base);
    EXPECT_EQ(UI::StencilMaterial::Add(base, -3, UI::kStencilOpReplace, UI::kStencilCompareAlways, 15), base);
    EXPECT_EQ(UI::StencilMaterial::Add(nullptr, 1, UI::kStencilOpReplace, UI::kStencilCompareAlways, 15), nullptr);
    // The obsolete form gives null even for a usable base, and adds no entry.
    EXPECT_EQ(UI::StencilMaterial::AddObsolete(base, 1), nullptr);
    EXPECT_EQ(Entries(), 0);

    // The id is still 0, but colour mask 0 differs from 15, and that alone is enough for a copy.
    Material* invisible = UI::StencilMaterial::Add(base, 0, UI::kStencilOpKeep, UI::kStencilCompareAlways, 0);
    EXPECT_NE(invisible, base);
    EXPECT_EQ(Entries(), 1);
    Material* first = UI::StencilMaterial::Add(base, 1, UI::kStencilOpKeep, UI::kStencilCompareEqual, 15, 1, 0);
    Material* again = UI::StencilMaterial::Add(base, 1, UI::kStencilOpKeep, UI::kStencilCompareEqual, 15, 1, 0);
    // The base is part of what identifies an entry, so equal settings on another base get their
    // own copy.
    Material* ofOther = UI::StencilMaterial::Add(other, 1, UI::kStencilOpKeep, UI::kStencilCompareEqual, 15, 1, 0);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, ofOther);
    // The entries are invisible, the copy shared by first and again, and ofOther. The repeated
    // request raised a count and added no entry.
    EXPECT_EQ(Entries(), 3);
    EXPECT_EQ(Native(first)->GetHideFlags(), 61u);
    // The name spells out the settings of the copy and ends with the base's name. AlphaClip is
    // False here because the operation is Keep and the write mask is 0.
    EXPECT_EQ(Native(first)->GetName(), std::string("Stencil Id:1, Op:Keep, Comp:Equal, WriteMask:0, ReadMask:1, ColorMask:15, AlphaClip:False (Base)"));

    // Two adds, two removes: the second destroys the copy and drops the entry.
    UI::StencilMaterial::Remove(first);
    EXPECT_EQ(Entries(), 3);
    UI::StencilMaterial::Remove(first);
    // What remains is invisible and ofOther.
    EXPECT_EQ(Entries(), 2);
    // A base material finds no entry.
    UI::StencilMaterial::Remove(base);
    UI::StencilMaterial::Remove(nullptr);
    EXPECT_EQ(Entries(), 2);
}

TEST_F(StencilMaterialTest, CopiesCarryTheStencilStateAndAlphaClipOnlyForWritingOperations)
{
    Material* base = Managed(NewBase("Base"));
    const struct
    {
        // Alpha clipping needs both an operation other than Keep and a write mask above 0. Replace
        // with write mask 255 turns it on, Replace with write mask 0 does not, and Keep with write
        // mask 0 does not either.
        int32_t id, op, compare, colorMask, readMask, writeMask;
        bool alphaClip;
    } cases[] = {
        {3, UI::kStencilOpKeep, UI::kStencilCompareEqual, 15, 3, 0, false},
        {1, UI::kStencilOpReplace, UI::kStencilCompareAlways, 0, 255, 255, true},
        {1, UI::kStencilOpReplace, UI::kStencilCompareAlways, 15, 255, 0, false},
        {1, UI::kStencilOpZero, UI::kStencilCompareAlways, 0, 255, 255, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.op << " write " << c.writeMask);
        Material* copy = UI::StencilMaterial::Add(base, c.id, c.op, c.compare, c.colorMask, c.readMask, c.writeMask);
        // Stops the case if the base came back, since the checks below would then read the base's
        // own properties.
        ASSERT_NE(copy, base);
        EXPECT_EQ(Property(copy, "_StencilRef"), float(c.id));
        EXPECT_EQ(Property(copy, "_StencilOperation"), float(c.op));
        EXPECT_EQ(Property(copy, "_StencilCompare"), float(c.compare));
        EXPECT_EQ(Property(copy, "_StencilReadMask"), float(c.readMask));
        EXPECT_EQ(Property(copy, "_StencilWriteMask"), float(c.writeMask));
        EXPECT_EQ(Property(copy, "_ColorWriteMask"), float(c.colorMask));
        // NewBase does not set this property, and a base without it is still accepted. The value
        // is written on the copy.
        EXPECT_EQ(Property(copy, "_UseAlphaClip"), c.alphaClip ? 1.0f : 0.0f);
        // The keyword has to agree with the float above. A call is recorded in both cases, so a
        // copy without alpha clipping gets an explicit disable.
        EXPECT_EQ(KeywordCalls()[Native(copy)], c.alphaClip ? "enable UI_ALPHA_CLIP" : "disable UI_ALPHA_CLIP");
    }
}

TEST_F(StencilMaterialTest, ABaseLackingAStencilPropertyIsReturnedWithAWarningNamingIt)
{
    for (const char* missing : kStencilTestProperties)
    {
        SCOPED_TRACE(missing);
        ::Material* native = NewBase("Plain", missing);
        // Opened anew in each round, after the base is built, so the count below is that of the
        // single Add.
        ScopedLogCapture capture;
        // Both sides ask for the wrapper of the same native material; the comparison holds because
        // the same wrapper comes back.
        EXPECT_EQ(UI::StencilMaterial::Add(Managed(native), 1, UI::kStencilOpReplace, UI::kStencilCompareAlways, 15), Managed(native));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_NE(capture.Entry(0).message.find(missing), std::string::npos);
        EXPECT_NE(capture.Entry(0).message.find("Plain"), std::string::npos);
        // The warning carries the base's instance ID, which ties the log entry to the material
        // that lacks the property.
        EXPECT_EQ(capture.Entry(0).instanceID, native->GetInstanceID());
        EXPECT_EQ(Entries(), 0);
    }
}

TEST_F(StencilMaterialTest, ClearAllDestroysEveryCopyAndLaterRemovesFindNothing)
{
    Material* base = Managed(NewBase("Base"));
    Material* a = UI::StencilMaterial::Add(base, 1, UI::kStencilOpReplace, UI::kStencilCompareAlways, 15);
    // Same settings as the request before, so this raises the count of a's entry to two. Three
    // requests therefore leave two entries.
    UI::StencilMaterial::Add(base, 1, UI::kStencilOpReplace, UI::kStencilCompareAlways, 15);
    UI::StencilMaterial::Add(base, 2, UI::kStencilOpReplace, UI::kStencilCompareAlways, 15);
    EXPECT_EQ(Entries(), 2);
    // Clears regardless of counts: a's entry still stood at two.
    UI::StencilMaterial::ClearAll();
    EXPECT_EQ(Entries(), 0);
    // The reference is not null, but the list no longer has an entry for it, so this late release
    // changes nothing.
    UI::StencilMaterial::Remove(a);
    EXPECT_EQ(Entries(), 0);
}
} // namespace
} // namespace UITests
