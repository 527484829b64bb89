// The "references" member of objects held by reference.
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedReferencesBlock.h"
#include "Runtime/Scripting/ManagedReference/ManagedReferencesRegistry.h"
#include "tests/Modules/JSONSerialize/ScriptJSONTestFixture.h"

namespace ScriptJSONTests
{
namespace
{
// A null reference has an entry of its own, with three empty names and no data. These two texts
// are compared byte for byte, so spacing and member order matter.
const char kNullReferenceEntry[] = "{\"type\":{\"class\":\"\",\"ns\":\"\",\"asm\":\"\"},\"data\":{}}";
const char kReferenceEndMarker[] =
    "\"EndOfObjectListMarker\":{\"type\":{\"class\":\"Terminus\",\"ns\":\"QuarnEngine.DMAT\",\"asm\":\"FAKE_ASM\"},\"data\":{}}";
} // namespace

TEST_F(ScriptJSONTest, SharedObjectsAreWrittenOnceAndReadBackShared)
{
    JRefHost* host = New<JRefHost>("JRefHost");
    host->m_A = New<JNode>("JNode");
    host->m_A->m_Value = 3;
    // Both fields hold the same object and so share id 0.
    host->m_B = host->m_A;
    const std::string text = ToJSON(host);
    const std::string assembly = Scripting::GetClassAssemblyName(Class("JNode"));
    // Ids follow the order in which objects are first met: the node gets 0, and null gets 1 at
    // m_Null. Null is then shared like an object, by m_Any, m_Other and the node's own m_Next. The
    // end marker follows the last entry.
    const std::string expected = "{\"m_A\":{\"id\":0},\"m_B\":{\"id\":0},\"m_Null\":{\"id\":1},\"m_Any\":{\"id\":1},\"m_Other\":{\"id\":1},"
                                 "\"m_Many\":[],\"references\":{\"00000000\":{\"type\":{\"class\":\"JNode\",\"ns\":\"JSONTests\",\"asm\":\"" +
                                 assembly + "\"},\"data\":{\"m_Value\":3,\"m_Extra\":5,\"m_Next\":{\"id\":1}}},\"00000001\":" +
                                 kNullReferenceEntry + "," + kReferenceEndMarker + "}}";
    EXPECT_EQ(text, expected);

    JRefHost* read = New<JRefHost>("JRefHost");
    // The field starts out filled, so the null expected below must come from the read.
    read->m_Null = New<JNode>("JNode");
    FromJSON(read, text);
    ASSERT_NE(read->m_A, nullptr);
    EXPECT_EQ(read->m_A, read->m_B) << "one shared new object";
    EXPECT_NE(read->m_A, host->m_A);
    EXPECT_EQ(read->m_A->m_Value, 3);
    EXPECT_EQ(read->m_Null, nullptr) << "the null entry reads back null";

    // An object that holds nothing by reference gets no "references" member at all.
    EXPECT_EQ(ToJSON(New<JOneInt>("JOneInt")).find("references"), std::string::npos);
}

TEST_F(ScriptJSONTest, EntriesAreNamedByHexIdsAndCreatedWithoutConstructor)
{
    JRefHost* host = New<JRefHost>("JRefHost");
    // With 256 separate nodes the ids reach at least 255, which is needed to see the names change
    // digits.
    host->m_Many = NewArray<JNode*>(Class("JNode"), 256);
    for (uint32_t i = 0; i < 256; ++i)
    {
        (*host->m_Many)[i] = New<JNode>("JNode");
        (*host->m_Many)[i]->m_Value = static_cast<int32_t>(i);
    }
    const std::string text = ToJSON(host);
    // Names have eight upper-case hex digits: 9 gives 00000009, 10 gives 0000000A and 255 gives
    // 000000FF.
    for (const char* name : {"\"00000009\":", "\"0000000A\":", "\"000000FF\":"})
        EXPECT_NE(text.find(name), std::string::npos) << name;
    // The marker must come after the entries, also when there are many.
    EXPECT_LT(text.find("\"000000FF\":"), text.find("\"EndOfObjectListMarker\""));

    JRefHost* read = New<JRefHost>("JRefHost");
    // The data leaves out m_Extra. A node made by New has 5 there, as the text expected in the
    // test above shows, so a 0 tells that the object was created without its constructor.
    FromJSON(read, "{\"m_A\":{\"id\":0},\"references\":{\"00000000\":{\"type\":{\"class\":\"JNode\",\"ns\":\"JSONTests\",\"asm\":\"" +
                       std::string(Scripting::GetClassAssemblyName(Class("JNode"))) + "\"},\"data\":{\"m_Value\":2}}}}");
    ASSERT_NE(read->m_A, nullptr);
    EXPECT_EQ(read->m_A->m_Value, 2);
    EXPECT_EQ(read->m_A->m_Extra, 0) << "no constructor ran";
}

TEST_F(ScriptJSONTest, NestedClassesAreNamedOuterSlashInnerInTheOutermostNamespace)
{
    dynamic_array<ScriptingClassPtr> nested(kMemTempAlloc);
    Scripting::GetNestedClasses(Scripting::GetClassFromImage(kScriptJSONImage, "N", "JOuter"), nested);
    ASSERT_EQ(nested.size(), 1u);
    // A nested class is described by the outer name, a slash and its own name, with the namespace
    // of the outer class.
    const ReferencedManagedType type = GetReferencedManagedType(nested[0]);
    EXPECT_EQ(std::string(type.className.c_str()), "JOuter/Inner");
    EXPECT_EQ(std::string(type.nameSpace.c_str()), "N");
    JRefHost* host = New<JRefHost>("JRefHost");
    // The class is looked up again from those names, so the description must be enough to find it.
    // The cast only satisfies the C++ field type; the object keeps its own managed class.
    host->m_Any = reinterpret_cast<JShape*>(Scripting::NewObjectConstructedLogged(ResolveReferencedManagedType(type)));
    JRefHost* read = New<JRefHost>("JRefHost");
    FromJSON(read, ToJSON(host));
    ASSERT_NE(read->m_Any, nullptr);
    EXPECT_EQ(Scripting::GetObjectClass(Managed(read->m_Any)), Scripting::GetObjectClass(Managed(host->m_Any)));
}

// The text names the class: refused classes and objects of another class
// than the field's are stored as null.
TEST_F(ScriptJSONTest, ReferencesOfRefusedClassesOrOtherTypesStayNull)
{
    const std::string assembly = Scripting::GetClassAssemblyName(Class("JNode"));
    // Each entry is well formed apart from the class it names, so a null field is due to the class
    // and not to broken text.
    auto entry = [&](const char* className, const char* nameSpace) {
        return std::string("{\"type\":{\"class\":\"") + className + "\",\"ns\":\"" + nameSpace + "\",\"asm\":\"" + assembly +
               "\"},\"data\":{\"m_Value\":1}}";
    };
    struct RefusedCase
    {
        std::string text;
        const char* what;
    };
    // The first case names a class that can be created, but m_Other is of another type. In the
    // last one the entry is good, but the field asks for id 4, which has none.
    const RefusedCase cases[] = {
        {"{\"m_Other\":{\"id\":0},\"references\":{\"00000000\":" + entry("JNode", "JSONTests") + "}}", "another class than the field's"},
        {"{\"m_Any\":{\"id\":0},\"references\":{\"00000000\":" + entry("JAbstractNode", "JSONTests") + "}}", "an abstract class"},
        {"{\"m_Any\":{\"id\":0},\"references\":{\"00000000\":" + entry("JEmpty", "System") + "}}", "no such class"},
        {"{\"m_Any\":{\"id\":0},\"references\":{\"00000000\":" + entry("String", "System") + "}}", "a class of the base library"},
        {"{\"m_Any\":{\"id\":0},\"references\":7}", "references not an object"},
        {"{\"m_Any\":{\"id\":4},\"references\":{\"00000000\":" + entry("JNode", "JSONTests") + "}}", "an id beyond the entries"},
    };
    for (const RefusedCase& c : cases)
    {
        JRefHost* read = New<JRefHost>("JRefHost");
        FromJSON(read, c.text);
        // Both fields are checked in each case, although the text names just one of them.
        EXPECT_EQ(read->m_Other, nullptr) << c.what;
        EXPECT_EQ(read->m_Any, nullptr) << c.what;
    }
}
} // namespace ScriptJSONTests
