// The input manager: default axes, stored axes through the three readers,
// the axis update, key sets, end of frame and reset, and the quit request.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// At this step a held key moves its axis by 0.05 a frame, which is 3 units per second; the
// expected ramps below depend on it.
constexpr float kInputFrame = 1.0f / 60.0f;

class InputManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Manager = NewRegisteredObject<InputManager>();
        // The slot is what GetInputManagerPtr and the free functions go through, so it must be
        // filled before a test calls them.
        SetManagerAtIndex(kManagerInputManager, m_Manager);
    }
    void TearDown() override
    {
        // Emptied before the base class tears down, so the slot doesn't point at the test's
        // manager past the end of the test.
        SetManagerAtIndex(kManagerInputManager, nullptr);
        ObjectModelTest::TearDown();
    }

    InputManager& Input() { return *m_Manager; }
    static int32_t Key(const char* name) { return KeyCodeFromName(name); }
    // One frame: the axes advance, then the frame's marks are cleared.
    void Frame(float dt = kInputFrame)
    {
        // The axes must advance first: they read the mouse deltas and the key-down marks, which
        // EndFrame clears.
        Input().UpdateAxes(dt);
        Input().EndFrame();
    }

    // Writing, both ways of reading and building the tree all go through the manager's one
    // VirtualTransfer; only the transfer object differs. A field added there reaches all of them.
    dynamic_array<uint8_t> WriteManager()
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        BinaryWriteTransfer writer(0, bytes);
        Input().VirtualTransfer(writer);
        return bytes;
    }
    void ReadManager(const dynamic_array<uint8_t>& bytes)
    {
        // This reader gets no type tree, so the bytes must have exactly the layout the manager
        // writes now.
        BinaryReadTransfer reader(0, bytes.data(), bytes.size());
        Input().VirtualTransfer(reader);
        EXPECT_FALSE(reader.HasFailed());
    }
    // Here the tree says how the bytes are laid out, so a test can alter the tree, for example its
    // version, and read the same bytes again.
    void ReadManagerTolerant(const TypeTree& tree, const dynamic_array<uint8_t>& bytes)
    {
        MemoryCacheReader source(bytes);
        SafeBinaryRead reader;
        reader.Init(tree.Root(), 0, static_cast<int64_t>(bytes.size()), 0, kMemSerialization).InitRead(&source, 0, bytes.size());
        Input().VirtualTransfer(reader);
        EXPECT_FALSE(reader.IsOutOfBounds());
    }
    void BuildManagerTree(TypeTree& tree)
    {
        TypeTreeBuildTransfer builder(tree, 0, m_Manager, m_Manager->GetType()->GetSize());
        Input().VirtualTransfer(builder);
    }
    // Keeps the order and the repeats, since several axes share a name and the tests depend on
    // which comes first.
    std::vector<std::string> AxisNames()
    {
        std::vector<std::string> names;
        for (const InputAxis& axis : Input().GetAxes())
            names.push_back(axis.m_Name.c_str());
        return names;
    }

    InputManager* m_Manager = nullptr;
};

// Replaces a stored text by another of the same length.
void PatchStoredName(dynamic_array<uint8_t>& bytes, const char* from, const char* to)
{
    // The lengths must match because a longer or shorter text would move every byte after it. Only
    // the first match is replaced. A failed check here returns from this helper, not from the
    // calling test.
    const size_t length = strlen(from);
    ASSERT_EQ(length, strlen(to));
    // Adding to i instead of subtracting from the size avoids an unsigned wrap when the data is
    // shorter than the text.
    for (size_t i = 0; i + length <= bytes.size(); ++i)
        if (memcmp(bytes.data() + i, from, length) == 0)
        {
            memcpy(bytes.data() + i, to, length);
            return;
        }
    FAIL() << "no " << from;
}

