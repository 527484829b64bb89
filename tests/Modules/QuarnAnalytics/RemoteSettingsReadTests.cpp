// The remote-settings value tree and the kind-13 reader of script fields.
#include "Modules/QuarnAnalytics/Public/CoreStats/AnalyticsSessionService.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/QuarnAnalytics.h"
#include "Modules/QuarnAnalytics/RemoteSettingsRead.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Modules/ModuleList.h"
#include "tests/Modules/QuarnAnalytics/RemoteSettingsTestClasses.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ScriptObjectTestFixture.h"

namespace RemoteSettingsTests
{
// Checks the tag given to each JSON kind, from 0 for null to 9 for an object, along with the
// lookups by name and the treatment of a repeated name.
TEST(RemoteSettingsValueTest, ValuesAreTaggedByTheirJSONKind)
{
    RemoteSettingsMembers members;
    ASSERT_TRUE(ParseRemoteSettingsMembers(
        "{\"i\":-5,\"l\":3000000000,\"u\":18446744073709551615,\"d\":2.5,\"b\":true,\"s\":\"t\",\"a\":[1,2],"
        "\"m\":[1,\"x\"],\"o\":{\"x\":1},\"n\":null,\"o\":{\"y\":2}}",
        members));
    struct TagCase
    {
        const char* name;
        uint32_t tag;
    };
    for (const TagCase& c : {TagCase{"i", 1}, TagCase{"l", 2}, TagCase{"u", 3}, TagCase{"d", 4}, TagCase{"b", 5}, TagCase{"s", 6},
                             TagCase{"a", 7}, TagCase{"m", 8}, TagCase{"o", 9}, TagCase{"n", 0}})
    {
        const RemoteSettingsValue* value = FindRemoteSettingsMember(members, c.name);
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(value->tag, c.tag) << c.name;
    }
    // The value is read from the scalar field that matches its tag: i64 for tag 2, and i32 for tag
    // 1 on the next line.
    EXPECT_EQ(FindRemoteSettingsMember(members, "l")->scalar.i64, 3000000000);
    EXPECT_EQ(FindRemoteSettingsMember(members, "i")->scalar.i32, -5);
    const RemoteSettingsMembers* object = FindRemoteSettingsObject(members, "o");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(FindRemoteSettingsMember(*object, "x"), nullptr) << "a repeated name refills its entry";
    EXPECT_NE(FindRemoteSettingsMember(*object, "y"), nullptr);
    // The object lookup returns null for a member that exists but is an array, so callers need a
    // single check for both missing and wrong kind.
    EXPECT_EQ(FindRemoteSettingsObject(members, "a"), nullptr);
    EXPECT_EQ(FindRemoteSettingsMember(members, "absent"), nullptr);
    EXPECT_EQ(members.begin()->first, core::string("a")) << "names in byte order";
    // Only an object at the root can supply members, so an array there is reported as a failure.
    EXPECT_FALSE(ParseRemoteSettingsMembers("[1]", members));
}

// Reads settings into script objects of the RSFields class without starting the analytics module:
// the fixture builds the table for the remote-settings kind itself.
class RemoteSettingsReadTest : public ScriptObjectTest
{
protected:
    RemoteSettingsReadTest() : ScriptObjectTest(kRemoteSettingsImage, kRemoteSettingsNamespace, "") {}
    void SetUp() override
    {
        // The base set-up comes first because the rows of the table refer to script classes, which
        // need the scripting side to be up.
        ScriptObjectTest::SetUp();
        CreateRemoteSettingsReadTraits();
    }
    // Parses the text and reads it over the object as it stands, so repeated calls on one object
    // show what a later document leaves alone. A failed parse ends only this helper, not the
    // calling test.
    void Read(RSFields* object, const std::string& json)
    {
        RemoteSettingsMembers members;
        ASSERT_TRUE(ParseRemoteSettingsMembers(json.c_str(), members)) << json;
        ReadManagedObjectFromRemoteSettings(members, Managed(object), Class("RSFields"), 0);
    }
};

TEST_F(RemoteSettingsReadTest, ModulesRegisterTheirKindsAndAllTablesHoldTheSameRows)
{
    // JSON starts before analytics and stops after it. Both start-ups register their transfer
    // kinds, which the record built below must then contain.
    JSONSerializeModuleStartup();
    QuarnAnalyticsModuleStartup();
    // The session service, then the core service that follows it.
    EXPECT_NE(GetAnalyticsSessionService(), nullptr);
    EXPECT_NE(QuarnEngine::Analytics::GetQuarnAnalytics(), nullptr);
    // Takes out the table the fixture built and destroys it, so the one found later must come from
    // the handlers that run when scripting is reported ready.
    DestroyTransferFunctionScriptingTraits(TransferFunctionScriptingTraitsCache::Set(kTransferKindRemoteSettingsRead, nullptr));
    GlobalCallbacks::Get().scriptingManagerReady.Invoke();
    // The test owns this record and destroys it itself. The kinds it holds are those registered
    // when it is built, which is why a second one is built after the shutdowns.
    ClassSerializationCommands* record = SerializationCache::BuildClassCommands(Class("RSFields"));
    EXPECT_NE(record->FindList(kTransferKindJSONRead), nullptr);
    EXPECT_NE(record->FindList(kTransferKindJSONWrite), nullptr);
    EXPECT_NE(record->FindList(kTransferKindRemoteSettingsRead), nullptr);
    ClassSerializationCommands::Destroy(record);

    // The binary-read table is the yardstick: row n must name the same class with the same flags
    // in every other kind's table.
    const TransferFunctionScriptingTraits* reference = TransferFunctionScriptingTraitsCache::Get(kTransferKindBinaryRead);
    for (TransferKindId kind : {kTransferKindBinaryWrite, kTransferKindSafeBinaryRead, kTransferKindTypeTreeBuild, kTransferKindRemapAllFields,
                                kTransferKindJSONWrite, kTransferKindJSONRead, kTransferKindRemoteSettingsRead})
    {
        const TransferFunctionScriptingTraits* traits = TransferFunctionScriptingTraitsCache::Get(kind);
        ASSERT_NE(traits, nullptr) << kind.value;
        // The sizes must match before the loop, which uses one row number to index both tables.
        ASSERT_EQ(traits->rows.size(), reference->rows.size());
        for (uint64_t row = 0; row < reference->rows.size(); ++row)
        {
            EXPECT_EQ(traits->rows[row].klass, reference->rows[row].klass) << kind.value << " row " << row;
            EXPECT_EQ(traits->rows[row].metaFlags, reference->rows[row].metaFlags) << kind.value << " row " << row;
            EXPECT_EQ(traits->rows[row].mayHoldReferences, reference->rows[row].mayHoldReferences) << kind.value;
        }
    }

    QuarnAnalyticsModuleShutdown();
    EXPECT_EQ(QuarnEngine::Analytics::GetQuarnAnalytics(), nullptr);
    EXPECT_EQ(GetAnalyticsSessionService(), nullptr);
    JSONSerializeModuleShutdown();
    record = SerializationCache::BuildClassCommands(Class("RSFields"));
    // Once the modules are down, newly built commands no longer include this kind, although its
    // table is still cached.
    EXPECT_EQ(record->FindList(kTransferKindRemoteSettingsRead), nullptr);
    ClassSerializationCommands::Destroy(record);
    EXPECT_NE(TransferFunctionScriptingTraitsCache::Get(kTransferKindRemoteSettingsRead), nullptr) << "the table stays";
}

TEST_F(RemoteSettingsReadTest, ScalarsAndStringsConvertByFixedRules)
{
    struct ScalarCase
    {
        const char* json;
        float single;
        double number;
        int32_t integer;
        uint8_t byte;
        uint8_t boolean;
    };
    // Fractions are cut off, so 3.9 gives 3, but the negative -3.9 gives 0 rather than -3. The
    // byte and the bool keep the low eight bits: 300 becomes 300 - 256 = 44, 256 becomes 0, and 2
    // stays 2 instead of turning into 1. Text is not parsed, so "12" gives 0 for an int, while
    // true counts as 1.
    const ScalarCase cases[] = {
        {"{\"m_Single\":-5,\"m_Double\":-5000000000,\"m_Int\":3.9,\"m_Byte\":300,\"m_Bool\":256}", -5.0f, -5e9, 3, 44, 0},
        {"{\"m_Int\":-3.9,\"m_Bool\":2}", 0, 0, 0, 0, 2},
        {"{\"m_Int\":true}", 0, 0, 1, 0, 0},
        {"{\"m_Int\":\"12\",\"m_Double\":true}", 0, 1.0, 0, 0, 0},
        {"{\"m_Int\":{\"a\":1}}", 0, 0, 0, 0, 0},
    };
    for (const ScalarCase& c : cases)
    {
        // A new object for each case, so members the text does not name are expected to be zero
        // rather than a leftover of the previous case.
        RSFields* object = New<RSFields>("RSFields");
        Read(object, c.json);
        EXPECT_EQ(object->m_Single, c.single) << c.json;
        EXPECT_EQ(object->m_Double, c.number) << c.json;
        EXPECT_EQ(object->m_Int, c.integer) << c.json;
        EXPECT_EQ(object->m_Byte, c.byte) << c.json;
        EXPECT_EQ(object->m_Bool.m_Byte, c.boolean) << c.json;
    }
    RSFields* object = New<RSFields>("RSFields");
    object->m_Other = Text("kept");
    // A number is not turned into text: the string member comes out empty instead of "5".
    Read(object, "{\"m_String\":5}");
    EXPECT_EQ(ToStd(object->m_String), "");
    EXPECT_EQ(ToStd(object->m_Other), "kept") << "an absent member keeps its text after a found one";
}

TEST_F(RemoteSettingsReadTest, ArraysAndBuffersTakeWhatTheValueHolds)
{
    struct ArrayCase
    {
        const char* json;
        std::vector<int32_t> ints;
    };
    for (const ArrayCase& c : {ArrayCase{"{\"m_Ints\":{\"a\":1}}", {}}, ArrayCase{"{\"m_Ints\":[3,\"x\",4.5]}", {3, 0, 4}},
                               ArrayCase{"{\"m_Ints\":[3,4,5]}", {3, 4, 5}}})
    {
        RSFields* object = New<RSFields>("RSFields");
        // Starts with two elements so that the result shows the array taking the length of the
        // value: none for an object, three for the lists. Inside a list, "x" becomes 0 and 4.5
        // becomes 4, so no position is lost.
        object->m_Ints = NewCorlibArray<int32_t>("Int32", 2);
        Read(object, c.json);
        ASSERT_NE(object->m_Ints, nullptr);
        EXPECT_EQ(std::vector<int32_t>(&(*object->m_Ints)[0], &(*object->m_Ints)[0] + object->m_Ints->Length()), c.ints) << c.json;
    }
    RSFields* object = New<RSFields>("RSFields");
    // The buffer has four places, the first in FixedElementField and the other three in m_Rest.
    object->m_Buffers.m_Buffer = RSFixedInts{9, {9, 9, 9}};
    // Six values for four places: 1 to 4 are stored and 5 and 6 are dropped, so the last place
    // holds 4.
    Read(object, "{\"m_Buffers\":{\"m_Buffer\":[1,2,3,4,5,6]}}");
    EXPECT_EQ(object->m_Buffers.m_Buffer.m_Rest[2], 4);
    // A shorter list overwrites only the places it covers, which leaves 7, 2, 3, 4.
    Read(object, "{\"m_Buffers\":{\"m_Buffer\":[7]}}");
    EXPECT_EQ(object->m_Buffers.m_Buffer.FixedElementField, 7);
    EXPECT_EQ(object->m_Buffers.m_Buffer.m_Rest[0], 2) << "the rest unchanged";
}

TEST_F(RemoteSettingsReadTest, CompositesTakeTheirMembersOnly)
{
    RSFields* object = New<RSFields>("RSFields");
    // The packed colour 255 has only its lowest byte set, and that byte is red. The mask bits 32
    // fill the lower half with 0x0020 while the upper half comes out as ones, whereas the later
    // value 1 gives plain 1. "e01" must reach m01 and not its mirror m10.
    Read(object, "{\"m_Color32\":{\"rgba\":255},\"m_Mask\":{\"m_Bits\":32},\"m_Matrix\":{\"e01\":5}}");
    EXPECT_EQ(object->m_Color32.r, 255);
    EXPECT_EQ(object->m_Color32.g + object->m_Color32.b + object->m_Color32.a, 0);
    EXPECT_EQ(object->m_Mask.m_Mask, 0xFFFF0020u);
    EXPECT_EQ(object->m_Matrix.m01, 5.0f);
    EXPECT_EQ(object->m_Matrix.m10, 0.0f);
    Read(object, "{\"m_Color32\":{\"r\":1},\"m_Mask\":{\"m_Bits\":1}}");
    EXPECT_EQ(object->m_Color32.r, 255) << "without \"rgba\" the colour is kept";
    EXPECT_EQ(object->m_Mask.m_Mask, 1u);
    Read(object, "{\"m_Position\":7,\"x\":1}");
    EXPECT_EQ(object->m_Position.x, 0.0f) << "a value that is not an object has no members, not its siblings";

    // 4294967295 has all 32 bits set, so every channel of key 0 is 1.0. The single colour key ends
    // up as two: key 1 repeats the colour of key 0 at time 65535, the highest 16-bit value.
    Read(object, "{\"m_Gradient\":{\"key0\":{\"rgba\":4294967295},\"key2\":{},\"m_NumColorKeys\":1}}");
    const Gradient* gradient = NativeOf<Gradient>(object->m_Gradient);
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->GetKey(0).a, 1.0f);
    EXPECT_EQ(gradient->GetNumColorKeys(), 2);
    EXPECT_EQ(gradient->GetKey(1).g, 1.0f);
    EXPECT_EQ(gradient->GetColorTime(1), 65535);
    EXPECT_EQ(gradient->GetKey(2).r, Gradient().GetKey(2).r) << "a key without \"rgba\" keeps its colour";

