// Scripted taps and touch drags through the built player's event system: a
// standalone input module, a raycaster that hits one of two objects by the
// pointer's side of the screen, and on each object a probe that prints the
// pointer and drag events it receives with their frame.
#include <fstream>
#include <sstream>
#include "tests/Classes/ContentScenePixelSupport.h"
#include "tests/Support/PlayerOutput.h"

namespace
{
// Each "source" names a JSON text that the test hands to BuildScene under the same key, so a file
// renamed here must be renamed there too. The sharedassets0.assets entry has no source, and the
// test passes no text for it.
const char* const kPointerManifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json"},
        {"name": "level0", "source": "level0.json"},
        {"name": "sharedassets0.assets"}
    ]
})";

// The m_Scripts refs 40 to 44 are the ids of the KavexScript objects in kPointerAssets. The
// assembly names and types run in parallel, six of each: the first four names pair with type 2,
// QuarnEngine.UI.dll and QuarnProbe.dll with type 4. A name added to one list needs its type at
// the same position in the other.
const char* const kPointerManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 6, "class": "KavexManager", "fields": {
        "m_Scripts": [{"file": "globalgamemanagers.assets", "ref": 40}, {"file": "globalgamemanagers.assets", "ref": 41},
                      {"file": "globalgamemanagers.assets", "ref": 42}, {"file": "globalgamemanagers.assets", "ref": 43},
                      {"file": "globalgamemanagers.assets", "ref": 44}],
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "QuarnEngine.InputLegacyModule.dll",
                            "QuarnEngine.UIModule.dll", "QuarnEngine.UI.dll", "QuarnProbe.dll"],
        "m_AssemblyTypes": [2, 2, 2, 2, 4, 4]
    }},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"]}}
])";

// The ids 40 to 44 are used in three more places: the preload list in object 1, m_Scripts in
// kPointerManagers and the m_Script refs of the behaviours in kPointerLevel. Renumbering a script
// means changing them all. Each m_AssemblyName here also has to appear among the manager's
// assembly names.
const char* const kPointerAssets = R"([
    {"id": 1, "class": "PreloadData", "fields": {"m_Assets": [{"ref": 40}, {"ref": 41}, {"ref": 42}, {"ref": 43}, {"ref": 44}]}},
    {"id": 40, "class": "KavexScript", "fields": {"m_Name": "EventSystem", "m_ClassName": "EventSystem",
        "m_Namespace": "QuarnEngine.UI", "m_AssemblyName": "QuarnEngine.UI.dll", "m_ExecutionOrder": 0}},
    {"id": 41, "class": "KavexScript", "fields": {"m_Name": "StandaloneInputModule", "m_ClassName": "StandaloneInputModule",
        "m_Namespace": "QuarnEngine.EventSystems", "m_AssemblyName": "QuarnEngine.UI.dll", "m_ExecutionOrder": 0}},
    {"id": 42, "class": "KavexScript", "fields": {"m_Name": "PointerTargetRaycaster", "m_ClassName": "PointerTargetRaycaster",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}},
    {"id": 43, "class": "KavexScript", "fields": {"m_Name": "PointerEventProbe", "m_ClassName": "PointerEventProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}},
    {"id": 44, "class": "KavexScript", "fields": {"m_Name": "DragEventProbe", "m_ClassName": "DragEventProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}}
])";

// The event system with its module and raycaster; "Tapped" left of x 400,
// "Dragged" right of it.
const char* const kPointerLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}},
        {"component": {"ref": 4}}, {"component": {"ref": 5}}], "m_Name": "EventSystem", "m_IsActive": 1}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
    {"id": 3, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 1}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 40}}},
    {"id": 4, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 1}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 41}}},
    {"id": 5, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 1}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 42},
        "m_Left": {"ref": 10}, "m_Right": {"ref": 20}, "m_SplitX": 400.0}},
    {"id": 10, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 11}}, {"component": {"ref": 12}}],
        "m_Name": "Tapped", "m_IsActive": 1}},
    {"id": 11, "class": "Transform", "fields": {"m_GameObject": {"ref": 10}}},
    {"id": 12, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 43}}},
    {"id": 20, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 21}}, {"component": {"ref": 22}}],
        "m_Name": "Dragged", "m_IsActive": 1}},
    {"id": 21, "class": "Transform", "fields": {"m_GameObject": {"ref": 20}}},
    {"id": 22, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 20}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 44}}}
])";

