// The motion sensors: start-up by the feature flag and the accelerometer
// frequency, the orientation turns, and the values handed to the engine.
#include "tests/Classes/SensorTestSupport.h"

namespace
{
// Checks the motion sensors through the text of the engine calls they make. A test scripts the
// hardware and the recorder's frequency, starts the sensors, pushes samples in the device's axes,
// reads, and compares what TakeCalls hands back. Hardware and the gyroscope flag have to be set
// before the start that should pick them up, while the orientation counts at the read. TakeCalls
// also empties the record, so each check sees just the calls since the last one.
class MotionSensorsTest : public SensorModuleTest
{
protected:
    static void AllSensors()
    {
        ShellMotionHardware hardware;
        hardware.accelerometer = hardware.gyroscope = hardware.deviceMotion = true;
        ShellSetMotionHardware(hardware);
    }
    static void PushAcceleration(double x, double y, double z, double timestamp)
    {
        ShellAccelerometerData data;
        data.acceleration = {x, y, z};
        data.timestamp = timestamp;
        ShellPushAccelerometerSample(data);
    }
};

struct OrientationTurnCase
{
    // 2, 3 and 4 turn the axes; 0 and 7 stand for values outside 1 to 4, which are expected to act
    // like 1.
    int orientation;
    const char* acceleration;
    const char* attitude; // of the identity
};

TEST_F(MotionSensorsTest, AccelerationAndAttitudeTurnWithTheContentOrientation)
{
    // Orientation 3 maps (x, y, z) to (-y, x, z), so 1 2 3 becomes -2 1 3; orientation 4 maps to
    // (y, -x, z), giving 2 -1 3. Attitudes are x y z w, and 0.70710677 is the sine and cosine of
    // 45 degrees, the half angle of a quarter turn about z.
    const OrientationTurnCase cases[] = {
        {1, "acceleration 1 2 3 5.5", "attitude 0 0 0 1"},
        {2, "acceleration -1 -2 3 5.5", "attitude 0 0 1 0"},
        {3, "acceleration -2 1 3 5.5", "attitude 0 0 0.70710677 -0.70710677"},
        {4, "acceleration 2 -1 3 5.5", "attitude 0 0 -0.70710677 -0.70710677"},
        {0, "acceleration 1 2 3 5.5", "attitude 0 0 0 1"},
        {7, "acceleration 1 2 3 5.5", "attitude 0 0 0 1"},
    };
    ShellUseScriptedMotion();
    StartMotionSensors();
    // One push serves all the cases: a read does not use the sample up.
    PushAcceleration(1.0, 2.0, 3.0, 5.5);
    for (const OrientationTurnCase& c : cases)
    {
        gSensorRecorder.orientation = c.orientation;
        ReadAccelerometer();
        ReadGyroscope();
        const std::vector<std::string> calls = TakeCalls();
        // One call from ReadAccelerometer and five from ReadGyroscope, so index 5 is the attitude;
        // the assert guards the indexing below.
        ASSERT_EQ(calls.size(), 6u) << c.orientation;
        EXPECT_EQ(calls[0], c.acceleration) << c.orientation;
        EXPECT_EQ(calls[5], c.attitude) << c.orientation << ": no device motion gives the turned identity";
    }
}

TEST_F(MotionSensorsTest, ReadGyroscopeMakesItsFiveCallsInOrderWithZerosWithoutData)
{
    gSensorRecorder.orientation = 3;
    ReadGyroscope();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"gyroRate 0 0 0", "motionRate 0 0 0", "userAcceleration 0 0 0", "gravity 0 0 0",
                                                     "attitude 0 0 0.70710677 -0.70710677"}))
        << "without a manager";

    AllSensors();
    SetGyroscopeFeatureEnabled(true);
    StartMotionSensors();
    ShellGyroData gyro;
    // The three vectors differ in each component, so a mixed-up source or axis shows in the text.
    gyro.rotationRate = {1.0, 2.0, 3.0};
    ShellPushGyroSample(gyro);
    ShellDeviceMotion motion;
    motion.rotationRate = {4.0, 5.0, 6.0};
    motion.userAcceleration = {7.0, 8.0, 9.0};
    motion.gravity = {0.0, -1.0, 0.0};
    motion.attitude = {0.0, 0.0, 0.0, 1.0};
    ShellPushDeviceMotion(motion);
    // Set after the pushes, yet it still turns them: gravity (0, -1, 0) is read as (-1, 0, 0).
    gSensorRecorder.orientation = 4;
    ReadGyroscope();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"gyroRate 2 -1 3", "motionRate 5 -4 6", "userAcceleration 8 -7 9", "gravity -1 0 0",
                                                     "attitude 0 0 -0.70710677 -0.70710677"}));
}

