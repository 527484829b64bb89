#pragma once
// How the probe manager captures a realtime probe: the cubemaps it renders
// into and the capture camera set up from the probe for one render of its
// faces. Main thread only.
#include <cstdint>
#include "Runtime/Math/Color.h"

class Camera;
class ReflectionProbe;
class RenderTexture;
class Texture;

// A pooled capture: keyed by the hash of the settings that decide its textures.
struct ReflectionProbeCaptureRecord
{
    uint64_t settingsHash[2] = {0, 0};
    bool isFree = true;
    RenderTexture* captureCubemap = nullptr;
    Texture* output = nullptr;
    int32_t state = 0;
};

// The probe's HDR setting, when the device's default HDR format is a float one.
bool IsReflectionProbeHDRInUse(const ReflectionProbe& probe);
// The face size of a capture: the target's width when there is one, else
// the probe's resolution; sizes below 16 and above 2048 are clamped with a warning.
int32_t GetReflectionProbeFaceSize(const ReflectionProbe& probe, const Texture* target);
// A created cube render texture (2D for probes of other types) named after
// the probe, without depth, with mips when the device has them for cubemaps.
RenderTexture* CreateReflectionProbeTexture(const ReflectionProbe& probe, const Texture* target);
// Renders the probe (null: the sky alone) with the capture camera: a cube
// probe (type 0, or no probe) into the masked faces of the cubemap, a card
// probe (type 1) as one orthographic view of the target; other types are not
// captured. The quality level's shadow distance and the camera's clip,
// clear, mask and projection settings are put back afterwards.
void CaptureReflectionProbe(Camera& camera, RenderTexture& target, ReflectionProbe* probe, uint32_t faceMask, bool occlusionCulling);
// The probe manager's capture: the probe with its own occlusion setting.
void RenderReflectionProbeFacesWithCamera(ReflectionProbe& probe, Camera& camera, RenderTexture& target, uint32_t faceMask);
// The background a capture clears to: 8 bits per channel, opaque.
ColorRGBAf QuantizeReflectionProbeBackground(const ColorRGBAf& color);
