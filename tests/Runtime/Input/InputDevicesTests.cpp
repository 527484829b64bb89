#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Input/DefaultCursor.h"
#include "Runtime/Input/InputDevices.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
class InputDevicesTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearInputDevices(); }
    void TearDown() override { ClearInputDevices(); }
};

TEST_F(InputDevicesTest, FindOrAddReturnsTheExistingIndexAndAddsNothing)
{
    EXPECT_EQ(FindOrAddInputDevice("Left Hand"), 0);
    EXPECT_EQ(FindOrAddInputDevice("Right Hand"), 1);
    EXPECT_EQ(FindOrAddInputDevice("Left Hand"), 0);
    EXPECT_EQ(GetInputDeviceCount(), 2);
    // Equal bytes and equal length: a prefix is another device.
    EXPECT_EQ(FindOrAddInputDevice("Left"), 2);
    EXPECT_EQ(FindOrAddInputDevice(nullptr), -1);
    EXPECT_EQ(GetInputDeviceCount(), 3);
}

TEST_F(InputDevicesTest, SetStateChangesEveryEntryOfThatName)
{
    FindOrAddInputDevice("Head");
    FindOrAddInputDevice("Hand");
    SetInputDeviceState("Hand", 5);
    SetInputDeviceState(nullptr, 9);
    EXPECT_EQ(GetInputDeviceState(0), 0);
    EXPECT_EQ(GetInputDeviceState(1), 5);
    EXPECT_EQ(GetInputDeviceState(2), -1);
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
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gCursorTextureType, Object::GetClassType(), "CursorTexture", "", 5300, sizeof(CursorTexture), false);
        desc.init.factory = &ProduceObjectOfClass<CursorTexture>;
        RegisterRuntimeType(desc);
    }
    void TearDown() override
    {
        ResetDefaultCursor();
        ObjectModelTest::TearDown();
    }
};

TEST_F(DefaultCursorTest, TextureSetsCurrentAndDefaultNullChangesNothing)
{
    CursorTexture* texture = NewRegisteredObject<CursorTexture>();
    SetDefaultCursor(texture, Vector2f(4.0f, 6.0f));
    const DefaultCursorRecord& record = GetDefaultCursorRecord();
    EXPECT_TRUE(record.set);
    EXPECT_EQ(record.current.textureInstanceID, texture->GetInstanceID());
    EXPECT_EQ(record.defaultCursor.textureInstanceID, texture->GetInstanceID());
    EXPECT_EQ(record.current.hotspot.x, 4.0f);
    EXPECT_EQ(record.defaultCursor.hotspot.y, 6.0f);

    SetDefaultCursor(nullptr, Vector2f(1.0f, 1.0f));
    EXPECT_EQ(record.current.textureInstanceID, texture->GetInstanceID());
    EXPECT_EQ(record.current.hotspot.x, 4.0f);
}

TEST_F(DefaultCursorTest, NullTextureLeavesAFreshRecordUnset)
{
    SetDefaultCursor(nullptr, Vector2f(2.0f, 3.0f));
    const DefaultCursorRecord& record = GetDefaultCursorRecord();
    EXPECT_FALSE(record.set);
    EXPECT_EQ(record.current.textureInstanceID, 0);
    EXPECT_EQ(record.current.hotspot.x, 0.0f);
}
} // namespace
