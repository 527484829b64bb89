/*
 * Pairs byte offsets into GvrFunctionTable with the function pointer types used to call what is
 * stored there. A caller passes both to GvrFunctionTable::Get, which casts the stored pointer
 * without any check, so nothing but the caller's choice ties an offset to its shape. A wrong
 * pairing compiles and then calls with the wrong arguments. Several offsets share one shape:
 * DestroyObjectFn, for instance, serves both viewports and viewport lists.
 */
#pragma once
// The viewer runtime's table: entry offsets and the shapes of their calls.
#include <cstddef>
#include <cstdint>
#include "Modules/VR/Cardboard/VRDaydream.h"

// Get divides the value by the pointer size, so with 8-byte pointers kGvrDestroy = 88 selects
// entries[11]. Values must be multiples of the pointer size and stay below kEntryBytes (976),
// where the loaded byte begins. They are not consecutive, so a new entry needs its explicit
// offset.
enum GvrEntry : size_t
{
    kGvrCreate = 0,
    kGvrDestroy = 88,
    kGvrInitializeGL = 96,
    kGvrGetRecommendedViewports = 112,
    kGvrGetMaximumSize = 128,
    kGvrIsFeatureSupported = 160,
    kGvrNewViewport = 168,
    kGvrDestroyViewport = 176,
    kGvrResetSourceRect = 184,
    kGvrSetSourceRect = 192,
    kGvrGetViewportFieldOfView = 200,
    kGvrSetSourceBuffer = 256,
    kGvrSetSourceLayer = 296,
    kGvrNewViewportList = 328,
    kGvrDestroyViewportList = 336,
    kGvrGetViewportListItem = 352,
    kGvrSetViewportListItem = 360,
    kGvrNewBufferSpec = 368,
    kGvrDestroyBufferSpec = 376,
    kGvrSetBufferSize = 392,
    kGvrSetBufferSamples = 408,
    kGvrSetColorFormat = 416,
    kGvrSetDepthStencilFormat = 424,
    kGvrSetBufferLayers = 432,
    kGvrCreateSwapChain = 440,
    kGvrDestroySwapChain = 448,
    kGvrAcquireFrame = 480,
    kGvrBindFrame = 496,
    kGvrGetFramebufferObject = 512,
    kGvrSubmitFrame = 528,
    kGvrNowNanoseconds = 544,
    kGvrGetHeadPose = 552,
    kGvrApplyNeckModel = 568,
    kGvrPauseTracking = 576,
    kGvrAfterResume = 584,
    kGvrRecenter = 592,
    kGvrResumeTracking = 616,
    kGvrGetViewerVendor = 624,
    kGvrGetViewerModel = 632,
    kGvrGetEyeFromHead = 648,
    kGvrDistortPoint = 664,
};

namespace gvr
{
using CreateFn = void* (*)();
using DestroyFn = void (*)(void** context);
using ContextFn = void (*)(void* context);
using ContextListFn = void (*)(void* context, void* list);
using PackedSizeFn = uint64_t (*)(void* context);   // width low, height high
using FeatureFn = bool (*)(void* context, int32_t feature);
using NewObjectFn = void* (*)(void* context);
using DestroyObjectFn = void (*)(void** object);
using ObjectFn = void (*)(void* object);
using ObjectRectFn = void (*)(void* viewport, GvrRect rect);
using ViewportRectFn = GvrRect (*)(void* viewport);
using ObjectValueFn = void (*)(void* object, int32_t value);
using ObjectSizeFn = void (*)(void* spec, uint64_t packedSize);
using ListItemFn = void (*)(void* list, uint64_t index, void* viewport);
using CreateSwapChainFn = void* (*)(void* context, void** specs, int32_t count);
using AcquireFn = void* (*)(void* swapChain);
using FramebufferFn = uint32_t (*)(void* frame, int32_t buffer);
using SubmitFn = void (*)(void** frame, void* list, GvrMatrix headPose);
using TextFn = const char* (*)(void* context);
using NowFn = int64_t (*)();
using HeadPoseFn = GvrMatrix (*)(void* context, int64_t time);
using NeckModelFn = GvrMatrix (*)(void* context, GvrMatrix pose, float factor);
using EyeFromHeadFn = GvrMatrix (*)(void* context, int32_t eye);
using DistortFn = void (*)(void* context, int32_t eye, float* out, float x, float y);
} // namespace gvr
