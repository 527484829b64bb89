// UI components and audio sources in the game's readable scene sources: the
// content builder knows their fields by their stored names and refuses others.
#include <gtest/gtest.h>
#include <string>
#include "tests/managed/ui/UITestSupport.h"
#include "tests/Support/ContentFolder.h"
#include "tools/ContentBuilder/ContentBuilder.h"

namespace UITests
{
namespace
{
const char* const kUIContentManifest = R"({"files": [
    {"name": "globalgamemanagers", "source": "managers.json", "globalManagers": true},
    {"name": "level0", "source": "level0.json"}]})";

// The refs 30, 31 and 32 are the ids of the KavexScript objects in the level source below, so a
// script renumbered there must be renumbered here. The assembly names and the assembly types hold
// four entries each and have to stay the same length.
const char* const kUIContentManagers = R"([
    {"id": 6, "class": "KavexManager", "fields": {"m_Scripts": [{"file": "level0", "ref": 30}, {"file": "level0", "ref": 31},
                                                                {"file": "level0", "ref": 32}],
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "QuarnEngine.UI.dll", "QuarnEngine.AudioModule.dll"],
        "m_AssemblyTypes": [2, 2, 0, 2]}}
])";

// A slider, a button that sets the slider's value, a text and an audio
// source on one game object; FIELDS is replaced by the case's extra fields.
const char* const kUIContentLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}},
        {"component": {"ref": 4}}, {"component": {"ref": 5}}, {"component": {"ref": 6}}], "m_Name": "Controls", "m_IsActive": 1}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
    {"id": 3, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 1}, "m_Script": {"ref": 30},
        "m_Interactable": false, "m_MinValue": 0, "m_MaxValue": 100, "m_Value": 40}},
    {"id": 4, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 1}, "m_Script": {"ref": 31},
        "m_OnClick": {"m_PersistentCalls": {"m_Calls": [{"m_Target": {"ref": 3}, "m_MethodName": "set_value", "m_Mode": 4,
            "m_CallState": 2, "m_Arguments": {"m_FloatArgument": 75}}]}}}},
    {"id": 5, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 1}, "m_Script": {"ref": 32},
        "m_Color": {"r": 1, "g": 0.5, "b": 0, "a": 1}, "m_RaycastTarget": false, "m_Text": "Money: 0"}},
    {"id": 6, "class": "AudioSource", "fields": {"m_GameObject": {"ref": 1}, "m_PlayOnAwake": false, "m_Volume": 0.5,
        "m_Pitch": 1.2, "Loop": trueFIELDS}},
    {"id": 30, "class": "KavexScript", "fields": {"m_Name": "Slider", "m_ClassName": "Slider", "m_Namespace": "QuarnEngine.UI",
        "m_AssemblyName": "QuarnEngine.UI.dll"}},
    {"id": 31, "class": "KavexScript", "fields": {"m_Name": "Button", "m_ClassName": "Button", "m_Namespace": "QuarnEngine.UI",
        "m_AssemblyName": "QuarnEngine.UI.dll"}},
    {"id": 32, "class": "KavexScript", "fields": {"m_Name": "Text", "m_ClassName": "Text", "m_Namespace": "QuarnEngine.UI",
        "m_AssemblyName": "QuarnEngine.UI.dll"}}
])";

// The placeholder stands right after the audio source's last value, so extra fields must bring
// their own leading comma: ", \"Loudness\": 3" turns "Loop": trueFIELDS into "Loop": true,
// "Loudness": 3. An empty string leaves the object as it is, with valid JSON.
std::string UIContentLevel(const std::string& audioFields)
{
    std::string level = kUIContentLevel;
    // The 6 is the length of the placeholder. The search is case-sensitive, so it passes over the
    // many "fields" keys that come before it.
    level.replace(level.find("FIELDS"), 6, audioFields);
    return level;
}
} // namespace

using UIContentSourcesTest = UITest;

TEST_F(UIContentSourcesTest, ASceneSourceSetsTheStoredFieldsByName)
{
    ContentFolder folder;
    ContentBuildResult result;
    ContentError error;
    // The unchanged sources have to build first. That shows the refusals below come from the one
    // field each of them changes and not from the shared manifest, managers or level.
    EXPECT_TRUE(folder.Build(kUIContentManifest, {{"managers.json", kUIContentManagers}, {"level0.json", UIContentLevel("")}}, 0,
                             result, error))
        << error.ToString();

    // A field the audio source does not store is refused with its name.
    ContentFolder other;
    // The two failing builds share this result and the error. Each check looks for its own field
    // name in the message, so text left by the build before it could not satisfy the check.
    ContentBuildResult refused;
    EXPECT_FALSE(other.Build(kUIContentManifest,
                             {{"managers.json", kUIContentManagers}, {"level0.json", UIContentLevel(", \"Loudness\": 3")}}, 0, refused,
                             error));
    EXPECT_NE(error.message.find("'Loudness'"), std::string::npos) << error.ToString();
    // So is a misspelt field of a UI component.
    std::string misspelt = UIContentLevel("");
    // The 9 counts the seven letters of the name and its two quotes. Searching with the quotes
    // finds the slider's own value key and not a longer name that ends alike, such as
    // "m_MinValue".
    misspelt.replace(misspelt.find("\"m_Value\""), 9, "\"m_Valeu\"");
    ContentFolder third;
    EXPECT_FALSE(third.Build(kUIContentManifest, {{"managers.json", kUIContentManagers}, {"level0.json", misspelt}}, 0, refused, error));
    EXPECT_NE(error.message.find("'m_Valeu'"), std::string::npos) << error.ToString();
}
} // namespace UITests
