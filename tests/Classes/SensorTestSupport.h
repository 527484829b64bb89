/*
 * Tests drive the sensor module through a table of engine calls: the outgoing entries append text
 * to one global recorder, and the query entries answer with the values a test has put there. The
 * fixture resets everything, then installs the table; afterwards it resets while the table is
 * still in place and only then removes it. A test sets the recorder's inputs, runs the module and
 * compares the lines it takes.
 */
#pragma once
// The sensor module over a recorder: every engine call it makes becomes one
// line of text, the content orientation, the accelerometer frequency and the
// clock are the test's, and the kit's motion sensors, controllers and the
// module's own state start clean.
#include <gtest/gtest.h>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>
#include "PlatformDependent/iPhonePlayer/Joysticks.h"
#include "PlatformDependent/iPhonePlayer/MotionSensors.h"
#include "Classes/SensorEngineCalls.h"
#include "Platform/Sensors/ShellGameController.h"
#include "Platform/Sensors/ShellMotion.h"
#include "Platform/Shell/ShellAssert.h"
#include "Runtime/Input/KeyCodes.h"

struct SensorRecorder
{
    std::vector<std::string> calls;
    int orientation = 1;
    int32_t frequency = 60;
    double now = 0.0;
};
// Global because the table's lambdas capture nothing; inline so that every source file including
// this header shares one recorder.
inline SensorRecorder gSensorRecorder;

inline std::string SensorNumbers(std::initializer_list<double> values)
{
    std::string text;
    for (double value : values)
    {
        // The longest result, such as -1.2345678e-308, is 15 characters, so 32 bytes hold any
        // double in this format.
        char number[32];
        // -0 reads as 0.
        std::snprintf(number, sizeof(number), "%.8g", value + 0.0);
        text += std::string(text.empty() ? "" : " ") + number;
    }
    return text;
}

inline void RecordSensorCall(const char* what, std::initializer_list<double> values)
{
    gSensorRecorder.calls.push_back(std::string(what) + " " + SensorNumbers(values));
}

// Entries are matched by position. The gyroRate, motionRate, userAcceleration and gravity entries
// have the same signature, so swapping two of them would still compile and mislabel the calls.
inline constexpr SensorEngineCalls kRecordingSensorCalls{
    [](float x, float y, float z, double t) { RecordSensorCall("acceleration", {x, y, z, t}); },
    [](float x, float y, float z) { RecordSensorCall("gyroRate", {x, y, z}); },
    [](float x, float y, float z) { RecordSensorCall("motionRate", {x, y, z}); },
    [](float x, float y, float z) { RecordSensorCall("userAcceleration", {x, y, z}); },
    [](float x, float y, float z) { RecordSensorCall("gravity", {x, y, z}); },
    [](float x, float y, float z, float w) { RecordSensorCall("attitude", {x, y, z, w}); },
    [] { return gSensorRecorder.frequency; },
    &KeyCodeFromName,
    [](int32_t key, bool pressed) {
        gSensorRecorder.calls.push_back(std::string("key ") + KeyCodeToName(key) + (pressed ? " down" : " up"));
    },
    [](int32_t joystick, int32_t axis, float value) {
        gSensorRecorder.calls.push_back("axis " + std::to_string(joystick) + "." + std::to_string(axis) + " " + SensorNumbers({value}));
    },
    [] { return gSensorRecorder.orientation; },
    [] { return gSensorRecorder.now; },
};

class SensorModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); SetSensorEngineCalls(&kRecordingSensorCalls); }
    void TearDown() override
    {
        Reset();
        SetSensorEngineCalls(nullptr);
    }
    static void Reset()
    {
        StopMotionSensors();
        SetGyroscopeFeatureEnabled(false);
        ResetShellMotion();
        ShellDisconnectAllGameControllers();
        ResetJoysticksForTests();
        // Last, so that calls the steps above make into the table are dropped as well.
        gSensorRecorder = SensorRecorder();
    }
    // The recorded calls since the last take.
    static std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        calls.swap(gSensorRecorder.calls);
        return calls;
    }
};