// The folder, the player's path and the scene building come from the base fixture; this class adds
// only the parsing that turns a probe's printed lines into a list that can be compared whole, so a
// missing, extra or reordered event fails the test.
class UIPointerEventsPlayerTest : public ContentScenePixelTest
{
protected:
    // The object's event lines as "FRAME EVENT" with frames counted from its first event.
    static std::vector<std::string> EventsOf(const std::string& output, const std::string& object)
    {
        // Counting from the object's own first event keeps the expected lists free of absolute
        // frame numbers. Each object therefore has its own zero, and the lists say nothing about
        // the order of events between two objects.
        std::vector<std::string> events;
        // Minus one means no event has been read yet; an event in frame 0 still fixes the start,
        // because the check below is for negative values.
        int first = -1;
        for (const std::string& text : ProbeLines(output, object, "ui"))
        {
            // The line holds the frame and then the event's name. If the number cannot be read,
            // the name stays empty and the entry matches no expected event, so a malformed line
            // shows up as a difference and is not dropped.
            std::istringstream fields(text);
            int frame = 0;
            std::string event;
            fields >> frame >> event;
            if (first < 0)
                first = frame;
            // With a first event in frame 2, an "up" printed in frame 3 becomes "1 up".
            events.push_back(std::to_string(frame - first) + " " + event);
        }
        return events;
    }
};

TEST_F(UIPointerEventsPlayerTest, ATapClicksAndATouchDragDragsThroughTheStandaloneModule)
{
    const std::string data = BuildScene({{"manifest.json", kPointerManifest},
                                         {"globalgamemanagers.json", kPointerManagers},
                                         {"globalgamemanagers.assets.json", kPointerAssets},
                                         {"level0.json", kPointerLevel}});
    const std::string script = m_Root + "/pointer.txt";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before the player is started on it. The tap at x 100 lies left of m_SplitX 400, the
    // touch at 500 and 512 right of it, so the touch begins and ends over the same object, as the
    // click expected after the drag requires. Moving it across the split would change the expected
    // list.
    std::ofstream(script) << "2 tap 0 100 100\n"
                             "6 touch begin 0 500 100\n"
                             "7 touch move 0 512 100\n"
                             "8 touch end 0 512 100\n";
    // The last scripted line is for frame 8, so 14 frames leave some to spare for the events that
    // follow the lift.
    const PlayerChildRun run =
        SpawnPlayerChild(m_Player, {"--frames", "14", "--input", script, data}, m_Root + "/stdout", m_Root + "/stderr");
    // Stops here if the player failed, since comparing the events of a broken run would only hide
    // its error output.
    ASSERT_EQ(run.status, 0) << run.output << run.errors;

    // A tap presses in its first frame and lifts in the next: one touch, one click.
    EXPECT_EQ(EventsOf(run.output, "Tapped"), (std::vector<std::string>{"0 enter", "0 down", "1 up", "1 click", "1 exit"}))
        << run.output;
    // 12 pixels pass the drag threshold in the move's frame; lifting on the
    // pressed object still clicks.
    EXPECT_EQ(EventsOf(run.output, "Dragged"),
              (std::vector<std::string>{"0 enter", "0 down", "0 init-drag", "1 begin-drag", "1 drag", "2 up", "2 click",
                                        "2 end-drag", "2 exit"}))
        << run.output;
}
} // namespace
