#pragma once
// The ten XR frame callback lists that the XR kinds and the VR device layer
// fill, fired at fixed points of every frame, and the graphics-fence wait of
// the display kind. Main thread only.
//
//   0, 1  player-loop system "Initialization/XREarlyUpdate", 0 first
//   2     "EarlyUpdate/XRUpdate"
//   3     "FixedUpdate/XRFixedUpdate", once per fixed step
//   4     the start of "PostLateUpdate" (after the graphics-fence wait when list 9 has entries)
//   5     right after the scripts' end-of-frame calls, on rendered frames
//   6     after the present ("PostLateUpdate/PlayerSendFramePostPresent"), on rendered frames
//   7     the player's pause changes: (paused)
//   8     the display's focus changes: (focus lost)
//   9     WaitForGraphicsFence
#include <cstdint>
#include "Runtime/Core/Callbacks/CallbackArray.h"

class XRFrameCallbacks
{
public:
    static constexpr uint32_t kListCount = 10;

    XRFrameCallbacks();
    ~XRFrameCallbacks();
    XRFrameCallbacks(const XRFrameCallbacks&) = delete;
    XRFrameCallbacks& operator=(const XRFrameCallbacks&) = delete;

    CallbackArray<> earlyUpdate;        // 0
    CallbackArray<> earlyUpdateLate;    // 1
    CallbackArray<> update;             // 2
    CallbackArray<> fixedUpdate;        // 3
    CallbackArray<> frameStarted;       // 4
    CallbackArray<> frameComplete;      // 5
    CallbackArray<> postPresent;        // 6
    CallbackArray<bool> pauseChanged;   // 7
    CallbackArray<bool> focusChanged;   // 8: (focus lost)
    CallbackArray<> graphicsFencePassed; // 9

    // A new CPU fence of the graphics device becomes the pending one.
    void InsertGraphicsFence();
    // Presents now when the device's present timing is 3, waits on the
    // pending fence (inserting one when none is pending), clears it, fires list 9.
    void WaitForGraphicsFence();
    uint64_t GetPendingGraphicsFence() const { return m_PendingFence; }

    // Puts the lists' functions into their player-loop systems, frame hooks
    // and the pause list (construction does it; tests that reset those call it again).
    static void InstallFrameFunctions();

private:
    uint64_t m_PendingFence = 0;
};

// Created on first use, or at static initialisation before the other XR services.
XRFrameCallbacks& GetXRFrameCallbacks();