TEST_F(InputManagerTest, StartsWithTheEighteenDefaultAxesAndItsFlags)
{
    EXPECT_EQ(GetInputManagerPtr(), m_Manager);
    // Most names occur twice. Lookups by name have to combine the axes that share one, and the
    // tests rely on the key Horizontal at index 0 and the joystick one at index 9.
    const std::vector<std::string> expected = {"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump",
                                               "Mouse X", "Mouse Y", "Mouse ScrollWheel", "Horizontal", "Vertical",
                                               "Fire1", "Fire2", "Fire3", "Jump", "Submit", "Submit", "Cancel"};
    EXPECT_EQ(AxisNames(), expected);
    const InputAxis& fire1 = Input().GetAxes()[2];
    EXPECT_EQ(fire1.positiveKey, 306);
    EXPECT_EQ(fire1.altPositiveKey, 323);
    EXPECT_EQ(fire1.negativeKey, 0);
    EXPECT_EQ(fire1.nameHash, HashAxisName("Fire1"));
    // The second Vertical, driven by a joystick. It is inverted, so a positive stick value gives a
    // negative axis value.
    const InputAxis& vertical = Input().GetAxes()[10];
    EXPECT_EQ(vertical.type, kInputAxisJoystick);
    EXPECT_TRUE(vertical.invert);
    EXPECT_FLOAT_EQ(vertical.dead, 0.19f);
    EXPECT_EQ(vertical.axis, 1);
    EXPECT_EQ(Input().GetAxes()[16].altPositiveKey, Key("space"));
    // These are the 32-bit FNV-1a values: the empty name gives the starting basis, and "a" gives
    // (2166136261 xor 97) times 16777619, modulo 2^32.
    EXPECT_EQ(HashAxisName(""), 2166136261u);
    EXPECT_EQ(HashAxisName("a"), 0xe40c292cu);
    EXPECT_TRUE(Input().GetSimulateMouseWithTouches());
    EXPECT_FALSE(Input().ShouldQuit());

    // Both the axis list and the composition text are disturbed first, so Reset has to restore one
    // and empty the other.
    Input().GetAxesForEditing().clear();
    Input().SetCompositionString("ka");
    Input().Reset();
    EXPECT_EQ(AxisNames(), expected);
    EXPECT_TRUE(Input().GetCompositionString().empty());
}

TEST_F(InputManagerTest, AxesStoreKeysAsNamesAndReadUnknownOrUpperCaseNamesAsZero)
{
    dynamic_array<uint8_t> bytes = WriteManager();
    // The first "right" in the data is the positive key of axis 0, and the first "space" on the
    // next line belongs to Jump, axis 5.
    PatchStoredName(bytes, "right", "RIGHT");
    PatchStoredName(bytes, "space", "spacx");
    // Emptied so that the 18 axes checked below can only come from the bytes.
    Input().GetAxesForEditing().clear();
    ReadManager(bytes);
    ASSERT_EQ(Input().GetAxes().size(), 18u);
    EXPECT_EQ(Input().GetAxes()[0].positiveKey, 0) << "RIGHT";
    EXPECT_EQ(Input().GetAxes()[0].altNegativeKey, Key("a"));
    EXPECT_EQ(Input().GetAxes()[5].positiveKey, 0) << "spacx";
    EXPECT_EQ(Input().GetAxes()[17].altPositiveKey, Key("joystick button 1"));
    // The hash is not among the stored fields, so reading has to compute it again from the name.
    EXPECT_EQ(Input().GetAxes()[17].nameHash, HashAxisName("Cancel"));
    EXPECT_FLOAT_EQ(Input().GetAxes()[9].dead, 0.19f);
}

