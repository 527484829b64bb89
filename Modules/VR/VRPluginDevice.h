#pragma once
// The record a VR device plug-in fills when its device is initialised, and
// the numbered events the device sends it. Both are the binary interface
// shared with device plug-ins: offsets, widths and the little-endian byte
// order are fixed, so every field's offset is checked below.
#include <cstddef>
#include <cstdint>
#include "Runtime/Modules/VRInputRecords.h"

class IVRDevice;

// Events handed to the plug-in's event entry point (VRPluginDevice::onEvent);
// the argument each one carries is named beside it.
enum VRDeviceEvent : int32_t
{
    kVRDeviceEventUpdate = 0,               // per-frame update begins [frame index]
    kVRDeviceEventFixedUpdate = 1,          // fixed update [0]
    kVRDeviceEventGraphicsDrained = 2,      // the graphics device was drained [0]
    kVRDeviceEventFrameBegin = 3,           // frame begins, after the graphics device [frame index]
    kVRDeviceEventViewportScale = 4,        // render viewport scale [f32 bits]
    kVRDeviceEventFirstEye = 5,             // first eye of the frame [frame index]
    kVRDeviceEventFrameBeginDone = 6,       // frame begin finished [0]
    kVRDeviceEventCameraNotification = 7,   // camera notification [value]
    kVRDeviceEventFrameSubmitted = 8,       // frame submitted [frame index]
    kVRDeviceEventAfterPresent = 9,         // after present [frame index]
    kVRDeviceEventRenderingStarts = 10,     // rendering starts [0]
    kVRDeviceEventRenderingStarted = 11,    // rendering started, graphics drained [0]
    kVRDeviceEventRenderingStopped = 12,    // rendering stopped [0]
    kVRDeviceEventRenderScale = 13,         // render scale changed [f32 bits]
    kVRDeviceEventMirrorChanged = 14,       // mirror setting changed [new value]
    kVRDeviceEventRecenter = 15,            // recentre request [0]
    kVRDeviceEventShutdown = 16,            // shutdown [0]
    kVRDeviceEventPauseChanged = 17,        // application pause changed [1 when by focus loss]
};

// Events sent through the graphics device, which hands them to the device's
// render-thread event entry point.
enum VRGfxDeviceEvent : int32_t
{
    kVRGfxEventFrameBegin = 0,          // [frame index]
    kVRGfxEventEyeEnd = 1,              // [eye]
    kVRGfxEventFrameSubmitted = 2,      // [frame index]
    kVRGfxEventAfterPresent = 3,        // [frame index]
    kVRGfxEventRenderingStarts = 4,
    kVRGfxEventRenderingStops = 5,
    kVRGfxEventPauseChanged = 6,        // [flag]
    kVRGfxEventViewportScale = 7,
    kVRGfxEventFirstEye = 8,            // [frame index]
    kVRGfxEventShutdown = 9,
    kVRGfxEventFirstFrame = 10,
};

constexpr size_t kVRNameLength = 64;

// The eye texture settings the device declares (copied whole by the eye texture set).
struct VREyeTextureDescription
{
    uint32_t supportedModes;   // 112
    uint32_t width;            // 116
    uint32_t height;           // 120
    uint32_t layouts;          // 124: 0 = the device needs no eye textures
    uint32_t colorFormat;      // 128
    uint32_t depthFormat;      // 132
    uint32_t flags;            // 136: bit 1 multiview may use an array, bit 4 wants depth, bit 5 creation flag
};
static_assert(sizeof(VREyeTextureDescription) == 28, "eye texture description layout");

// The eye surface the device asks the plug-in to back (createEyeSurfaceResource).
struct VREyeSurfaceDescription
{
    uint32_t width, height, samples;
    uint8_t format;
    uint8_t kind;   // 1 a surface with flag bit 2, else 2 a colour surface, else 0 depth
};

