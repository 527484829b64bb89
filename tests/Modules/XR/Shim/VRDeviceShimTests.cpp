// The VR device shim: installing on the first replaced entry, forwarding to
// the wrapped device, the exchanged entry pairs and uninstalling.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/XR/Shim/VRDeviceShim.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Replaces single entries of the VR device shim with recording functions and checks which calls
// reach them, which reach the wrapped device and which get an empty default. The recorders append
// their user data to gCalls, so a test reads from its tags which entries ran and in what order.
// The first replaced entry installs the shim as the registered device and the last reset removes
// it. WrappedDevice answers with values unlike the defaults, so forwarding can be seen. Shim and
// registered device are process-wide, and the fixture puts both back after each test.
struct WrappedDevice : IVRDevice
{
    void BeforeSceneLoad() override {}
    float GetStereoSeparation() const override { return 0.5f; }
    bool GetActive() const override { return true; }
};

std::vector<intptr_t> gCalls;
void RecordVoid(void* userData)
{
    gCalls.push_back(reinterpret_cast<intptr_t>(userData));
}
// The 7 is there to show that the entry's result travels back through the shim to the caller.
int32_t RecordInt(void* userData)
{
    gCalls.push_back(reinterpret_cast<intptr_t>(userData));
    return 7;
}
int32_t RecordIntWithArgument(void* userData, int32_t)
{
    gCalls.push_back(reinterpret_cast<intptr_t>(userData));
    return 7;
}
void RecordVoidWithValue(void* userData, uint64_t)
{
    gCalls.push_back(reinterpret_cast<intptr_t>(userData));
}

// Erases the function's type and carries the tag as a pointer that is never dereferenced. The
// compiler can no longer check the signature, so the recorder chosen must fit the entry it is set
// on.
template <class Function>
VRDeviceCallback Callback(Function function, intptr_t tag)
{
    return VRDeviceCallback{reinterpret_cast<void (*)()>(function), reinterpret_cast<void*>(tag)};
}

class VRDeviceShimTest : public ::testing::Test
{
protected:
    void SetUp() override { gCalls.clear(); }
    void TearDown() override
    {
        // Uninstalling registers the wrapped device again, and that device is a local of a
        // finished test body. The registered device must therefore be set to null after it, not
        // before.
        GetIVRDeviceShim().UninstallForTests();
        SetIVRDevice(nullptr);
    }
};
} // namespace

// With nothing wrapped, entries that were not replaced answer with neutral values: false, an empty
// name, the identity rotation and zero sizes.
TEST_F(VRDeviceShimTest, WithoutADeviceTheFirstCallbackInstallsAndDefaultsAnswerEmpty)
{
    IVRDeviceShim& shim = GetIVRDeviceShim();
    ASSERT_EQ(GetIVRDevice(), nullptr);
    shim.SetCallback(12, Callback(&RecordVoid, 41));
    ASSERT_TRUE(shim.IsInstalled());
    IVRDevice* registered = GetIVRDevice();
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(shim.GetWrappedDevice(), nullptr);
    // An entry's index is its slot minus 2, so slot 14 reaches the callback set at index 12.
    registered->RequestEyeTextureRebuild(); // slot 14
    EXPECT_EQ(gCalls, std::vector<intptr_t>{41});
    registered->Shutdown(); // slot 2: nothing wrapped, nothing done
    EXPECT_FALSE(registered->GetActive());
    EXPECT_EQ(registered->GetDeviceName(), core::string());
    const Quaternionf rotation = registered->GetNodeLocalRotation(2);
    EXPECT_FLOAT_EQ(rotation.w, 1.0f);
    const Vector3f area = registered->GetPlayAreaDimensions();
    EXPECT_EQ(area.x + area.y + area.z, 0.0f);
    EXPECT_EQ(GetLegacyVRDeviceFromShim(), nullptr);
}