TEST_F(InputManagerTest, TheTolerantReaderAppendsTheInterfaceAxesOnlyToVersionOneData)
{
    TypeTree tree(kMemTypeTree);
    BuildManagerTree(tree);
    EXPECT_STREQ(tree.Root().Type(), "InputManager");
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
    std::vector<std::string> fields;
    TypeTreeIterator axes = tree.Root().Children();
    ASSERT_STREQ(axes.Name(), "m_Axes");
    // The element description is the second child of the node below m_Axes, hence the two steps
    // down and one across.
    TypeTreeIterator element = axes.Children().Children().Next();
    ASSERT_STREQ(element.Type(), "InputAxis");
    for (TypeTreeIterator child = element.Children(); !child.IsNull(); child = child.Next())
        fields.push_back(child.Name());
    // The stored order of the fields. Adding, renaming or moving one changes the written data, and
    // this list must follow.
    const std::vector<std::string> expectedFields = {
        "m_Name", "descriptiveName", "descriptiveNegativeName", "negativeButton", "positiveButton", "altNegativeButton",
        "altPositiveButton", "gravity", "dead", "sensitivity", "snap", "invert", "type", "axis", "joyNum"};
    EXPECT_EQ(fields, expectedFields);

    // Two stored axes.
    Input().GetAxesForEditing().resize(2);
    const dynamic_array<uint8_t> bytes = WriteManager();
    // Puts all 18 axes back, so reading two stored ones must shrink the list as well as fill it.
    Input().MakeDefaultAxes();
    ReadManagerTolerant(tree, bytes);
    EXPECT_EQ(AxisNames(), (std::vector<std::string>{"Horizontal", "Vertical"}));
    EXPECT_EQ(Input().GetAxes()[1].positiveKey, Key("up"));

    // Same bytes, but the tree now claims version 1. The reader keeps the two stored axes and adds
    // Submit, Submit and Cancel, so Cancel lands at index 4.
    tree.GetData()->m_Nodes[0].m_Version = 1;
    ReadManagerTolerant(tree, bytes);
    EXPECT_EQ(AxisNames(), (std::vector<std::string>{"Horizontal", "Vertical", "Submit", "Submit", "Cancel"}));
    EXPECT_EQ(Input().GetAxes()[4].positiveKey, Key("escape"));
}

TEST_F(InputManagerTest, KeyAxesRiseSnapHoldAndFall)
{
    Input().SetKeyState(Key("right"), true);
    // The value grows by 0.05 a frame: 0.35 after frame 7 and 1.0 after frame 20, where it stops.
    for (int frame = 1; frame <= 20; ++frame)
    {
        Frame();
        EXPECT_NEAR(Input().GetAxes()[0].value, std::min(frame * 0.05f, 1.0f), 1e-5f) << frame;
    }
    EXPECT_FLOAT_EQ(Input().GetAxis("Horizontal"), 1.0f);
    EXPECT_FLOAT_EQ(Input().GetAxisRaw("Horizontal"), 1.0f);

    // With both keys held the raw value is 1 - 1 = 0, yet the smoothed value neither falls nor
    // snaps.
    Input().SetKeyState(Key("left"), true);
    Frame();
    EXPECT_FLOAT_EQ(Input().GetAxes()[0].value, 1.0f) << "both keys hold the value";
    EXPECT_FLOAT_EQ(Input().GetAxes()[0].rawValue, 0.0f);

    // Only left is held now, against a value of 1. Snap spends this frame going to 0, and the move
    // to -0.05 begins in the next.
    Input().SetKeyState(Key("right"), false);
    Frame();
    EXPECT_FLOAT_EQ(Input().GetAxes()[0].value, 0.0f) << "snap";
    Frame();
    EXPECT_NEAR(Input().GetAxes()[0].value, -0.05f, 1e-6f);
    EXPECT_FLOAT_EQ(Input().GetAxisRaw("Horizontal"), -1.0f);

    // The fall from -0.05 ends at 0 and does not carry on to the positive side.
    Input().SetKeyState(Key("left"), false);
    Frame();
    EXPECT_FLOAT_EQ(Input().GetAxes()[0].value, 0.0f) << "gravity stops at 0";
    EXPECT_FLOAT_EQ(Input().GetAxisRaw("Horizontal"), 0.0f);
}

