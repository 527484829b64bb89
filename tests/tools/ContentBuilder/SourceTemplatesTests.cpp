/*
 * Checks how template entries in a content source are replaced by the objects of the template they
 * name. The first group of tests parses a source and expands it in place, then inspects the
 * resulting JSON: ids and references shifted by the instance's base, overrides applied by object
 * path and class, and faults reported at the including file's line. The last test runs the whole
 * content build and looks at the ids of the built objects. Templates are real files in a test
 * folder, so they must be written before the source that names them is expanded.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include "tests/tools/ContentBuilder/ContentTestSupport.h"
#include "tools/ContentBuilder/SourceTemplates.h"

namespace
{
// An offer: a root object with a label and a child "Buy" button whose
// label refers back to the root.
constexpr const char kOfferTemplate[] = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}], "m_Name": "Offer"}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_Children": [{"ref": 5}]}},
    {"id": 3, "class": "ContentProbe", "fields": {"m_GameObject": {"ref": 1}, "m_Label": "offer", "m_Count": 1}},
    {"id": 4, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 5}}, {"component": {"ref": 6}}], "m_Name": "Buy"}},
    {"id": 5, "class": "Transform", "fields": {"m_GameObject": {"ref": 4}, "m_Father": {"ref": 2}}},
    {"id": 6, "class": "ContentProbe", "fields": {"m_GameObject": {"ref": 4}, "m_Target": {"ref": 1}, "m_Label": "buy"}}
])";

// Keeps the parsed document and the last error as members, so a test calls Expand and then reads
// either one. The offer template is written before each test; a test that needs another template
// adds it to the same folder.
class SourceTemplatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_Folder.Path() + "/templates");
        m_Folder.Write("templates/Offer.json", kOfferTemplate);
    }

    bool Expand(const std::string& source)
    {
        // Expansion works on the document just parsed and is skipped if parsing fails, so m_Error
        // then describes the parse fault.
        return ParseJsonSource("level0.json", source, m_Document, m_Error) &&
               ExpandSourceTemplates(m_Folder.Path(), "level0.json", m_Document, m_Error);
    }

    // at() throws on an index past the end, so a document with too few objects fails the test
    // instead of being read out of bounds.
    const JsonValue& Object(size_t index) const { return m_Document.items.at(index); }
    // For fields known to be there: both lookups are dereferenced unchecked.
    static const JsonValue& Field(const JsonValue& object, const char* name) { return *object.Find("fields")->Find(name); }

    ContentFolder m_Folder;
    JsonValue m_Document;
    ContentError m_Error;
};

TEST_F(SourceTemplatesTest, InstancesMoveIdsAndReferencesAndTakeTheirOverrides)
{
    ASSERT_TRUE(Expand(R"([
        {"id": 1, "class": "GameObject", "fields": {"m_Name": "Shop"}},
        {"template": "templates/Offer.json", "idBase": 100},
        {"template": "templates/Offer.json", "idBase": 200, "overrides": {
            "Offer": {"GameObject": {"m_Name": "Turbine"}},
            "Offer/Buy": {"ContentProbe": {"m_Label": "buy turbine", "m_Target": {"ref": 1}, "m_Scale": 2}}}}
    ])")) << m_Error.ToString();
    // One plain object and two instances of six: each template entry gives way to its objects at
    // its own place. Indices 1 to 6 are the first instance and 7 to 12 the second, in the
    // template's order.
    ASSERT_EQ(m_Document.items.size(), 13u);
    // An id is the instance's base plus the id in the template: 100 + 1 here, 200 + 1 for the
    // second instance.
    EXPECT_EQ(Object(1).Find("id")->unsignedValue, 101u);
    EXPECT_EQ(Object(7).Find("id")->unsignedValue, 201u);
    // References inside the template move with it.
    EXPECT_EQ(Field(Object(5), "m_Father").Find("ref")->unsignedValue, 102u);
    // The button's probe points at the template's root, id 1, which is 101 in this instance.
    EXPECT_EQ(Field(Object(6), "m_Target").Find("ref")->unsignedValue, 101u);
    EXPECT_EQ(Field(Object(6), "m_Label").text, "buy");
    // Overrides replace and add fields; their references are the including file's.
    EXPECT_EQ(Field(Object(7), "m_Name").text, "Turbine");
    EXPECT_EQ(Field(Object(12), "m_Label").text, "buy turbine");
    // The override says 1 and stays 1, the Shop object; had it been shifted like the template's
    // own references, it would be 201.
    EXPECT_EQ(Field(Object(12), "m_Target").Find("ref")->unsignedValue, 1u);
    // The template has no m_Scale, so this field is added and not replaced. It is written as the
    // integer 2 and can still be read as a real number.
    EXPECT_EQ(Field(Object(12), "m_Scale").real, 2.0);
    // The root's own probe keeps its label: the path "Offer/Buy" reaches the button alone, though
    // both objects hold a ContentProbe.
    EXPECT_EQ(Field(Object(9), "m_Label").text, "offer");
}

// Two components of one class on an object: "Class#n" picks the n-th.
TEST_F(SourceTemplatesTest, AnOverrideCanPickTheNthComponentOfAClass)
{
    m_Folder.Write("templates/Pair.json", R"([
        {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}], "m_Name": "Pair"}},
        {"id": 2, "class": "ContentProbe", "fields": {"m_GameObject": {"ref": 1}, "m_Label": "first"}},
        {"id": 3, "class": "ContentProbe", "fields": {"m_GameObject": {"ref": 1}, "m_Label": "second"}}
    ])");
    ASSERT_TRUE(Expand(R"([{"template": "templates/Pair.json", "idBase": 10, "overrides": {
        "Pair": {"ContentProbe#2": {"m_Label": "picked"}, "ContentProbe#1": {"m_Count": 4}}}}])"))
        << m_Error.ToString();
    // The number counts from 1, so #1 is the probe with id 2. Its override names m_Count alone,
    // and the label from the template stays.
    EXPECT_EQ(Field(Object(1), "m_Label").text, "first");
    EXPECT_EQ(Field(Object(1), "m_Count").unsignedValue, 4u);
    EXPECT_EQ(Field(Object(2), "m_Label").text, "picked");
    // One past the last, zero, no number and no digit: each is refused like a class the object
    // lacks, with the selector repeated as it was written.
    for (const char* missing : {"ContentProbe#3", "ContentProbe#0", "ContentProbe#", "ContentProbe#x"})
    {
        ASSERT_FALSE(Expand(std::string(R"([{"template": "templates/Pair.json", "idBase": 10, "overrides": {"Pair": {")") + missing +
                            R"(": {}}}}])"));
        EXPECT_EQ(m_Error.ToString(), std::string("level0.json:1: 'Pair' has no ") + missing);
    }
}

TEST_F(SourceTemplatesTest, FaultyInstancesAreRefusedWithTheIncludingFilesLine)
{
    // A template that includes itself must end in an error instead of expanding forever.
    m_Folder.Write("templates/Self.json", R"([{"template": "templates/Self.json", "idBase": 1}])");
    m_Folder.Write("templates/NoId.json", R"([{"class": "GameObject"}])");
    // Each expected text is the start of the full message. For the missing and the self-including
    // template it stops after the template's path, since the cause that follows comes from further
    // down.
    const std::pair<const char*, const char*> cases[] = {
        {R"([{"template": "templates/Offer.json", "idBase": 10, "overrides": {"Offer/Sell": {"GameObject": {}}}}])",
         "level0.json:1: the template has no object at 'Offer/Sell'"},
        {R"([{"template": "templates/Offer.json", "idBase": 10, "overrides": {"Offer": {"Transform2": {}}}}])",
         "level0.json:1: 'Offer' has no Transform2"},
        {R"([{"template": "../Offer.json", "idBase": 10}])", "level0.json:1: \"template\" takes a relative path inside the content folder"},
        {R"([{"template": "/etc/passwd", "idBase": 10}])", "level0.json:1: \"template\" takes a relative path inside the content folder"},
        {R"([{"template": "templates/Offer.json"}])", "level0.json:1: a template entry needs \"idBase\", a non-negative integer"},
        {R"([{"template": "templates/Offer.json", "idBase": 1, "id": 3}])", "level0.json:1: a template entry has no member 'id'"},
        {R"([{"template": "templates/Missing.json", "idBase": 1}])", "level0.json:1: template 'templates/Missing.json': "},
        {R"([{"template": "templates/NoId.json", "idBase": 1}])",
         "level0.json:1: template 'templates/NoId.json' holds an object without an id"},
        {R"([{"template": "templates/Self.json", "idBase": 1}])", "level0.json:1: template 'templates/Self.json': "},
    };
    for (const auto& [source, message] : cases)
    {
        EXPECT_FALSE(Expand(source)) << source;
        // rfind with position 0 can match at the very start alone, so this tests for a prefix; a
        // message that holds the text further on fails.
        EXPECT_EQ(m_Error.ToString().rfind(message, 0), 0u) << m_Error.ToString();
    }
}

// A panel holding a button, engine objects only.
constexpr const char kPanelBuildTemplate[] = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}], "m_Name": "Panel"}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_Children": [{"ref": 4}]}},
    {"id": 3, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 4}}], "m_Name": "Button"}},
    {"id": 4, "class": "Transform", "fields": {"m_GameObject": {"ref": 3}, "m_Father": {"ref": 2}}}
])";

// Instances build into ordinary objects of the file.
TEST_F(ContentBuilderTest, TemplateInstancesAreBuiltAsTheFilesObjects)
{
    // This test uses the builder's fixture, which does not run the SetUp above, so it makes the
    // folder and the template itself.
    std::filesystem::create_directories(m_Folder.Path() + "/templates");
    m_Folder.Write("templates/Panel.json", kPanelBuildTemplate);
    // The same template is used twice with bases 0 and 10, which keeps the ids in one file
    // distinct: a base of 0 leaves 1 to 4 as they are, and 10 gives 11 to 14.
    ASSERT_TRUE(Build(R"({"files": [{"name": "globalgamemanagers", "source": "managers.json", "globalManagers": true},
                                     {"name": "level0", "source": "level0.json"}]})",
                      {{"managers.json", "[]"},
                       {"level0.json", R"([{"template": "templates/Panel.json", "idBase": 0},
                                           {"template": "templates/Panel.json", "idBase": 10,
                                            "overrides": {"Panel/Button": {"GameObject": {"m_Name": "Buy"}}}}])"}}))
        << m_Error.ToString();
    const BuiltSerializedFile* level = FindFile(m_Result, "level0");
    ASSERT_NE(level, nullptr);
    std::vector<int64_t> ids;
    for (const auto& object : level->objects)
        ids.push_back(object.pathID);
    // Comparing the whole list checks number, order and ids at once: the template entries leave no
    // object of their own, and the instances follow each other as in the source.
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3, 4, 11, 12, 13, 14}));
}
} // namespace