// The legacy device is the same before and after the installation, although the registered device
// has become the shim.
TEST_F(VRDeviceShimTest, DefaultsForwardAndTheLastResetBringsTheEarlierDeviceBack)
{
    WrappedDevice device;
    SetIVRDevice(&device);
    IVRDeviceShim& shim = GetIVRDeviceShim();
    EXPECT_EQ(GetLegacyVRDeviceFromShim(), &device);
    shim.SetCallback(5, Callback(&RecordVoid, 1));
    shim.SetCallback(9, Callback(&RecordVoid, 2));
    ASSERT_NE(GetIVRDevice(), &device);
    EXPECT_EQ(GetLegacyVRDeviceFromShim(), &device);
    EXPECT_FLOAT_EQ(GetIVRDevice()->GetStereoSeparation(), 0.5f) << "a default entry forwards";
    EXPECT_TRUE(GetIVRDevice()->GetActive());
    // One of two replaced entries is reset, so the shim stays installed; only the reset of entry 9
    // empties it and registers the earlier device again.
    shim.ResetCallback(5);
    EXPECT_TRUE(shim.IsInstalled());
    shim.ResetCallback(9);
    EXPECT_FALSE(shim.IsInstalled());
    EXPECT_EQ(GetIVRDevice(), &device);
    shim.ResetCallback(9); // not installed: nothing
    EXPECT_EQ(GetIVRDevice(), &device);
}

TEST_F(VRDeviceShimTest, TheExchangedSlotsCallTheirEntries)
{
    IVRDeviceShim& shim = GetIVRDeviceShim();
    // Two pairs break the slot minus 2 rule: slot 80 uses entry 79 and slot 81 entry 78, slot 119
    // uses entry 118 and slot 120 entry 117. Under the plain rule the recorded tags would come out
    // swapped within each pair.
    shim.SetCallback(79, Callback(&RecordInt, 79));
    shim.SetCallback(78, Callback(&RecordInt, 78));
    shim.SetCallback(118, Callback(&RecordVoid, 118));
    shim.SetCallback(117, Callback(&RecordVoidWithValue, 117));
    shim.SetCallback(76, Callback(&RecordIntWithArgument, 76));
    IVRDevice* registered = GetIVRDevice();
    EXPECT_EQ(registered->GetEyeTextureDimension(), 7);           // slot 80
    EXPECT_EQ(registered->GetConfiguredEyeTextureDimension(), 7); // slot 81
    registered->CallPluginEntry432();                             // slot 119
    registered->CallPluginEntry448(3);                            // slot 120
    EXPECT_EQ(gCalls, (std::vector<intptr_t>{79, 78, 118, 117}));
    // The table has entries 0 to 129 for slots 2 to 131; slots on either side of that range give
    // -1.
    static_assert(VRDeviceShimEntryForSlot(2) == 0 && VRDeviceShimEntryForSlot(131) == 129);
    static_assert(VRDeviceShimEntryForSlot(132) == -1 && VRDeviceShimEntryForSlot(1) == -1);
}

TEST_F(VRDeviceShimTest, AnIndexOutsideTheTableIsLoggedAndIgnored)
{
    IVRDeviceShim& shim = GetIVRDeviceShim();
    ScopedLogCapture capture;
    // 130 is the first index past the end and -1 the last before the start. Neither may install
    // the shim.
    shim.SetCallback(130, Callback(&RecordVoid, 1));
    shim.SetCallback(-1, Callback(&RecordVoid, 1));
    EXPECT_FALSE(shim.IsInstalled());
    shim.SetCallback(3, Callback(&RecordVoid, 1));
    // The reset outside the table is the third message, and it must leave the shim installed for
    // the valid entry 3.
    shim.ResetCallback(200);
    EXPECT_TRUE(shim.IsInstalled());
    EXPECT_EQ(capture.CountContaining("callback index out of range"), 3u);
}

// The VR module destroyed the wrapped device while the shim held it: the
// shim no longer hands it out, and uninstalling registers no device.
TEST_F(VRDeviceShimTest, AForgottenWrappedDeviceIsNotRegisteredAgain)
{
    WrappedDevice device;
    SetIVRDevice(&device);
    IVRDeviceShim& shim = GetIVRDeviceShim();
    shim.SetCallback(5, Callback(&RecordVoid, 1));
    shim.ForgetWrappedDevice(&device);
    EXPECT_EQ(shim.GetWrappedDevice(), nullptr);
    // The wrapped device answers true, so false shows that the call is no longer forwarded and
    // gets the default.
    EXPECT_FALSE(GetIVRDevice()->GetActive());
    shim.ResetCallback(5);
    EXPECT_FALSE(shim.IsInstalled());
    EXPECT_EQ(GetIVRDevice(), nullptr);
}