TEST_F(InputManagerTest, JoystickAxesApplyDeadZoneClampAndInversion)
{
    struct JoystickCase
    {
        float stick;
        float horizontal;
    };
    // The dead zone of 0.19 is cut off and the rest stretched to full range: (0.595 - 0.19) / (1 -
    // 0.19) = 0.405 / 0.81 = 0.5. Values at or inside 0.19 give 0, and 2.0 is clamped to 1.
    const JoystickCase cases[] = {{0.1f, 0.0f}, {0.595f, 0.5f}, {-0.595f, -0.5f}, {2.0f, 1.0f}, {-2.0f, -1.0f}, {0.19f, 0.0f}};
    for (const JoystickCase& c : cases)
    {
        Input().SetJoystickAxis(3, 0, c.stick);
        Input().SetJoystickAxis(3, 1, c.stick);
        Frame();
        EXPECT_NEAR(Input().GetAxes()[9].value, c.horizontal, 1e-5f) << c.stick;
        EXPECT_NEAR(Input().GetAxes()[10].value, -c.horizontal, 1e-5f) << "inverted " << c.stick;
        // The raw value is inverted but skips the dead zone and the clamp: a stick at 2.0 gives
        // -2.0, and one at 0.1 gives -0.1.
        EXPECT_NEAR(Input().GetAxes()[10].rawValue, -c.stick, 1e-6f);
    }
    // The merge keeps the largest magnitude over all joysticks.
    Input().SetJoystickAxis(3, 0, 0.3f);
    Input().SetJoystickAxis(5, 0, -0.8f);
    // Joystick 0 holds the merged values and is filled during the update. Of 0.3 and -0.8 the
    // second is larger in magnitude, and its sign is kept.
    Frame();
    EXPECT_FLOAT_EQ(Input().GetJoystickAxis(0, 0), -0.8f);

    // Out-of-range indexes are ignored.
    for (auto [joystick, axis] : {std::pair{-1, 0}, {17, 0}, {1, -1}, {1, 28}})
    {
        Input().SetJoystickAxis(joystick, axis, 5.0f);
        EXPECT_EQ(Input().GetJoystickAxis(joystick, axis), 0.0f);
    }
}

TEST_F(InputManagerTest, ProcessJoystickAxesMergesAndEvaluatesOnlyTheJoystickAxes)
{
    // Holds the key Horizontal on purpose: its value must still be 0 after a call that handles
    // joystick axes alone.
    Input().SetKeyState(Key("d"), true);
    Input().SetJoystickAxis(4, 1, 0.595f);
    Input().SetJoystickAxis(2, 1, -0.3f);
    // Merges first, then evaluates: 0.595 beats -0.3 in magnitude, and the dead zone and inversion
    // turn it into -0.5. The update count stays 0 because this is not a frame's update.
    Input().ProcessJoystickAxes();
    EXPECT_FLOAT_EQ(Input().GetJoystickAxis(0, 1), 0.595f);
    EXPECT_NEAR(Input().GetAxes()[10].value, -0.5f, 1e-5f) << "joystick Vertical, inverted";
    EXPECT_EQ(Input().GetAxes()[0].value, 0.0f) << "key Horizontal does not move outside the frame's update";
    EXPECT_EQ(Input().GetAxisUpdateCount(), 0u);
}

