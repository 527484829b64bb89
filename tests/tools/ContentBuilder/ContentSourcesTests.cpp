/*
 * Checks that faulty content is refused with an error that points the writer at the right place.
 * Each test hands Build a manifest and source texts held in memory, expects false, then reads the
 * file, line and message left in m_Error. Two tests run through tables of faults, one for object
 * sources and one for the manifest; the others cover extreme nesting and a source that does not
 * exist.
 */
#include <gtest/gtest.h>
#include "tests/tools/ContentBuilder/ContentTestSupport.h"

namespace
{
// Both listed sources have to be supplied to Build, or the build could stop on an absent file
// before it reaches the fault under test.
const char* const kLevelManifest = R"({"files": [{"name": "level0", "source": "level0.json"},
                                             {"name": "sharedassets0.assets", "source": "shared.json"}]})";
const char* const kSharedProbe = R"([{"id": 4, "class": "ContentProbe"}])";

struct SourceFault
{
    // The manifest test uses the same struct, and there this holds the manifest text.
    const char* source; // level0.json
    int32_t line;
    // Matched as a substring, so wording around it can change without breaking the row.
    const char* message; // a part of the message
};

TEST_F(ContentBuilderTest, SourceFaultsStopTheBuildWithFileLineAndMessage)
{
    const SourceFault faults[] = {
        {"[\n{\"id\": 1, \"class\": \"NoSuchClass\"}]", 2, "unknown class 'NoSuchClass'"},
        {"[{\"id\": 1, \"class\": \"Object\"}]", 1, "is abstract"},
        {"[{\"id\": 1, \"class\": \"ContentProbe\", \"fields\": {\n\"m_Nope\": 1}}]", 2, "ContentProbe has no field 'm_Nope'"},
        {"[{\"id\": 1, \"class\": \"ContentProbe\", \"fields\": {\"m_Items\": [\n{\"name\": \"a\",\n\"bogus\": 1}]}}]", 3,
         "field 'm_Items[0]' (ContentProbeItem) has no field 'bogus'"},
        {"[{\"id\": 1, \"class\": \"ContentProbe\", \"fields\": {\n\"m_Count\": \"seven\"}}]", 2,
         "field 'm_Count' (int) takes a number, not a string"},
        {"[{\"id\": 1, \"class\": \"ContentProbe\", \"fields\": {\"m_Count\": 1.5}}]", 1, "field 'm_Count' (int) takes an integer"},
        {"[{\"id\": 1, \"class\": \"ContentProbe\", \"fields\": {\"m_Enabled\": 1}}]", 1, "field 'm_Enabled' (bool) takes a boolean"},
        {"[{\"id\": 1, \"class\": \"ContentProbe\", \"fields\": {\"m_Byte\": 256}}]", 1, "field 'm_Byte' (UInt8): the value is out of range"},
        {"[{\"id\": 1, \"class\": \"ContentProbe\", \"fields\": {\"m_Count\": -2147483649}}]", 1, "out of range"},
        {"[{\"id\": 1, \"class\": \"ContentProbe\", \"fields\": {\"m_Values\": \"abc\"}}]", 1, "takes an array, not a string"},
        {"[{\"id\": 1, \"class\": \"ContentProbe\", \"fields\": {\"m_Label\": [1]}}]", 1, "field 'm_Label' (string) takes a string"},
        {"[{\"id\": 1, \"class\": \"ContentProbe\", \"fields\": {\"m_Label\": {}}}]", 1, "takes a string, not an object"},
        {"[{\"id\": 1, \"class\": \"ContentProbe\"},\n{\"id\": 1, \"class\": \"ContentProbe\"}]", 2,
         "duplicate id 1 (first used on line 1)"},
        {"[{\"id\": 0, \"class\": \"ContentProbe\"}]", 1, "a positive integer"},
        {"[{\"id\": 1, \"class\": \"ContentProbe\", \"colour\": 1}]", 1, "an object entry has no member 'colour'"},
        {"[{\"id\": 1, \"class\": \"ContentProbe\", \"fields\": {\n\"m_Target\": {\"ref\": 9}}}]", 2,
         "field 'm_Target': dangling reference: no object 9 in 'level0'"},
        {"[{\"id\": 1, \"class\": \"ContentProbe\", \"fields\": {\"m_Target\": {\"file\": \"sharedassets0.assets\", \"ref\": 5}}}]", 1,
         "no object 5 in 'sharedassets0.assets'"},
        {"[{\"id\": 1, \"class\": \"ContentProbe\", \"fields\": {\"m_Target\": {\"file\": \"nowhere\", \"ref\": 1}}}]", 1,
         "the reference names no file of the manifest"},
        {"[{\"id\": 1, \"class\": \"ContentProbe\", \"fields\": {\"m_Target\": 4}}]", 1, "takes a reference, not a number"},
        {"[\n{\"id\": 1,, \"class\": \"ContentProbe\"}]", 2, "malformed JSON"},
        {"{\"id\": 1}", 1, "a source file is an array of objects"},
    };
    // Only level0.json varies between rows; the manifest and shared.json stay valid, so the
    // reported file must be level0.json.
    for (const SourceFault& fault : faults)
    {
        // Prints the row's text with a failure, as the expectations below are the same code for
        // every row.
        SCOPED_TRACE(fault.source);
        EXPECT_FALSE(Build(kLevelManifest, {{"level0.json", fault.source}, {"shared.json", kSharedProbe}}));
        EXPECT_EQ(m_Error.file, "level0.json");
        EXPECT_EQ(m_Error.line, fault.line);
        EXPECT_NE(m_Error.message.find(fault.message), std::string::npos) << m_Error.message;
    }
}