struct VRPluginOptionalValue
{
    uint32_t valid;
    int32_t value;
};

struct VRViewportRect
{
    float x, y, width, height;
};

struct VRPluginDevice
{
    char modelName[kVRNameLength];   // nul-terminated; zeroed when the device disconnects
    float fieldOfView;               // degrees
    float aspectRatio;
    float leftEyeRect[4];            // in the mirror source, normalised x, y, width, height
    float rightEyeRect[4];
    float refreshRate;               // hertz
    uint32_t frameIndex;
    VREyeTextureDescription eyeTextures;
    uint32_t headDeviceId;           // the head-mounted input device's id
    int32_t distortionColumns;
    int32_t distortionRows;
    int32_t mirrorMode;              // 0 no mirror copy, 4 copy without eye rectangles, up to 5
    uint8_t mirrorModeLocked;
    uint8_t reserved157[3];
    uint8_t fitWholeEye;             // the mirror letterboxes an eye instead of cropping it
    uint8_t reserved161[3];
    uint8_t flag164;
    uint8_t flag165;
    uint8_t reserved166[2];
    uint32_t presentMode;            // 1 drain after submit, 2 fence after present
    uint32_t nativeBracketing;       // 1 or 2
    uint8_t flag176;
    uint8_t reverseEyeOffset;
    uint8_t tracksEyePoses;
    uint8_t suppliesFieldOfView;
    uint8_t suppliesAspectRatio;
    uint8_t flag181;
    uint8_t eyeRectsValid;
    uint8_t handlesPauses;
    uint8_t ownsPause;
    uint8_t cannotUnload;
    uint8_t updateWhenInactive;
    uint8_t reserved187;
    VRPluginOptionalValue optionalValues[3];
    float renderScaleOffset;         // the render scale starts at 1 + this
    void* nativeDevice;
    void* nativeDevice2;
    int32_t compositorLayerCount;
    int32_t texturesPerLayer;

    void (*onEvent)(int32_t event, uint64_t argument);
    void (*onRenderThreadEvent)(int32_t event, uint64_t argument, const void* nativeTable);
    void (*updateNodeStates)(void* records, int32_t count);
    void (*refreshDeviceInfo)(VRPluginDevice* device, uint64_t token);
    uint64_t (*createEyeSurfaceResource)(uint32_t eyeIndex, uint32_t textureIndex, uint64_t a, void* nativeTextures,
                                         const void* descriptor, uint64_t b);
    bool (*releaseEyeSurfaceResource)(uint32_t eyeIndex, uint32_t textureIndex, uint8_t depth);
    void (*cameraPose)(bool flag, void* object, float a, float b);
    bool (*getProjection)(int32_t eye, float* matrix, float nearPlane, float farPlane);
    bool (*getCullingMatrices)(float* view, float* projection, float separation);
    bool (*wantsPause)();
    bool (*wantsQuit)();
    void (*waitWhilePaused)();
    void (*getOcclusionMesh)(int32_t eye, void* vertices, void* indices, void* count);
    // The eye's grid of columns x rows vertices, row by row: positions in the
    // unit square (y up), texture coordinates, two triangles per cell.
    void (*getDistortionMesh)(int32_t eye, int32_t columns, int32_t rows, float* positions, float* uvs, int32_t* indices);
    // Whether the grids changed since last asked; given the mirror's material.
    bool (*takeDistortionChanged)(const void* material);
    void (*occlusionMaskScaleChanged)(float scale);
    void (*beforeOcclusionMesh)(int32_t eye);
    void (*trackedObjectAdded)(int32_t id, void* position, void* rotation);
    void (*nodeStateReset)();
    bool (*placeSplashQuad)(void* texture, float* position, float* size);
    void (*entry400)();
    void (*describeInputDevice)(uint32_t deviceId, IQuarnXRInputDeviceDefinition* definition);
    void (*controllerList)(void* records, int32_t count);
    bool (*wantsRestart)();
    void (*entry432)();
    int32_t (*entry440)();
    void (*entry448)(uint64_t value);
    int32_t (*userPresence)();
    void* boundary[5];
    void (*entry504)(uint64_t value);
    bool (*hapticImpulse)(int32_t id, int32_t channel, float amplitude, float duration);
    bool (*hapticBuffer)(int32_t id, int32_t channel, const uint8_t* bytes, uint32_t length);
    void (*hapticStop)(int32_t id);
    void* reserved536;
    bool (*hapticCapabilities)(int32_t id, VRHapticCapabilities* out);
    // Samples the device can still take and samples it holds queued.
    bool (*hapticPlaybackState)(int32_t id, int32_t channel, uint32_t* freeSamples, uint32_t* queuedSamples);
    VRViewportRect (*viewportRect)(IVRDevice* device, bool zeroOrigin);
    void (*entry568)();
    bool (*layerRegistrationAccepted)(int32_t count);
    void (*submitLayers)(void* records, int32_t count);
};

