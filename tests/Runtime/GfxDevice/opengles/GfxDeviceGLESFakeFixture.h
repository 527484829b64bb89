/*
 * Stands a real device between a fake GL below and a fake shell beside it, with one log for both,
 * so a test can check the order of shell calls, plug-in events and GL calls together. The shell is
 * a table of plain functions, so what it answers lives in globals, which SetUp() resets. SetUp()
 * stops short of making the device: a test changes the answers or the GL limits first and then
 * calls Create(). TearDown() destroys the device before it takes the shell and the callback away.
 */
#pragma once
// The OpenGL ES device on the recording GL, made through its factory with a
// recording shell whose calls go into the recording GL's log
// ("shell.PresentFrame()"), as do the plug-ins' device events
// ("plugins.DeviceEvent(0)").
#include <gtest/gtest.h>
#include <GLES3/gl32.h>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceEvents.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxResourceReload.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESShell.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/CommandLine.h"
#include "tests/Support/FakeGL.h"

namespace gles_fake_device
{
// The recording shell: each call goes into the recording GL's log.
inline int32_t gRecordingShellAPI = 3;
// Answer of RecordingCreateMaster(). With false, creating the context fails, though the call is
// still logged.
inline bool gRecordingShellHasContext = true;
inline bool gRecordingShellContextLost = false;
inline std::vector<int32_t> gRecordedDeviceEvents;

inline FakeGL* RecordingGL()
{
    return &FakeGL::Get();
}

// A query that leaves no entry in the log, like RecordingCurrentContext() and
// RecordingContextValid().
inline int32_t RecordingSelectedAPI()
{
    return gRecordingShellAPI;
}

inline bool RecordingCreateMaster(int32_t api)
{
    RecordingGL()->Record("shell.CreateMasterGraphicsContext", {std::to_string(api)});
    return gRecordingShellHasContext;
}

inline bool RecordingMakeCurrent()
{
    RecordingGL()->Record("shell.MakeMasterContextCurrent", {});
    return true;
}

inline void RecordingClearCurrent()
{
    RecordingGL()->Record("shell.ClearCurrentContext", {});
}

// Turns the fake's context number into a pointer, so number 0 reads as no current context.
inline void* RecordingCurrentContext()
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(RecordingGL()->currentContext));
}

inline void RecordingRelease()
{
    RecordingGL()->Record("shell.ReleaseMasterGraphicsContext", {});
}

inline void RecordingPresent()
{
    RecordingGL()->Record("shell.PresentFrame", {});
}

inline bool RecordingContextLost()
{
    RecordingGL()->Record("shell.CheckContextLost", {});
    return gRecordingShellContextLost;
}

inline bool RecordingContextValid()
{
    return true;
}

// The entries are matched by position. Several share a signature, for example clear, release and
// present, so swapping two of them would still compile.
const GfxDeviceGLESShell kRecordingShell = {
    &RecordingSelectedAPI, &RecordingCreateMaster, &RecordingMakeCurrent,  &RecordingClearCurrent, &RecordingCurrentContext,
    &RecordingRelease,     &RecordingPresent,      &RecordingContextLost, &RecordingContextValid,
};

inline void RecordDeviceEvent(int32_t eventType)
{
    gRecordedDeviceEvents.push_back(eventType);
    RecordingGL()->Record("plugins.DeviceEvent", {std::to_string(eventType)});
}

class GfxDeviceGLESFakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGraphicsCapsForTests();
        ResetGraphicsCapsGLESForTests();
        gRecordingShellAPI = 3;
        gRecordingShellHasContext = true;
        gRecordingShellContextLost = false;
        gRecordedDeviceEvents.clear();
        // Registered before a device exists, so events sent while it is being created are recorded
        // as well.
        GlobalCallbacks::Get().gfxDeviceEvent.Register(&RecordDeviceEvent);
        SetGfxDeviceGLESShell(&kRecordingShell);
        m_Fake.SetInteger(GL_MAJOR_VERSION, 3);
        m_Fake.SetInteger(GL_MINOR_VERSION, 2);
        m_Fake.version = "OpenGL ES 3.2 Fake";
    }
    void TearDown() override
    {
        // Destroyed first, while the shell and the event callback are still in place for the calls
        // its destruction makes.
        Destroy();
        SetGfxDeviceGLESShell(nullptr);
        GlobalCallbacks::Get().gfxDeviceEvent.Unregister(&RecordDeviceEvent);
        ResetCommandLineForTests();
        ResetGfxDeviceEventsForTests();
        // Takes a pending reload request and drops it, so it does not reach the next test.
        TakeRequestedGpuResourceReload();
        ResetGraphicsCapsForTests();
        ResetGraphicsCapsGLESForTests();
        BuildGLESExtensionSets(nullptr, 0);
    }

    // The fixture owns the device. Destroy() has to come before a second Create(), which
    // overwrites the pointer.
    GfxDeviceGLES* Create(int32_t type = kGfxRendererOpenGLES3x)
    {
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(type));
        return m_Device;
    }
    void Destroy()
    {
        if (!m_Device)
            return;
        // The memory carries the kMemGfxDevice label, so the destructor is called by hand and the
        // memory freed under that label instead of with delete. Clearing the pointer lets a test
        // call Destroy() itself before TearDown() does.
        m_Device->~GfxDeviceGLES();
        FreeMemory(m_Device, kMemGfxDevice);
        m_Device = nullptr;
    }

    FakeGL m_Fake;
    GfxDeviceGLES* m_Device = nullptr;
};

} // namespace gles_fake_device