TEST_F(InputManagerTest, AnyJoystickButtonsAreHeldWhileAnySourceHoldsThem)
{
    // The XR devices and the controllers, which report through SetKeyState, hold this key
    // separately. The first press sets the down mark and only the last release sets the up mark.
    const int32_t any3 = Key("joystick button 3");
    Input().SetAnyJoystickButton(InputManager::kAnyJoystickFromXRDevices, 3, true);
    EXPECT_TRUE(Input().GetKeyDown(any3));
    // Clears the down mark of the XR press; otherwise the check after the controllers' press would
    // see the old mark.
    Input().EndFrame();
    // The controllers report the button released every frame: the XR press stays.
    Input().SetKeyState(any3, false);
    EXPECT_TRUE(Input().GetKey(any3));
    EXPECT_FALSE(Input().GetKeyUp(any3));
    Input().SetKeyState(any3, true);
    EXPECT_FALSE(Input().GetKeyDown(any3)) << "already held";
    Input().SetAnyJoystickButton(InputManager::kAnyJoystickFromXRDevices, 3, false);
    EXPECT_TRUE(Input().GetKey(any3)) << "the controllers still hold it";
    Input().SetKeyState(any3, false);
    EXPECT_TRUE(Input().GetKeyUp(any3));
    EXPECT_FALSE(Input().GetKey(any3));

    // Another joystick's buttons are plain keys; buttons outside 0 to 19 are ignored.
    const int32_t joystick1Button3 = Key("joystick 1 button 3");
    // The XR press of button 3 covers the any-joystick key alone: joystick 1's own button 3 is
    // released as soon as its key state says so.
    Input().SetAnyJoystickButton(InputManager::kAnyJoystickFromXRDevices, 3, true);
    Input().SetKeyState(joystick1Button3, true);
    Input().SetKeyState(joystick1Button3, false);
    EXPECT_FALSE(Input().GetKey(joystick1Button3));
    // The any-joystick codes start at 330, so button 20 would be 350, which is joystick 1 button
    // 0. The range check stops the press from landing there.
    Input().SetAnyJoystickButton(InputManager::kAnyJoystickFromXRDevices, 20, true);
    EXPECT_FALSE(Input().GetKey(JoystickButtonKeyCode(1, 0)));
    // A reset forgets every holder.
    Input().ResetInput();
    Input().SetKeyState(any3, true);
    Input().SetKeyState(any3, false);
    EXPECT_FALSE(Input().GetKey(any3));
}

TEST_F(InputManagerTest, GetAxisRawKeepsTheEarlierAxisOnEqualMagnitude)
{
    Input().SetKeyState(Key("d"), true);
    // The key gives 1 and the joystick -1. The magnitudes tie, so the key axis at index 0 wins
    // over the joystick axis at index 9.
    Input().SetJoystickAxis(1, 0, -1.0f);
    Frame();
    EXPECT_FLOAT_EQ(Input().GetAxisRaw("Horizontal"), 1.0f);
    // With the key up, its axis gives 0 and the joystick's -1 is the larger magnitude.
    Input().SetKeyState(Key("d"), false);
    Frame();
    EXPECT_FLOAT_EQ(Input().GetAxisRaw("Horizontal"), -1.0f) << "the joystick's value";
    EXPECT_FLOAT_EQ(Input().GetAxisRaw("no such axis"), 0.0f);
}

