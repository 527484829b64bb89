// Animator controllers built from their "controller" member: the format's
// example loads in the player with its constant and string table and reads
// back equal; faulty members stop the build at their line.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/tools/ContentBuilder/ContentTestSupport.h"

namespace ControllerContentTests
{
// Build gets the test's JSON under the name shared.json, as the manifest expects, so build errors
// start with that name. The global managers file has no source here.
const char* const kManifest = R"({"files": [{"name": "globalgamemanagers", "globalManagers": true},
                                            {"name": "sharedassets0.assets", "source": "shared.json"}]})";

// CRC-32 of the text's bytes without a closing zero, the form in which the constant keeps names. A
// state has two: Hash("Idle") for its name and Hash("Base.Idle") for its path, with the layer in
// front.
uint32_t Hash(const std::string& text)
{
    uint32_t crc = Crc32Init();
    Crc32Update(crc, reinterpret_cast<const uint8_t*>(text.data()), reinterpret_cast<const uint8_t*>(text.data()) + text.size());
    return Crc32Finish(crc);
}

class ControllerContentTest : public ContentBuilderTest
{
protected:
    void SetUp() override
    {
        ContentBuilderTest::SetUp();
        // A player started later in the test gets a newly made file system, with nothing left from
        // an earlier test.
        DestroyFileSystem();
        CreateFileSystem();
    }
    void TearDown() override
    {
        ContentBuilderTest::TearDown();
        // Runs after the object model is torn down. m_Manager is still null here when no build got
        // as far as InstallAndLoad, as with the faulty sources.
        StopContentTestPlayer(m_Manager);
    }
    // Builds the source, installs the result and loads the object whose JSON id is pathID. Null
    // means a failed build or load, or an object of another class; the last records no failure
    // itself, so callers must assert the result.
    template <class T>
    T* Load(const std::string& source, int64_t pathID)
    {
        if (!Build(kManifest, {{"shared.json", source}}))
        {
            // A fatal ASSERT returns without a value, so it cannot be used in a function returning
            // T*.
            ADD_FAILURE() << m_Error.ToString();
            return nullptr;
        }
        Object* loaded = InstallAndLoad(m_Folder, m_Result, "sharedassets0.assets", pathID, m_Manager);
        return loaded && loaded->Is<T>() ? static_cast<T*>(loaded) : nullptr;
    }
    // Held by the fixture so that the manager outlives Load and the returned object can be used
    // until TearDown.
    std::unique_ptr<PathNamePersistentManager> m_Manager;
};

TEST_F(ControllerContentTest, TheFormatsExampleLoadsWithItsConstantAndReadsBackEqual)
{
    const std::string example = FormatSectionExample("## Animator controllers");
    ASSERT_FALSE(example.empty());
    AnimatorController* controller = Load<AnimatorController>(example, 822);
    ASSERT_NE(controller, nullptr);
    const kinora::ControllerConstant* constant = controller->GetControllerConstant(true);
    ASSERT_NE(constant, nullptr) << "checked and kept when woken";
    ASSERT_NE(controller->GetAnimationSetBinding(), nullptr);
    ASSERT_EQ(controller->GetAnimationClips().size(), 2u);
    EXPECT_EQ(controller->GetAnimationClips()[1]->GetName(), std::string("Alarm"));
    // Asserted fatally, like the state and condition counts below, so that a wrong count ends the
    // test before the later elements are indexed.
    ASSERT_EQ(constant->m_LayerCount, 1u);
    const kinora::StateMachineConstant& machine = *constant->m_StateMachineArray[0].Get();
    ASSERT_EQ(machine.m_StateConstantCount, 2u);
    EXPECT_EQ(machine.m_DefaultState, 0u);
    const kinora::StateConstant& idle = *machine.m_StateConstantArray[0].Get();
    EXPECT_EQ(idle.m_NameID, Hash("Idle"));
    EXPECT_EQ(idle.m_PathID, Hash("Base.Idle"));
    EXPECT_TRUE(idle.m_Loop);
    const kinora::TransitionConstant& raise = *idle.m_TransitionConstantArray[0].Get();
    // Destinations are indices into the machine's state array; 1 is the state bound to alarm
    // below.
    EXPECT_EQ(raise.m_DestinationState, 1u);
    EXPECT_FALSE(raise.m_HasExitTime);
    ASSERT_EQ(raise.m_ConditionConstantCount, 2u);
    EXPECT_EQ(raise.m_ConditionConstantArray[1]->m_ConditionMode, uint32_t(kinora::kConditionGreater));
    EXPECT_FLOAT_EQ(raise.m_ConditionConstantArray[1]->m_EventThreshold, 0.8f);
    const kinora::StateConstant& alarm = *machine.m_StateConstantArray[1].Get();
    EXPECT_EQ(alarm.m_Speed, 2.0f);
    EXPECT_TRUE(alarm.m_TransitionConstantArray[0]->m_HasExitTime);
    const kinora::BlendTreeNodeConstant& leaf = *alarm.m_BlendTreeConstantArray[0]->m_NodeArray[0].Get();
    // 1 is also the position of the "Alarm" clip in GetAnimationClips, checked above.
    EXPECT_EQ(leaf.m_ClipID, 1u);
    // The state machine multiplies the leaf's time scale with the clip's length.
    EXPECT_EQ(leaf.m_Duration, 1.0f);
    // This index runs over the parameters of all types together, while the defaults below lie in
    // one array per type, each counted from 0.
    EXPECT_EQ(kinora::FindValueIndex(constant->m_Values.Get(), Hash("Stage")), 2);
    EXPECT_EQ(constant->m_DefaultValues->m_IntValues[0], 1);
    EXPECT_FLOAT_EQ(constant->m_DefaultValues->m_FloatValues[0], 0.5f);
    // A hash cannot be turned back into its text, so these names have to come from the loaded
    // string table.
    EXPECT_EQ(controller->StringFromID(Hash("Pressure")), "Pressure");
    EXPECT_EQ(controller->StringFromID(Hash("Danger")), "Danger");

    // The stored size holds the whole constant in one block, and a write of
    // what was read reads back to the same bytes.
    const kinora::memory::ChainedAllocator::Block* first = controller->GetAllocator().GetFirstBlock();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->payloadSize, controller->GetControllerSize());
    dynamic_array<uint8_t> written(kMemTempAlloc);
    BinaryWriteTransfer writer(0, written);
    controller->VirtualTransfer(writer);
    ASSERT_TRUE(writer.CompleteWriting());
    AnimatorController* copy = NewRegisteredObject<AnimatorController>();
    BinaryReadTransfer reader(0, written.data(), written.size());
    copy->VirtualTransfer(reader);
    ASSERT_FALSE(reader.HasFailed());
    dynamic_array<uint8_t> again(kMemTempAlloc);
    BinaryWriteTransfer rewriter(0, again);
    copy->VirtualTransfer(rewriter);
    ASSERT_TRUE(rewriter.CompleteWriting());
    // The sizes are compared first because std::equal reads as many bytes from `again` as
    // `written` has, and would run past the end of a shorter one.
    EXPECT_TRUE(written.size() == again.size() && std::equal(written.begin(), written.end(), again.begin()));
}

