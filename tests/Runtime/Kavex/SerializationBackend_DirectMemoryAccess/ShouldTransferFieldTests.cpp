// Which fields of a managed class are serialized, in which order, how deep,
// and which classes may be serialized at all.
#include <algorithm>
#include <thread>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/CommandListBuilding.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/FieldSerializationTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace FieldSerializationTests
{
namespace
{
// Runs the serialization walk over managed test classes and compares what it picks, in which
// order, and where it stops. Single fields go through Selected, which asks the rule function
// directly; order and depth are judged from whole command lists, by reading back the field names
// of their commands. Those lists are built for a recording kind, whose table is installed before
// the list is built. The depth test also goes through the shared cache, for which it registers a
// builder of its own, while the last test questions the class check alone.
class ShouldTransferFieldTest : public FieldSerializationTest
{
protected:
    // The rules as the walk applies them: the walked class is the declaring class.
    static bool Selected(const char* className, const char* fieldName, int32_t depth = 0)
    {
        ScriptingClassPtr klass = Class(className);
        ScriptingFieldPtr field = Scripting::GetFieldFromName(klass, fieldName);
        EXPECT_NE(field, nullptr) << className << "." << fieldName;
        // The expectation above records the failure but carries on, and ASSERT macros cannot be
        // used in a function that returns a value. This return keeps a missing field from reaching
        // the rules.
        if (!field)
            return false;
        CommandBuildContext context = MakeCommandBuildContext(klass, kRecordingKind, nullptr);
        context.depth = depth;
        CommandListBuilder builder;
        SerializationFieldInfo info;
        // Starts with all bits set so that the check after the call proves the flags were cleared,
        // for rejected fields as well. Starting from zero, the check would pass even if the call
        // never touched them.
        info.metaFlags = 0xFFFFFFFF;
        const bool selected = InitSerializationFieldInfo(info, nullptr, field, klass, context, builder);
        EXPECT_EQ(info.metaFlags, 0u);
        return selected;
    }

    // Matches the bare field name, so equal names from different classes and depths add up. The
    // depth test relies on this to count how many levels kept a field.
    static size_t CountNamed(const SerializationCommandList& list, const char* name)
    {
        const std::vector<std::string> names = FieldNames(list);
        return static_cast<size_t>(std::count(names.begin(), names.end(), name));
    }
};

TEST_F(ShouldTransferFieldTest, TheRulesDecideInTheirOrder)
{
    struct Case
    {
        const char* className;
        const char* field;
        bool serialized;
    };
    const Case cases[] = {
        {"Rules", "s_Static", false},
        {"Rules", "m_Readonly", false},
        {"Rules", "m_NotSerialized", false},
        {"Rules", "m_PrivateReadonlyMarked", false},
        {"Rules", "m_Private", false},
        {"Rules", "m_PrivateMarked", true},
        {"Rules", "m_PrivateReference", true},
        {"Rules", "m_Public", true},
        {"Rules", "m_Event", false},
        {"Rules", "m_Dictionary", false},
        {"Rules", "m_Self", false},
        {"Rules", "Other.m_Dotted", false},
        // SerializePrivateVariables on a derived class does not reach its base's privates.
        {"PrivateBase", "m_BasePrivate", false},
        {"PrivateBase", "m_BasePublic", true},
        {"PrivateDerived", "m_OwnPrivate", true},
        // A field of its own class refers to an engine object.
        {"LinkedAsset", "m_Next", true},
    };
    // A row expecting false cannot pass through a misspelt name: Selected returns false for a
    // field it does not find, but its own expectation fails first.
    for (const Case& testCase : cases)
        EXPECT_EQ(Selected(testCase.className, testCase.field), testCase.serialized) << testCase.className << "." << testCase.field;

    // Messages name a field with its declaring class and, when it has one, its namespace.
    SerializationFieldInfo info;
    info.field = Scripting::GetFieldFromName(Class("Rules"), "m_Public");
    info.name = "m_Public";
    EXPECT_EQ(FormatSerializedFieldName(info), core::string("FieldTests::Rules.m_Public"));
    info.field = Scripting::GetFieldFromName(
        Scripting::GetClassFromName(KavexFindImage(KavexTests::kImage), "", "GlobalItem"), "m_Value");
    info.name = "m_Value";
    EXPECT_EQ(FormatSerializedFieldName(info), core::string("GlobalItem.m_Value"));
}

TEST_F(ShouldTransferFieldTest, FieldsComeBaseFirstBetweenTheCallbacks)
{
    InstallRecordingKind<BinaryReadTransfer>();
    EXPECT_EQ(FieldNames(BuildList(Class("PrivateDerived"), kRecordingKind)),
              (std::vector<std::string>{"m_BasePublic", "m_OwnPrivate"}));

    const SerializationCommandList list = BuildList(Class("WalkLeaf"), kRecordingKind);
    // An ASSERT, because it also fixes the length at four; list[0] and list[3] are read below
    // without another check.
    ASSERT_EQ(FieldNames(list), (std::vector<std::string>{"<callback>", "m_BaseValue", "m_LeafValue", "<callback>"}));
    EXPECT_TRUE(list[0].payload.isBeforeSerialize);
    EXPECT_TRUE(list[3].payload.isAfterDeserialize);
    EXPECT_STREQ(Scripting::GetMethodName(list[3].payload.callbackMethod), "OnAfterDeserialize");
    EXPECT_EQ(Scripting::GetMethodClass(list[3].payload.callbackMethod), Class("WalkLeaf"));

    // The full remap list has no after-deserialize command; the references-only list has.
    InstallRecordingKind<PPtrRemapTransfer>(kTransferKindRemapAllFields);
    EXPECT_EQ(FieldNames(BuildList(Class("WalkLeaf"), kTransferKindRemapAllFields)),
              (std::vector<std::string>{"<callback>", "m_BaseValue", "m_LeafValue"}));
    // The references-only kind shares its table index with the full remap kind, so the table
    // installed above serves both. The two value fields drop out of this list and the callbacks
    // alone remain.
    EXPECT_EQ(FieldNames(BuildList(Class("WalkLeaf"), kTransferKindRemapReferencesOnly)),
              (std::vector<std::string>{"<callback>", "<callback>"}));
}

TEST_F(ShouldTransferFieldTest, NestingStopsAtDepthEightWithOneWarning)
{
    // The script is for DepthB, the class declaring the field where the walk stops, and not for
    // DepthHost, where it starts. The warning is expected to carry this script's instance ID.
    KavexScript* script = NewRegisteredObject<KavexScript>();
    script->Init(core::string(), core::string("DepthB"), core::string(kFieldTestsNamespace), core::string(KavexTests::kImage));
    script->AwakeFromLoad(0);
    RegisterScript(m_Manager->GetScriptList(), script);
    InstallRecordingKind<BinaryReadTransfer>();
    // Kept in a variable because the same builder has to be handed to the unregister call, which
    // stops it from serving later cache requests.
    const SerializationCommandsBuilder recordingBuilder = [](ScriptingClassPtr klass, ClassSerializationCommands& commands,
                                                             bool& depthWarningLogged) {
        BuildSerializationCommandListForKind(kRecordingKind, klass, commands, depthWarningLogged);
    };
    RegisterSerializationCommandsBuilder(recordingBuilder);

    ScopedLogCapture capture;
    // Asking the cache runs the registered builder, so both the builder and the log capture have
    // to be in place before this line.
    const ClassSerializationCommands* record = SerializationCache::GetCommandsForClass(Class("DepthHost"));
    UnregisterSerializationCommandsBuilder(recordingBuilder);
    ASSERT_NE(record, nullptr);
    // Four kinds of field are cut off at depth 8, yet one warning is expected. The
    // depthWarningLogged flag passed through the builder carries that state across the walk.
    ASSERT_EQ(capture.CountContaining("Serialization depth limit"), 1u);
    const CapturedLogEntry warning = capture.Entry(0);
    EXPECT_EQ(warning.message,
              "Serialization depth limit 7 exceeded at 'FieldTests::DepthB.m_Next'. There may be an object composition "
              "cycle in one or more of your serialized classes.\n\nSerialization hierarchy:\n"
              "8: FieldTests::DepthB.m_Next\n7: FieldTests::DepthA.m_Next\n6: FieldTests::DepthB.m_Next\n"
              "5: FieldTests::DepthA.m_Next\n4: FieldTests::DepthB.m_Next\n3: FieldTests::DepthA.m_Next\n"
              "2: FieldTests::DepthB.m_Next\n1: FieldTests::DepthA.m_Next\n0: FieldTests::DepthHost.m_Root\n");
    EXPECT_EQ(warning.file, "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ShouldTransferField");
    EXPECT_EQ(warning.line, 128);
    EXPECT_EQ(warning.logType, LogType::Warning);
    EXPECT_EQ(warning.instanceID, script->GetInstanceID());

    // Depths 1 to 8 keep ints, strings and structs; class, array, list and
    // engine-reference fields stop after depth 7.
    const SerializationCommandList& list = *record->FindList(kRecordingKind);
    // m_Root of DepthHost is depth 0, so the fields of the object it holds are at depth 1.
    // DepthA's fields then fall on odd depths and DepthB's on even ones, up to 8. An int is kept
    // at each of these eight depths, while m_Next is refused at depth 8 and so counts seven.
    EXPECT_EQ(CountNamed(list, "m_Int"), 8u);
    EXPECT_EQ(CountNamed(list, "m_Text"), 8u);
    EXPECT_EQ(CountNamed(list, "m_Struct"), 8u);
    EXPECT_EQ(CountNamed(list, "m_Value"), 8u);
    EXPECT_EQ(CountNamed(list, "m_Next"), 7u);
    EXPECT_EQ(CountNamed(list, "m_Array"), 7u);
    EXPECT_EQ(CountNamed(list, "m_List"), 7u);
    EXPECT_EQ(CountNamed(list, "m_Engine"), 7u);

    // Off the main thread the warning names no object.
    capture.Clear();
    // BuildList walks the class again instead of taking the record the cache now holds, so the
    // warning comes a second time. DepthB's script is still registered, which leaves the thread as
    // the reason for the missing ID. The join has to come before the capture is read.
    std::thread loader([] { BuildList(Class("DepthHost"), kRecordingKind); });
    loader.join();
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).instanceID, 0);
}