#define QUARN_VR_PLUGIN_OFFSET(field, offset) \
    static_assert(offsetof(VRPluginDevice, field) == offset, "VRPluginDevice::" #field)
QUARN_VR_PLUGIN_OFFSET(modelName, 0);
QUARN_VR_PLUGIN_OFFSET(fieldOfView, 64);
QUARN_VR_PLUGIN_OFFSET(aspectRatio, 68);
QUARN_VR_PLUGIN_OFFSET(leftEyeRect, 72);
QUARN_VR_PLUGIN_OFFSET(rightEyeRect, 88);
QUARN_VR_PLUGIN_OFFSET(refreshRate, 104);
QUARN_VR_PLUGIN_OFFSET(frameIndex, 108);
QUARN_VR_PLUGIN_OFFSET(eyeTextures, 112);
QUARN_VR_PLUGIN_OFFSET(eyeTextures.width, 116);
QUARN_VR_PLUGIN_OFFSET(eyeTextures.height, 120);
QUARN_VR_PLUGIN_OFFSET(eyeTextures.layouts, 124);
QUARN_VR_PLUGIN_OFFSET(eyeTextures.flags, 136);
QUARN_VR_PLUGIN_OFFSET(distortionColumns, 144);
QUARN_VR_PLUGIN_OFFSET(distortionRows, 148);
QUARN_VR_PLUGIN_OFFSET(mirrorMode, 152);
QUARN_VR_PLUGIN_OFFSET(mirrorModeLocked, 156);
QUARN_VR_PLUGIN_OFFSET(flag164, 164);
QUARN_VR_PLUGIN_OFFSET(flag165, 165);
QUARN_VR_PLUGIN_OFFSET(presentMode, 168);
QUARN_VR_PLUGIN_OFFSET(nativeBracketing, 172);
QUARN_VR_PLUGIN_OFFSET(flag176, 176);
QUARN_VR_PLUGIN_OFFSET(reverseEyeOffset, 177);
QUARN_VR_PLUGIN_OFFSET(tracksEyePoses, 178);
QUARN_VR_PLUGIN_OFFSET(suppliesFieldOfView, 179);
QUARN_VR_PLUGIN_OFFSET(suppliesAspectRatio, 180);
QUARN_VR_PLUGIN_OFFSET(flag181, 181);
QUARN_VR_PLUGIN_OFFSET(eyeRectsValid, 182);
QUARN_VR_PLUGIN_OFFSET(handlesPauses, 183);
QUARN_VR_PLUGIN_OFFSET(ownsPause, 184);
QUARN_VR_PLUGIN_OFFSET(cannotUnload, 185);
QUARN_VR_PLUGIN_OFFSET(updateWhenInactive, 186);
QUARN_VR_PLUGIN_OFFSET(optionalValues, 188);
QUARN_VR_PLUGIN_OFFSET(optionalValues[1], 196);
QUARN_VR_PLUGIN_OFFSET(optionalValues[2], 204);
QUARN_VR_PLUGIN_OFFSET(renderScaleOffset, 212);
QUARN_VR_PLUGIN_OFFSET(nativeDevice, 216);
QUARN_VR_PLUGIN_OFFSET(nativeDevice2, 224);
QUARN_VR_PLUGIN_OFFSET(compositorLayerCount, 232);
QUARN_VR_PLUGIN_OFFSET(texturesPerLayer, 236);
QUARN_VR_PLUGIN_OFFSET(onEvent, 240);
QUARN_VR_PLUGIN_OFFSET(onRenderThreadEvent, 248);
QUARN_VR_PLUGIN_OFFSET(updateNodeStates, 256);
QUARN_VR_PLUGIN_OFFSET(refreshDeviceInfo, 264);
QUARN_VR_PLUGIN_OFFSET(createEyeSurfaceResource, 272);
QUARN_VR_PLUGIN_OFFSET(releaseEyeSurfaceResource, 280);
QUARN_VR_PLUGIN_OFFSET(cameraPose, 288);
QUARN_VR_PLUGIN_OFFSET(getProjection, 296);
QUARN_VR_PLUGIN_OFFSET(getCullingMatrices, 304);
QUARN_VR_PLUGIN_OFFSET(wantsPause, 312);
QUARN_VR_PLUGIN_OFFSET(wantsQuit, 320);
QUARN_VR_PLUGIN_OFFSET(waitWhilePaused, 328);
QUARN_VR_PLUGIN_OFFSET(getOcclusionMesh, 336);
QUARN_VR_PLUGIN_OFFSET(getDistortionMesh, 344);
QUARN_VR_PLUGIN_OFFSET(takeDistortionChanged, 352);
QUARN_VR_PLUGIN_OFFSET(occlusionMaskScaleChanged, 360);
QUARN_VR_PLUGIN_OFFSET(beforeOcclusionMesh, 368);
QUARN_VR_PLUGIN_OFFSET(trackedObjectAdded, 376);
QUARN_VR_PLUGIN_OFFSET(nodeStateReset, 384);
QUARN_VR_PLUGIN_OFFSET(placeSplashQuad, 392);
QUARN_VR_PLUGIN_OFFSET(entry400, 400);
QUARN_VR_PLUGIN_OFFSET(describeInputDevice, 408);
QUARN_VR_PLUGIN_OFFSET(controllerList, 416);
QUARN_VR_PLUGIN_OFFSET(wantsRestart, 424);
QUARN_VR_PLUGIN_OFFSET(entry432, 432);
QUARN_VR_PLUGIN_OFFSET(entry440, 440);
QUARN_VR_PLUGIN_OFFSET(entry448, 448);
QUARN_VR_PLUGIN_OFFSET(userPresence, 456);
QUARN_VR_PLUGIN_OFFSET(boundary, 464);
QUARN_VR_PLUGIN_OFFSET(entry504, 504);
QUARN_VR_PLUGIN_OFFSET(hapticImpulse, 512);
QUARN_VR_PLUGIN_OFFSET(hapticBuffer, 520);
QUARN_VR_PLUGIN_OFFSET(hapticStop, 528);
QUARN_VR_PLUGIN_OFFSET(hapticCapabilities, 544);
QUARN_VR_PLUGIN_OFFSET(hapticPlaybackState, 552);
QUARN_VR_PLUGIN_OFFSET(viewportRect, 560);
QUARN_VR_PLUGIN_OFFSET(entry568, 568);
QUARN_VR_PLUGIN_OFFSET(layerRegistrationAccepted, 576);
QUARN_VR_PLUGIN_OFFSET(submitLayers, 584);
#undef QUARN_VR_PLUGIN_OFFSET
static_assert(sizeof(VRPluginDevice) == 592, "VRPluginDevice is 592 bytes");