TEST_F(ControllerContentTest, FaultySourcesStopTheBuildAtTheirLine)
{
    const struct
    {
        const char* controller;
        // The start of the expected message; the "clip" case leaves the reason after the member's
        // name open.
        const char* error;
    } cases[] = {
        {R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "transitions": [
            {"to": "Alrm"}]}]}]})",
         "shared.json:5: a transition to unknown state 'Alrm'"},
        {R"({"parameters": [{"name": "Speed"},
            {"name": "Speed", "type": "int"}]})",
         "shared.json:5: parameter 'Speed' is listed twice"},
        {R"({"layers": [{"name": "Base", "states": [{"name": "Idle",
            "clip": {"ref": 99}}]}]})",
         "shared.json:5: \"clip\": "},
        {R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "transitions": [{"to": "Idle",
            "conditions": [{"parameter": "Speed", "mode": "if"}]}]}]}]})",
         "shared.json:5: a condition on unknown parameter 'Speed'"},
        {R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Idle"}]}]})",
         "shared.json:4: state 'Idle' is listed twice in layer 'Base'"},
        {R"({"layers": [{"name": "Base", "states": []}]})", "shared.json:4: a layer needs \"states\""},
        {R"({"parameters": [{"name": "Speed", "type": "double"}]})", "shared.json:4: \"type\" is one of \"float\""},
        {R"({"layers": [{"name": "Base", "defaultState": "Run", "states": [{"name": "Idle"}]}]})",
         "shared.json:4: the default state 'Run' is not a state of layer 'Base'"},
        {R"({"states": []})", "shared.json:4: unknown member 'states' of a controller"},
    };
    for (const auto& c : cases)
    {
        // Ids 1 and 2 are the only objects here, so the clip reference to 99 has no target.
        const std::string source = std::string("[\n{\"id\": 2, \"class\": \"AnimationClip\"},\n{\"id\": 1, \"class\": \"AnimatorController\", \"controller\":\n") +
                                   c.controller + "}\n]";
        EXPECT_FALSE(Build(kManifest, {{"shared.json", source}})) << c.error;
        // With position 0, rfind matches at the start alone, which makes this a prefix test.
        EXPECT_EQ(m_Error.ToString().rfind(c.error, 0), 0u) << m_Error.ToString();
    }
    const std::string fromFields = "[\n{\"id\": 1, \"class\": \"AnimatorController\", \"fields\": {\"m_ControllerSize\": 5}, \"controller\": {}}\n]";
    EXPECT_FALSE(Build(kManifest, {{"shared.json", fromFields}}));
    EXPECT_EQ(m_Error.ToString(), "shared.json:2: field 'm_ControllerSize' of a AnimatorController comes from its \"controller\"");
}
} // namespace ControllerContentTests
