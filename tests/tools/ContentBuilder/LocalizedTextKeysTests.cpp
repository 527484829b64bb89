#include <gtest/gtest.h>
#include "tests/tools/ContentBuilder/ContentTestSupport.h"
#include "tools/ContentBuilder/ContentSources.h"
#include "tools/ContentBuilder/LocalizedTextKeys.h"

namespace
{
// Scripts in the shared file; a scene whose objects show texts with and
// without a localized text, one key twice, one text under another script,
// and text watchers that name their keys (one of them already used).
constexpr const char kKeysTestScripts[] = R"([
    {"id": 30, "class": "KavexScript", "fields": {"m_Name": "LocalizedText", "m_ClassName": "LocalizedText", "m_Namespace": "Game"}},
    {"id": 31, "class": "KavexScript", "fields": {"m_Name": "Text", "m_ClassName": "Text", "m_Namespace": "QuarnEngine.UI"}},
    {"id": 32, "class": "KavexScript", "fields": {"m_Name": "Other", "m_ClassName": "Other", "m_Namespace": "Game"}},
    {"id": 33, "class": "KavexScript", "fields": {"m_Name": "LocalizedTextWatcher", "m_ClassName": "LocalizedTextWatcher", "m_Namespace": "Game"}}
])";

// A game object whose UI Text a watcher fills with the key's text.
std::string WatcherTestObject(int id, const char* key)
{
    const std::string object = std::to_string(id);
    return R"({"id": )" + object + R"(, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": )" + std::to_string(id + 1) +
           R"(}}]}},
        {"id": )" + std::to_string(id + 1) + R"(, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": )" + object +
           R"(}, "m_Script": {"file": "shared", "ref": 33}, "key": ")" + key + R"("}})";
}

// A game object with a UI Text showing the text and a second script component.
std::string KeysTestObject(int id, const char* text, int secondScript)
{
    const std::string object = std::to_string(id);
    const std::string textComponent = std::to_string(id + 1);
    const std::string secondComponent = std::to_string(id + 2);
    return R"({"id": )" + object + R"(, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": )" + textComponent +
           R"(}}, {"component": {"ref": )" + secondComponent + R"(}}]}},
        {"id": )" + textComponent + R"(, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": )" + object +
           R"(}, "m_Script": {"file": "shared", "ref": 31}, "m_Text": ")" + text + R"("}},
        {"id": )" + secondComponent + R"(, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": )" + object +
           R"(}, "m_Script": {"file": "shared", "ref": )" + std::to_string(secondScript) + "}}}";
}

TEST_F(ContentBuilderTest, TheScenesLocalizedTextsAndTextWatchersGiveTheirKeysOnceInOrderOfUse)
{
    const std::string scene = "[" + KeysTestObject(1, "PanelWin", 30) + ", " + KeysTestObject(4, "Plain", 32) + ", " +
                              KeysTestObject(7, "PanelLose", 30) + ", " + KeysTestObject(10, "PanelWin", 30) + ", " +
                              WatcherTestObject(13, "MenuBack") + ", " + WatcherTestObject(15, "PanelLose") + "]";
    m_Folder.Write("manifest.json", R"({"files": [{"name": "level0", "source": "level0.json"},
                                                  {"name": "shared", "source": "shared.json"}]})");
    m_Folder.Write("level0.json", scene);
    m_Folder.Write("shared.json", kKeysTestScripts);
    ContentSources sources;
    ASSERT_TRUE(ReadContentSources(m_Folder.Path(), sources, m_Error)) << m_Error.ToString();
    EXPECT_EQ(CollectLocalizedTextKeys(sources), (std::vector<std::string>{"PanelWin", "PanelLose", "MenuBack"}));
}
} // namespace
