/*
 * Checks the table that numbers named input devices after the connected controllers, and the
 * record of the default mouse cursor. Device tests replace the clock and the controller source
 * with fakes, so each refresh of the controller names can be timed and counted. Cursor tests
 * register a small texture class of their own and pass its objects to the cursor setter. Both the
 * table and the cursor record are shared by the whole process, so the fixtures put them back after
 * each test.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Input/DefaultCursor.h"
#include "Runtime/Input/InputDevices.h"
#include "Runtime/Threads/TimeTicks.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// The time handed to the table; tests move it by hand, so no test waits for a real second.
double gJoystickClock = 0.0;
double JoystickTestClock()
{
    return gJoystickClock;
}

int gFakeControllerCount = 0;
// Rises with each call of the fake count, which is how the tests tell a refresh from a lookup
// answered without one.
int gControllerCountCalls = 0;
int FakeControllerCount()
{
    ++gControllerCountCalls;
    return gFakeControllerCount;
}

// The full text for index 1 is 231 characters: 31 before the zeros and 200 zeros. It overflows the
// table's buffer, and snprintf cuts it and still ends it with a null.
void FakeControllerName(int index, char* buffer, uint64_t size)
{
    // Longer than the name buffer: the table keeps 127 bytes.
    snprintf(buffer, size, "[extended,wired] joystick %d by %0200d", index + 1, 0);
}

constexpr GameControllerSource kFakeControllers{&FakeControllerCount, &FakeControllerName};

class JoystickNameTableTest : public ::testing::Test
{
protected:
    // The sources are installed before any name is looked up, so the first refresh already sees
    // the fake clock at 10.0 and the fake controllers.
    void SetUp() override
    {
        GetJoystickNameTable().Clear();
        GetJoystickNameTable().SetControllerSource(&kFakeControllers);
        SetTimeSinceStartupSource(&JoystickTestClock);
        gJoystickClock = 10.0;
        gFakeControllerCount = 0;
        gControllerCountCalls = 0;
    }
    // Puts the default sources back, so later tests don't read this fixture's clock or
    // controllers.
    void TearDown() override
    {
        SetTimeSinceStartupSource(nullptr);
        GetJoystickNameTable().SetControllerSource(nullptr);
        GetJoystickNameTable().Clear();
    }
};

TEST_F(JoystickNameTableTest, NumbersFollowTheControllersAndTheirNamesAreReadOncePerSecond)
{
    gFakeControllerCount = 2;
    // A device's number is the controller count plus its place in the table: 2 + 0 here and 2 + 1
    // for the right hand. Registering a known name again returns the same number.
    EXPECT_EQ(RegisterInputDeviceName("Left Hand"), 2);
    EXPECT_EQ(gControllerCountCalls, 1);
    EXPECT_EQ(RegisterInputDeviceName("Right Hand"), 3);
    EXPECT_EQ(RegisterInputDeviceName("Left Hand"), 2);
    EXPECT_EQ(gControllerCountCalls, 1) << "no second refresh within the second";
    JoystickNameTable& table = GetJoystickNameTable();
    EXPECT_EQ(table.GetDeviceCount(), 2u);
    ASSERT_EQ(table.GetControllerNameCount(), 2u);
    EXPECT_EQ(std::strlen(table.GetControllerName(1)), 127u);
    EXPECT_EQ(std::string(table.GetControllerName(1)).substr(0, 29), "[extended,wired] joystick 2 b");

    // A controller goes: the next refresh, past a second after the last, lowers both numbers.
    gFakeControllerCount = 1;
    // The last refresh was at 10.0. At 11.0 exactly one second has passed and the old count of 2
    // still applies; at 11.5 the table refreshes and the numbers become 1 + 0 and 1 + 1.
    gJoystickClock = 11.0;
    EXPECT_EQ(RegisterInputDeviceName("Left Hand"), 2) << "exactly one second is not more than one";
    gJoystickClock = 11.5;
    EXPECT_EQ(RegisterInputDeviceName("Left Hand"), 1);
    EXPECT_EQ(RegisterInputDeviceName("Right Hand"), 2);
    EXPECT_EQ(table.GetLastRefreshTime(), 11.5);
}

TEST_F(JoystickNameTableTest, LookupsWithoutAddingAndTheConnectedFlag)
{
    JoystickNameTable& table = GetJoystickNameTable();
    EXPECT_EQ(table.GetIndex("Head", false), -1);
    EXPECT_EQ(gControllerCountCalls, 0) << "a miss without adding does not refresh";
    // A null name gives -1 even when adding is asked for, and the next device still gets number 0.
    EXPECT_EQ(table.GetIndex(nullptr, true), -1);
    EXPECT_EQ(RegisterInputDeviceName("Head"), 0);
    // Equal bytes and equal length: a prefix is another device.
    EXPECT_EQ(RegisterInputDeviceName("He"), 1);
    EXPECT_EQ(table.GetIndex("Head", false), 0);
    EXPECT_EQ(table.GetDeviceConnected(0), 1);
    // Only the flag of "Head" changes. The null name on the next line is ignored, as device 1
    // stays connected.
    SetInputDeviceConnected("Head", false);
    SetInputDeviceConnected(nullptr, true);
    EXPECT_EQ(table.GetDeviceConnected(0), 0);
    EXPECT_EQ(table.GetDeviceConnected(1), 1);
    // Index 2 is past the two devices; -1 sets it apart from 0, a known device that is
    // disconnected.
    EXPECT_EQ(table.GetDeviceConnected(2), -1);
    EXPECT_EQ(table.GetDeviceCount(), 2u);
}

Type gCursorTextureType;
class CursorTexture : public Object
{
public:
    CursorTexture(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    static const Type* GetClassType() { return &gCursorTextureType; }
    const Type* GetType() const override { return &gCursorTextureType; }
};

class DefaultCursorTest : public ObjectModelTest
{
protected:
    // The factory goes into the description before registration. The size and the class type given
    // here must match CursorTexture, since its objects are created through this type.
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gCursorTextureType, Object::GetClassType(), "CursorTexture", "", 5300, sizeof(CursorTexture), false);
        desc.init.factory = &ProduceObjectOfClass<CursorTexture>;
        RegisterRuntimeType(desc);
    }
    void TearDown() override
    {
        // Without this reset the next test would find the texture set here, and the fresh-record
        // test would fail.
        ResetDefaultCursor();
        ObjectModelTest::TearDown();
    }
};

TEST_F(DefaultCursorTest, TextureSetsCurrentAndDefaultNullChangesNothing)
{
    CursorTexture* texture = NewRegisteredObject<CursorTexture>();
    // One call fills both the current and the default cursor with the same texture and hotspot.
    SetDefaultCursor(texture, Vector2f(4.0f, 6.0f));
    const DefaultCursorRecord& record = GetDefaultCursorRecord();
    EXPECT_TRUE(record.set);
    EXPECT_EQ(record.current.textureInstanceID, texture->GetInstanceID());
    EXPECT_EQ(record.defaultCursor.textureInstanceID, texture->GetInstanceID());
    EXPECT_EQ(record.current.hotspot.x, 4.0f);
    EXPECT_EQ(record.defaultCursor.hotspot.y, 6.0f);

    // The hotspot passed with a null texture is dropped too: x stays 4, not 1.
    SetDefaultCursor(nullptr, Vector2f(1.0f, 1.0f));
    EXPECT_EQ(record.current.textureInstanceID, texture->GetInstanceID());
    EXPECT_EQ(record.current.hotspot.x, 4.0f);
}

TEST_F(DefaultCursorTest, NullTextureLeavesAFreshRecordUnset)
{
    // With no earlier texture the record stays unset, and the hotspot (2, 3) is not stored.
    SetDefaultCursor(nullptr, Vector2f(2.0f, 3.0f));
    const DefaultCursorRecord& record = GetDefaultCursorRecord();
    EXPECT_FALSE(record.set);
    EXPECT_EQ(record.current.textureInstanceID, 0);
    EXPECT_EQ(record.current.hotspot.x, 0.0f);
}
} // namespace
