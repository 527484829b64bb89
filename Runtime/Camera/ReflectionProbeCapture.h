#pragma once
// How the probe manager captures a realtime probe: the cubemaps it renders
// into and the capture camera set up from the probe for one render of its
// faces. Main thread only.
#include <cstdint>

class Camera;
class ReflectionProbe;
class RenderTexture;
class Texture;

// The probe's HDR setting, when the device's default HDR format is a float one.
bool IsReflectionProbeHDRInUse(const ReflectionProbe& probe);
// The face size of a capture: the target's width when there is one, else
// the probe's resolution; sizes below 16 and above 2048 are clamped with a warning.
int32_t GetReflectionProbeFaceSize(const ReflectionProbe& probe, const Texture* target);
// A created cube render texture (2D for probes of other types) named after
// the probe, without depth, with mips when the device has them for cubemaps.
RenderTexture* CreateReflectionProbeTexture(const ReflectionProbe& probe, const Texture* target);
// The camera at the probe with its clip planes, clear, mask, shadow distance
// and occlusion setting renders the masked faces into the target (one
// orthographic view for probes of other types); the camera and the quality
// level's shadow distance are put back afterwards.
void RenderReflectionProbeFacesWithCamera(ReflectionProbe& probe, Camera& camera, RenderTexture& target, uint32_t faceMask);