TEST_F(InputManagerTest, ButtonsAreDownInOneFrameAndQuickTapsAreDownAndUp)
{
    // Left ctrl (306) and mouse 0 (323) are the two positive keys of the Fire1 axis at index 2;
    // the third key is a joystick button that must answer to the same name.
    for (const char* key : {"left ctrl", "mouse 0", "joystick button 0"})
    {
        Input().SetKeyState(Key(key), true);
        Input().UpdateAxes(kInputFrame);
        EXPECT_TRUE(Input().GetButtonDown("Fire1")) << key;
        EXPECT_TRUE(Input().GetButton("Fire1")) << key;
        Input().EndFrame();
        Input().UpdateAxes(kInputFrame);
        EXPECT_FALSE(Input().GetButtonDown("Fire1")) << key << " still held";
        EXPECT_TRUE(Input().GetButton("Fire1")) << key;
        // No axis update follows before the check: a button's up state shows as soon as the key
        // state changes.
        Input().SetKeyState(Key(key), false);
        EXPECT_TRUE(Input().GetButtonUp("Fire1")) << key;
        Input().EndFrame();
    }
    EXPECT_FALSE(Input().GetButtonDown("no such axis"));

    const int32_t space = Key("space");
    // Press and release arrive within one frame. Both marks stay until EndFrame, so a tap shorter
    // than a frame is not lost, though the key no longer counts as held.
    Input().SetKeyState(space, true);
    Input().SetKeyState(space, false);
    EXPECT_TRUE(Input().GetKeyDown(space));
    EXPECT_TRUE(Input().GetKeyUp(space));
    EXPECT_FALSE(Input().GetKey(space));
    // The axis treats the down mark as a press, so the tap still gives Jump a raw value of 1 for
    // this frame.
    Input().UpdateAxes(kInputFrame);
    EXPECT_FLOAT_EQ(Input().GetAxisRaw("Jump"), 1.0f) << "a key down this frame counts as pressed";
    Input().EndFrame();
    EXPECT_FALSE(Input().GetKeyDown(space));
    EXPECT_FALSE(Input().GetKeyUp(space));
}

TEST_F(InputManagerTest, EndFrameClearsTheFrameMarksAndResetInputClearsEverything)
{
    Input().SetKeyState(Key("w"), true);
    Input().SetMousePosition(Vector2f(10.0f, 20.0f));
    Input().SetMouseDelta(Vector2f(3.0f, 4.0f));
    Input().SetScrollDelta(Vector2f(1.0f, 2.0f));
    Input().AppendInputString("hi");
    Input().SetJoystickAxis(2, 4, 0.5f);
    Input().UpdateAxes(kInputFrame);
    // Mouse axes scale the movement by 0.1 without the frame time: 3 * 0.1 = 0.3, and the wheel's
    // y of 2 gives 0.2. The raw wheel value is scaled as well.
    EXPECT_FLOAT_EQ(Input().GetAxis("Mouse X"), 0.3f);
    EXPECT_FLOAT_EQ(Input().GetAxisRaw("Mouse ScrollWheel"), 0.2f);
    // Movement, scroll and typed text belong to one frame and go; held keys, the mouse position
    // and the axis values stay.
    Input().EndFrame();
    EXPECT_TRUE(Input().GetKey(Key("w")));
    EXPECT_FALSE(Input().GetKeyDown(Key("w")));
    EXPECT_EQ(Input().GetMouseDelta().x, 0.0f);
    EXPECT_EQ(Input().GetScrollDelta().y, 0.0f);
    EXPECT_EQ(Input().GetMousePosition().y, 20.0f);
    EXPECT_TRUE(Input().GetInputString().empty());
    EXPECT_GT(Input().GetAxes()[1].value, 0.0f) << "axis values stay";

    // Pressed just before the call, so that a fresh down mark has to be cleared along with the
    // older held key.
    Input().SetKeyState(Key("s"), true);
    // Drops keys, marks, axis values and joystick values together, but leaves the mouse position
    // where it was.
    Input().CheckConsistency();
    EXPECT_FALSE(Input().GetKey(Key("w")));
    EXPECT_FALSE(Input().GetKeyDown(Key("s")));
    EXPECT_EQ(Input().GetAxes()[1].value, 0.0f);
    EXPECT_EQ(Input().GetJoystickAxis(2, 4), 0.0f);
    EXPECT_EQ(Input().GetMousePosition().x, 10.0f);
}

TEST_F(InputManagerTest, QuitApplicationSetsBothFlagsAndTheCode)
{
    // The call names no manager, so the request has to reach the one that SetUp put in the manager
    // slot.
    QuitApplication(3);
    EXPECT_TRUE(Input().ShouldQuit());
    EXPECT_TRUE(Input().ShouldStop());
    EXPECT_EQ(Input().GetExitCode(), 3);
}
} // namespace