TEST_F(ContentBuilderTest, ManifestFaultsNameTheManifest)
{
    const SourceFault faults[] = {
        {"{\"files\": [], \"colour\": 1}", 1, "the manifest has no member 'colour'"},
        {"{\"bootConfig\": {}}", 1, "needs \"files\""},
        {"{\"files\": [{\"name\": \"a\"},\n{\"name\": \"a\"}]}", 2, "file 'a' is listed twice"},
        {"{\"files\": [{\"name\": \"/abs\"}]}", 1, "a relative path"},
        {"{\"files\": [{\"name\": \"a\", \"source\": \"../up.json\"}]}", 1, "inside the content folder"},
        {"{\"files\": [],\n\"bootConfig\": {\"a\": {}}}", 2, "takes text, an integer or a boolean"},
        {"{\"files\": [], \"bootConfig\": {\"a=b\": \"1\"}}", 1, "holds '='"},
        {"{\"files\": [], \"bootConfig\": {\"a\": \"1\\n2\"}}", 1, "holds a line end"},
        {"{\"files\": [], \"bootConfig\": {\"a\": []}}", 1, "has no value"},
    };
    for (const SourceFault& fault : faults)
    {
        SCOPED_TRACE(fault.source);
        // No sources are supplied: these faults have to be found in the manifest itself, even in
        // rows that list files.
        EXPECT_FALSE(Build(fault.source, {}));
        EXPECT_EQ(m_Error.file, kContentManifestName);
        EXPECT_EQ(m_Error.line, fault.line);
        EXPECT_NE(m_Error.message.find(fault.message), std::string::npos) << m_Error.message;
    }
}

TEST_F(ContentBuilderTest, DeeplyNestedSourcesAreRefused)
{
    // The brackets are never closed either, so getting the depth message shows that the limit is
    // applied before the end of the text is reached.
    EXPECT_FALSE(Build(kLevelManifest, {{"level0.json", std::string(100000, '[')}, {"shared.json", kSharedProbe}}));
    EXPECT_EQ(m_Error.file, "level0.json");
    EXPECT_NE(m_Error.message.find("nested more than 64 deep"), std::string::npos) << m_Error.message;
}

TEST_F(ContentBuilderTest, AMissingSourceFileIsNamed)
{
    EXPECT_FALSE(Build(R"({"files": [{"name": "level0", "source": "absent.json"}]})", {}));
    // The error names the source that could not be opened, not the manifest that lists it.
    EXPECT_EQ(m_Error.file, "absent.json");
    // The message follows the file name directly, with no line number between them, since there is
    // no text to point into.
    EXPECT_NE(m_Error.ToString().find("absent.json: cannot open"), std::string::npos);
}
}