TEST_F(MotionSensorsTest, OnlyTheAccelerometerStartsUnlessTheGyroscopeFeatureIsOn)
{
    AllSensors();
    StartMotionSensors();
    // Availability tells of the hardware, not of whether the gyroscope is running.
    EXPECT_TRUE(IsGyroscopeAvailable());
    ShellGyroData gyro;
    gyro.rotationRate = {1.0, 1.0, 1.0};
    ShellPushGyroSample(gyro);
    ReadGyroscope();
    EXPECT_EQ(TakeCalls().front(), "gyroRate 0 0 0") << "the gyroscope never started";

    // A second start only (re)starts the gyroscope parts.
    SetGyroscopeFeatureEnabled(true);
    // A first start at 0 would leave the accelerometer off, so the sample read below shows that
    // this start left it alone.
    gSensorRecorder.frequency = 0;
    StartMotionSensors();
    ReadGyroscope();
    // No new push was needed: the sample from before this start is read now.
    EXPECT_EQ(TakeCalls().front(), "gyroRate 1 1 1");
    PushAcceleration(0.5, 0.0, 0.0, 1.0);
    ReadAccelerometer();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"acceleration 0.5 0 0 1"}) << "still at the first start's frequency";
}

struct AccelerometerFrequencyCase
{
    int32_t frequency;
    bool started;
    // Compared exactly; 0.0 is expected where the accelerometer never started.
    double interval;
};

TEST_F(MotionSensorsTest, TheAccelerometerRunsAtTheFrequencyAndNotBelowOnePerSecond)
{
    // The quotient is taken in float and then widened; 1.0 / 60.0 in double would differ and fail
    // the exact comparison.
    const AccelerometerFrequencyCase cases[] = {{60, true, 1.0f / 60.0f}, {1, true, 1.0}, {0, false, 0.0}, {-5, false, 0.0}};
    for (const AccelerometerFrequencyCase& c : cases)
    {
        // Without the stop, a running accelerometer would keep the previous case's frequency.
        StopMotionSensors();
        ShellUseScriptedMotion();
        gSensorRecorder.frequency = c.frequency;
        StartMotionSensors();
        PushAcceleration(0.0, 0.0, -1.0, 2.0);
        ReadAccelerometer();
        EXPECT_EQ(TakeCalls().size(), c.started ? 1u : 0u) << c.frequency;
        // The manager exists even when the frequency keeps the accelerometer off.
        ASSERT_NE(CurrentMotionManager(), nullptr);
        EXPECT_EQ(CurrentMotionManager()->IsAccelerometerActive(), c.started) << c.frequency;
        EXPECT_EQ(CurrentMotionManager()->GetAccelerometerUpdateInterval(), c.interval) << c.frequency;
    }
}

TEST_F(MotionSensorsTest, ADesktopMachineHasNoSensorsAndStopReleasesTheManager)
{
    StartMotionSensors();
    EXPECT_FALSE(IsGyroscopeAvailable());
    PushAcceleration(1.0, 0.0, 0.0, 1.0);
    ReadAccelerometer();
    EXPECT_TRUE(TakeCalls().empty());

    ShellUseScriptedMotion();
    PushAcceleration(1.0, 0.0, 0.0, 1.0);
    ReadAccelerometer();
    EXPECT_TRUE(TakeCalls().empty()) << "the manager was made without an accelerometer";
    // Hardware is looked at when the manager is made, so only a stop and a new start find the
    // accelerometer.
    StopMotionSensors();
    StartMotionSensors();
    ReadAccelerometer();
    EXPECT_EQ(TakeCalls().size(), 1u);
    StopMotionSensors();
    // With no manager this read makes no call, unlike ReadGyroscope, which still reports zeros.
    ReadAccelerometer();
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(MaxAccelerationSamplesPerFrame(), 120);
    EXPECT_FALSE(QuerySensorFlag3());
}
} // namespace