    object->m_Curve = NewCore<QuarnEngine::AnimationCurve>("AnimationCurve");
    QuarnEngine::AnimationCurve* curve = object->m_Curve;
    // Gives the curve three keys before the read, so that a key count of 0 afterwards shows they
    // were removed and not just never there.
    for (float t : {0.0f, 1.0f, 2.0f})
        NativeOf<AnimationCurve>(curve)->AddKey(Keyframe(t, t));
    Read(object, "{\"m_Curve\":{\"m_PreInfinity\":0}}");
    // The script object stays the same and only its native curve is refilled. The members missing
    // from the text do not keep what they had: the keys are gone, and the post-infinity mode and
    // rotation order come out as 2 and 4.
    EXPECT_EQ(object->m_Curve, curve);
    const AnimationCurve* native = NativeOf<AnimationCurve>(curve);
    EXPECT_EQ(native->GetKeyCount(), 0);
    EXPECT_EQ(native->GetPreInfinity(), 0);
    EXPECT_EQ(native->GetPostInfinity(), 2);
    EXPECT_EQ(native->GetRotationOrder(), 4);
}

TEST_F(RemoteSettingsReadTest, NestedObjectsAreMadeOrRefilledAndReferencesKept)
{
    // Spans the whole test, since none of the reads, including the one of the reference, may log
    // anything.
    ScopedLogCapture log;
    RSFields* object = New<RSFields>("RSFields");
    Read(object, "{}");
    ASSERT_NE(object->m_Inner, nullptr) << "an absent serializable field gets a new instance";
    Read(object, "{\"m_Inner\":{\"v\":2}}");
    EXPECT_EQ(object->m_Inner->v, 2);

    // Three empty places against two values in the text: the array is replaced by one of length 2,
    // and the empty object still yields an instance for the second place.
    object->m_Inners = NewArray<RSInner*>(Class("RSInner"), 3);
    KavexArrayOf<RSInner*>* three = object->m_Inners;
    object->m_Reference = New<RSNode>("RSNode");
    RSNode* reference = object->m_Reference;
    Read(object, "{\"m_Inners\":[{\"v\":1},{}],\"m_Reference\":{\"id\":0}}");
    ASSERT_NE(object->m_Inners, three);
    // Asserted before element 1 is used, because a shorter array would make that access go out of
    // range.
    ASSERT_EQ(object->m_Inners->Length(), 2u);
    ASSERT_NE((*object->m_Inners)[1], nullptr);
    EXPECT_EQ((*object->m_Inners)[0]->v, 1);
    EXPECT_EQ(object->m_Reference, reference) << "no objects come with the settings";
    EXPECT_EQ(log.Count(), 0u);
}
} // namespace RemoteSettingsTests
