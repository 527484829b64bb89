/*
 * Defines the 128-bit keys under which interface tables are registered and looked up. The registry
 * compares keys by value, both halves, so the separate copy each source file gets of these
 * constants makes no difference. A plug-in asks with the same numbers, so changing one here makes
 * lookups with the old value return null.
 */
#pragma once
// Identifiers of the interfaces kept in the plug-in interface registry. The
// engine registers the graphics and profiler-callbacks interfaces itself; the
// others belong to the modules named beside them, which own their tables.
#include "Runtime/PluginInterface/PluginInterface.h"

constexpr PluginInterfaceGUID kPluginGraphicsInterfaceGUID{0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};
constexpr PluginInterfaceGUID kPluginProfilerCallbacksGUID{0x572FDB38CE3C4B1Full, 0xA6071A9A7C4F52D8ull};
// A separate key because the table is larger: it starts with the whole first table and adds two
// functions. Both keys are registered, so plug-ins asking for either one find a matching layout.
constexpr PluginInterfaceGUID kPluginProfilerCallbacksV2GUID{0x5DEB59E88F2D4571ull, 0x81E8583069A5E33Cull};

// VR module: device registration.
constexpr PluginInterfaceGUID kVRDeviceRegistrationGUID{0x3C1FEEFF22F14E65ull, 0x80CCBA4F19682DF3ull};

// XR module.
constexpr PluginInterfaceGUID kXRPreInitGUID{0x4E5EB567159F4848ull, 0x9969601F505A455Eull};
// The low half starts with a zero digit; dropping or moving it gives a different key.
constexpr PluginInterfaceGUID kXRStatsGUID{0xAB695A1C94114266ull, 0x0BDB5A1B3F7A54B8ull};
constexpr PluginInterfaceGUID kXRTraceGUID{0xC633A7C9398B4A95ull, 0xC225399ED5A2328Full};
constexpr PluginInterfaceGUID kXRCameraSubsystemGUID{0x18284232876F4701ull, 0x9FEFF8589F5F5CF4ull};
constexpr PluginInterfaceGUID kXRDepthSubsystemGUID{0x27DF4866C87A48ABull, 0xAC8AAB5A62312CD2ull};
constexpr PluginInterfaceGUID kXRDisplaySubsystemGUID{0x6122BB1CEC2E4268ull, 0xB265CE605363330Bull};
// Legacy keys differ from the current one, so a lookup under the current key never finds a table
// registered under one of these.
constexpr PluginInterfaceGUID kXRDisplaySubsystemLegacyGUIDs[] = {
    {0x2F7DE56E69394316ull, 0x965E41857933BFF9ull},
    {0xC9515D21F4CD4DB9ull, 0xB4501D74C87D7267ull},
    {0xE5777C1084284045ull, 0x95F5C39B70EA6D9Cull},
};
constexpr PluginInterfaceGUID kXRExampleSubsystemGUID{0xAB695A1C94804266ull, 0xBDB5A1B347AC54B8ull};
constexpr PluginInterfaceGUID kXRExampleSubsystemLegacyGUIDs[] = {
    {0x6785E34220AB4457ull, 0x85B31FCE2C992882ull},
    {0xD45336C924AF4DC4ull, 0xB8AE8AD29BD13890ull},
};
constexpr PluginInterfaceGUID kXRExperienceSubsystemGUID{0x40C7377415074F06ull, 0x8473AC947880222Eull};
constexpr PluginInterfaceGUID kXRGestureSubsystemGUID{0xD105C52B7E154B63ull, 0xAC351D67CE924765ull};
constexpr PluginInterfaceGUID kXRInputSubsystemGUID{0x48B62A9135904F53ull, 0x80502C4C08608192ull};
// The second entry shares its high half with kXRInputSubsystemGUID and differs only in the last
// digits of the low half, 8226 against 8192, so comparing high halves alone would confuse the two.
constexpr PluginInterfaceGUID kXRInputSubsystemLegacyGUIDs[] = {
    {0x4F420C21716B48C0ull, 0xA99D839EBBF644ADull},
    {0x48B62A9135904F53ull, 0x80502C4C08608226ull},
};
constexpr PluginInterfaceGUID kXRMeshingSubsystemGUID{0x3007FD5885A346EFull, 0x9EEB2C84AA0A9DD9ull};
// A single key, not an array like the other legacy lists, so code that loops over those cannot
// take it unchanged.
constexpr PluginInterfaceGUID kXRMeshingSubsystemLegacyGUID{0xAEF802F8A7A948E8ull, 0x8942B37C1A580F5Eull};
constexpr PluginInterfaceGUID kXRPlaneSubsystemGUID{0x3A154DBCC01E4E5Eull, 0xA38870231CC9D80Dull};
constexpr PluginInterfaceGUID kXRRaycastSubsystemGUID{0xDD8B50408AFB42FFull, 0x964BBBAE4AA9E383ull};
constexpr PluginInterfaceGUID kXRReferencePointSubsystemGUID{0xEE7D348631FF4B54ull, 0xB1216F4392461425ull};
constexpr PluginInterfaceGUID kXRSessionSubsystemGUID{0xEEE08C99940E493Aull, 0x88DE7AF342E14469ull};

// iOS platform layer: Metal device access, versions 1 and 2.
constexpr PluginInterfaceGUID kMetalDeviceAccessGUID{0x992C8EAEA95811E5ull, 0x9A62C4B5B9876117ull};
constexpr PluginInterfaceGUID kMetalDeviceAccessV2GUID{0x29F8F3D03833465Eull, 0x92138551C15D823Dull};