TEST_F(ShouldTransferFieldTest, SerializableClassesByValueAndAsReference)
{
    struct Case
    {
        ScriptingClassPtr klass;
        bool byValue;
        bool asReference;
    };
    // A field held by value needs an instance of its declared class, which an abstract class or an
    // interface cannot give. A reference may point to an instance of a derived class, so those
    // rows differ between the two columns.
    const Case cases[] = {
        {Class("RulesItem"), true, true},
        {Class("SerializableAbstract"), false, true},
        {Class("SerializableInterface"), false, true},
        {Class("PlainInterface"), false, true},
        {Class("Unflagged"), false, false},
        // The base class library, and an assembly the scripting manager does not list.
        {Scripting::GetClassFromName(Scripting::GetCorlibImage(), "System.Collections", "ArrayList"), false, false},
        {Scripting::GetClassFromName(KavexFindImage(kUnlistedImage), kFieldTestsNamespace, "Elsewhere"), false, false},
        {nullptr, false, false},
    };
    for (const Case& testCase : cases)
    {
        // The last row has no class, so its name is not asked for.
        const char* name = testCase.klass ? Scripting::GetClassName(testCase.klass) : "null";
        EXPECT_EQ(IsSerializableClass(testCase.klass, false), testCase.byValue) << name;
        EXPECT_EQ(IsSerializableClass(testCase.klass, true), testCase.asReference) << name;
    }
}
} // namespace
} // namespace FieldSerializationTests
