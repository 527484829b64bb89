/*
 * Replaces the drawing, filtering and blending behind probe refreshes with callbacks that write a
 * line of text, so tests can check which work was done and in what order. Callbacks and event
 * listener capture nothing and reach their results through one static record, which SetUp replaces
 * with an empty one. SetUp prepares the world, the graphics caps and the manager before it
 * installs them, and TearDown removes them before it empties the manager. Probes made by MakeProbe
 * join the manager when their game object is activated.
 */
#pragma once
// Reflection probes on active game objects over the null device, with the
// manager emptied around each test and its drawing calls recorded.
#include <string>
#include <vector>
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"

class ReflectionProbeTest : public CameraRenderTest
{
public:
    struct Recorded
    {
        std::vector<std::string> calls;
        std::vector<std::pair<const ReflectionProbe*, int32_t>> events;
    };
    static Recorded& Record()
    {
        static Recorded recorded;
        return recorded;
    }

protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        // Playing: awaking realtime probes follows their refresh mode.
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        // Reset turns HDR on, and a realtime probe that awakes without a float format here logs a
        // warning and loses HDR.
        GetGraphicsCaps().defaultFormats[kDefaultFormatHDR] = FirstFloatFormat();
        GetReflectionProbes().Clear();
        Record() = Recorded();
        ReflectionProbeCaptureCalls calls;
        // Writes the probe's name, the face mask and the target width: mask 1 on a 128-wide target
        // for a probe named "A" gives "faces A 1 128".
        calls.renderFaces = [](ReflectionProbe& probe, Camera&, RenderTexture& target, uint32_t mask) {
            Record().calls.push_back(std::string("faces ") + probe.GetName() + " " + std::to_string(mask) + " " +
                                     std::to_string(target.GetDataWidth()));
        };
        calls.convolve = [](RenderTexture*, RenderTexture*, int32_t, uint32_t, int32_t first, int32_t last, bool) {
            Record().calls.push_back("filter " + std::to_string(first) + " " + std::to_string(last));
            return 0;
        };
        calls.blend = [](Texture*, Texture*, RenderTexture*, float) {
            Record().calls.push_back("copy");
            return true;
        };
        SetReflectionProbeCaptureCalls(&calls);
        SetReflectionProbeEventListener([](ReflectionProbe& probe, int32_t event) { Record().events.emplace_back(&probe, event); });
    }
    void TearDown() override
    {
        // Dropped first, so emptying the manager adds no leave events to the record.
        SetReflectionProbeEventListener(nullptr);
        SetReflectionProbeCaptureCalls(nullptr);
        GetReflectionProbes().Clear();
        SetIsWorldPlaying(m_WasPlaying);
        CameraRenderTest::TearDown();
    }

    static uint32_t FirstFloatFormat()
    {
        // Starts at 1 because 0 is the result when no float format is found.
        for (uint32_t format = 1; format < kGraphicsFormatCount; ++format)
        {
            if (IsFloatFormat(format))
                return format;
        }
        return 0;
    }

    // A probe on an active game object at the position; realtime probes refresh on request unless asked otherwise.
    static ReflectionProbe* MakeProbe(const char* name, int32_t mode = kReflectionProbeRealtime,
                                      int32_t refreshMode = kReflectionProbeRefreshViaScripting, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->SetName(name);
        Transform* transform = NewRegisteredObject<Transform>();
        go->AddComponentInternal(transform);
        transform->SetPosition(position);
        ReflectionProbe* probe = NewRegisteredObject<ReflectionProbe>();
        probe->Reset();
        probe->SetMode(mode);
        probe->SetRefreshMode(refreshMode);
        go->AddComponentInternal(probe);
        // Activation comes last because it awakes the probe, and awaking acts on the mode, refresh
        // mode and HDR setting. Set after this point, they would miss the HDR check and the first
        // refresh decision.
        go->SetSelfActive(true);
        return probe;
    }
    static std::vector<std::string>& Calls() { return Record().calls; }

    bool m_WasPlaying = false;
};
