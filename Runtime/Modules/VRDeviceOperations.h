#pragma once
// The VR device's operations in slot order, one entry per virtual slot after
// the two destructor slots (slot 2 up to slot 133). IVRDevice declares them
// from this list, and the device shim builds its forwarders and callback
// entries from the same list, so the order here is the binary order that
// entry indices rely on.
//
// QUARN_VR_DEVICE_OPERATION(slot, Result, Name, Parameters, Arguments, Qualifier, Default)
//   Parameters: the parenthesised parameter list, with names.
//   Arguments:  the parenthesised names, to forward a call.
//   Qualifier:  const or nothing.
//   Default:    the body of IVRDevice's own answer (a return statement, or
//               nothing for void): what an implementation that leaves the
//               operation out answers.
#define QUARN_VR_DEVICE_OPERATIONS(X) \
    X(2, void, Shutdown, (), (), , ) \
    X(3, bool, GetActive, (), (), const, return false;) \
    X(4, void*, CreateWindowContext, (uint64_t parameter), (parameter), , return nullptr;) \
    X(5, bool, GetDefinitionFlag787, (), (), const, return false;) \
    X(6, bool, GetDefinitionFlag788, (), (), const, return false;) \
    X(7, bool, GetDefinitionFlag789, (), (), const, return false;) \
    X(8, bool, GetDefinitionFlag785, (), (), const, return false;) \
    X(9, int32_t, GetEyeDepthFormat, (), (), const, return 2;) \
    X(10, bool, GetDefinitionFlag786, (), (), const, return false;) \
    X(11, void, StopIfActive, (), (), , ) \
    X(12, uint64_t, CreateEyeSurfaceResource, (uint64_t a, RenderSurfaceBase* surface, bool* outFlag, uint64_t b), \
      (a, surface, outFlag, b), , return 0;) \
    X(13, bool, ReleaseEyeSurfaceResource, (RenderSurfaceBase * surface), (surface), , return false;) \
    X(14, void, RequestEyeTextureRebuild, (), (), , ) \
    X(15, bool, GetDefinitionFlag790, (), (), const, return false;) \
    X(16, uint64_t, CallDefinitionEntry848, (uint64_t a, uint64_t b), (a, b), , return 0;) \
    X(17, uint64_t, CallDefinitionEntry856, (uint64_t a, uint64_t b), (a, b), , return 0;) \
    X(18, void, BeginFrame, (), (), , ) \
    X(19, void, Update, (), (), , ) \
    X(20, void, FixedUpdate, (), (), , ) \
    X(21, void, DrawOcclusionMesh, (const Rectf* viewport), (viewport), , ) \
    X(22, void, EndFrame, (), (), , ) \
    X(23, void, AfterPresent, (), (), , ) \
    X(24, void, OnPauseChanged, (bool pausedByFocus), (pausedByFocus), , ) \
    X(25, void, NotifyCamera, (Camera * camera, uint64_t value), (camera, value), , ) \
    X(26, void, BeginEye, (Camera * camera, int32_t eye, int32_t mode), (camera, eye, mode), , ) \
    X(27, void, EndEye, (Camera * camera, int32_t eye), (camera, eye), , ) \
    X(28, void, OnCameraRendered, (Camera * camera), (camera), , ) \
    X(29, bool, AlwaysFalseA, (), (), const, return false;) \
    X(30, bool, AlwaysFalseB, (), (), const, return false;) \
    X(31, bool, GetEyeTexturesWanted, (), (), const, return false;) \
    X(32, Matrix4x4f, GetStereoViewMatrix, (const Camera& camera, int32_t eye), (camera, eye), const, \
      return Matrix4x4f::identity;) \
    X(33, Matrix4x4f, GetStereoProjectionMatrix, (const Camera& camera, int32_t eye), (camera, eye), const, \
      return Matrix4x4f::identity;) \
    X(34, void, GetStereoCullingMatrices, (const Camera& camera, Matrix4x4f* view, Matrix4x4f* projection, float* separation), \
      (camera, view, projection, separation), const, ) \
    X(35, bool, GetPluginFlag164, (), (), const, return false;) \
    X(36, bool, GetPluginFlag165, (), (), const, return false;) \
    X(37, bool, AdjustViewportForDoubleWide, (int32_t eye, int32_t layout, const Rectf* in, Rectf* out), (eye, layout, in, out), \
      const, return false;) \
    X(38, bool, IsPluginFlag176Clear, (), (), const, return false;) \
    X(39, bool, HasDeviceFieldOfView, (), (), const, return false;) \
    X(40, float, GetFieldOfView, (), (), const, return 60.0f;) \
    X(41, float, GetEyeAspectRatio, (const Rectf* normalizedViewport, int32_t eye, int32_t mode), (normalizedViewport, eye, mode), \
      const, return 1.0f;) \
    X(42, bool, DeviceSuppliesSeparation, (), (), const, return false;) \
    X(43, float, GetStereoSeparation, (), (), const, return 0.064f;) \
    X(44, float, GetRenderViewportScale, (), (), const, return 1.0f;) \
    X(45, void, SetRenderViewportScale, (float value), (value), , ) \
    X(46, float, GetEffectiveViewportScale, (), (), const, return 1.0f;) \
    X(47, float, GetOcclusionMaskScale, (), (), const, return 1.0f;) \
    X(48, void, SetOcclusionMaskScale, (float value), (value), , ) \
    X(49, void, SetRenderViewportScaleSupported, (bool supported), (supported), , ) \
    X(50, bool, GetRenderViewportScaleSupported, (), (), const, return true;) \
    X(51, uint32_t, GetEyeTextureWidth, (), (), const, return 0;) \
    X(52, uint32_t, GetEyeTextureHeight, (), (), const, return 0;) \
    X(53, bool, IsSinglePassLayout, (), (), const, return false;) \
    X(54, void, AddTrackedObject, (GameObject * object), (object), , ) \
    X(55, void, RemoveTrackedObject, (GameObject * object), (object), , ) \
    X(56, Rectf, GetViewportRect, (bool zeroOrigin), (zeroOrigin), const, return Rectf(0.0f, 0.0f, 1.0f, 1.0f);) \
    X(57, bool, GetOcclusionMeshEnabled, (), (), const, return true;) \
    X(58, void, SetOcclusionMeshEnabled, (bool enabled), (enabled), , ) \
    X(59, Vector3f, GetNodeLocalPosition, (int32_t node), (node), const, return Vector3f::zero;) \
    X(60, Quaternionf, GetNodeLocalRotation, (int32_t node), (node), const, return Quaternionf::identity;) \
    X(61, void, HandleRenderThreadEvent, (int32_t event, uint64_t argument), (event, argument), , ) \
    X(62, bool, IsSplashScreenWanted, (), (), const, return false;) \
    X(63, void, CreateSplashScreen, (), (), , ) \
    X(64, bool, UpdateSplashScreen, (), (), , return false;) \
    X(65, bool, FilterPauseChange, (int32_t current, int32_t requested), (current, requested), , return true;) \
    X(66, bool, DeviceOwnsPause, (), (), const, return false;) \
    X(67, bool, DeviceRequestsPause, (), (), const, return false;) \
    X(68, bool, PlaceSplashQuad, (Texture * texture, Vector3f * position, Vector3f * size), (texture, position, size), , \
      return false;) \
    X(69, void, CallPluginEntry400, (), (), , ) \
    X(70, void, CallPluginEntry568, (), (), , ) \
    X(71, core::string, GetDeviceName, (), (), const, return core::string();) \
    X(72, core::string, GetDeviceModel, (), (), const, return core::string();) \
    X(73, int32_t, GetStereoRenderingMode, (), (), const, return 0;) \
    X(74, float, GetRefreshRate, (), (), const, return 0.0f;) \
    X(75, float, GetAspectRatio, (), (), const, return 0.0f;) \
    X(76, bool, GetEyeTextureDescriptor, (RenderTextureDesc & desc), (desc), const, return false;) \
    X(77, RenderTexture*, GetEyeTexture, (int32_t index), (index), const, return nullptr;) \
    X(78, RenderTexture*, GetEyeTextureForEye, (int32_t eye), (eye), const, return nullptr;) \
    X(79, void, MirrorToGameView, (), (), , ) \
    X(80, int32_t, GetEyeTextureDimension, (), (), const, return 2;) \
    X(81, int32_t, GetConfiguredEyeTextureDimension, (), (), const, return 2;) \
    X(82, void, CheckAntiAliasingChange, (), (), , ) \
    X(83, void, SetProjectionZoom, (float value), (value), , ) \
    X(84, float, GetProjectionZoom, (), (), const, return 1.0f;) \
    X(85, void, CallPluginEntry504, (uint64_t value), (value), , ) \
    X(86, Vector3f, GetPlayAreaDimensions, (), (), const, return Vector3f::zero;) \
    X(87, Vector3f, GetTrackedAreaDimensions, (), (), const, return Vector3f::zero;) \
    X(88, bool, GetPlayAreaGeometry, (VRBoundaryPoints * points), (points), const, return false;) \
    X(89, bool, GetTrackedAreaGeometry, (VRBoundaryPoints * points), (points), const, return false;) \
    X(90, float, GetRenderScale, (), (), const, return 1.0f;) \
    X(91, void, SetRenderScale, (float value), (value), , ) \
    X(92, bool, HasInput, (), (), const, return false;) \
    X(93, bool, IsRenderingEye, (), (), const, return false;) \
    X(94, bool, IsDefaultViewport, (), (), const, return true;) \
    X(95, float, GetUserEyeDistance, (), (), const, return 0.0f;) \
    X(96, bool, GetMirrorToGameView, (), (), const, return false;) \
    X(97, void, SetMirrorToGameView, (bool value), (value), , ) \
    X(98, void, SetMirrorMaterial, (Material * material), (material), , ) \
    X(99, bool, GetEyeDepthWanted, (), (), const, return false;) \
    X(100, void, ResolveStereoTargets, (const StereoRenderTexture& targets, bool color), (targets, color), , ) \
    X(101, void, GetLayerLimits, (int32_t * limits), (limits), const, ) \
    X(102, bool, IsLayerRegistrationOpen, (), (), const, return false;) \
    X(103, bool, RegisterLayers, (const XRCompositorLayerRegistration* request, int32_t count), (request, count), , \
      return false;) \
    X(104, void, UpdateLayer, (int32_t index, const XRCompositorLayerUpdate& request), (index, request), , ) \
    X(105, RenderTexture*, GetLayerTexture, (int32_t index), (index), , return nullptr;) \
    X(106, bool, CanCaptureEyeImage, (), (), const, return false;) \
    X(107, void, BeginEyeImageCapture, (int32_t width, int32_t height, int32_t mode), (width, height, mode), , ) \
    X(108, Image*, EndEyeImageCapture, (), (), , return nullptr;) \
    X(109, void*, GetNativeDevice, (), (), const, return nullptr;) \
    X(110, void*, GetNativeDevice2, (), (), const, return nullptr;) \
    X(111, bool, HasXRKinds, (uint32_t mask), (mask), const, return false;) \
    X(112, bool, GetEnabled, (), (), const, return false;) \
    X(113, void, SetEnabled, (bool enable), (enable), , ) \
    X(114, bool, GetPluginFlag185, (), (), const, return false;) \
    X(115, int32_t, GetMirrorMode, (), (), const, return 0;) \
    X(116, bool, SetMirrorMode, (int32_t mode), (mode), , return false;) \
    X(117, bool, GetDevicePresent, (), (), const, return false;) \
    X(118, int32_t, GetUserPresence, (), (), const, return -1;) \
    X(119, void, CallPluginEntry432, (), (), , ) \
    X(120, void, CallPluginEntry448, (uint64_t value), (value), , ) \
    X(121, void, SetTrackingOverride, (Camera * camera, bool enable), (camera, enable), , ) \
    X(122, bool, TryGetPluginValue1, (int32_t * out), (out), const, return false;) \
    X(123, bool, TryGetPluginValue2, (int32_t * out), (out), const, return false;) \
    X(124, bool, TryGetPluginValue3, (int32_t * out), (out), const, return false;) \
    X(125, bool, GetBoundaryDimensions, (Vector3f * out, int32_t selector), (out, selector), const, return false;) \
    X(126, bool, GetBoundaryGeometry, (VRBoundaryPoints * points, int32_t selector), (points, selector), const, return false;) \
    X(127, uint64_t, CallBoundaryEntry1, (), (), , return 0;) \
    X(128, void, CallBoundaryEntry2, (uint64_t value), (value), , ) \
    X(129, uint64_t, CallBoundaryEntry4, (), (), , return 0;) \
    X(130, int32_t, CallPluginEntry440, (), (), , return 2;) \
    X(131, int32_t, GetStereoRenderingPath, (), (), const, return 0;) \
    X(132, void, BeginNativeRendering, (), (), , ) \
    X(133, void, EndNativeRendering, (), (), , )
