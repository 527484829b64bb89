/* The XR player tests' pre-initialisation library (Plugins folder): it
   registers the VR device "testxr", backed by the XR kinds of legacy VR roles
   1 and 2 (the example and display kinds), through the VR device
   registration table. */
#include <stdint.h>
#include <string.h>

struct PluginInterfaceRegistry
{
    void* (*FindInterface)(const void* guid);
    void (*AddInterface)(const void* guid, void* pluginInterface);
    void* (*FindInterfaceByParts)(uint64_t high, uint64_t low);
    void (*AddInterfaceByParts)(uint64_t high, uint64_t low, void* pluginInterface);
};

struct VRPluginInterface
{
    void (*registerDeviceDefinition)(const void* definition);
    void (*requestEyeTextureRebuild)(void);
    _Bool (*hasXRKinds)(uint32_t mask);
};

static _Bool Initialize(unsigned char* device)
{
    const float refreshRate = 60.0f;
    strcpy((char*)device, "Test XR Display");
    memcpy(device + 104, &refreshRate, sizeof(refreshRate));
    return 1;
}

static _Bool Present(void)
{
    return 1;
}

__attribute__((visibility("default"))) void XRSDKPreInit(struct PluginInterfaceRegistry* registry)
{
    struct VRPluginInterface* table = (struct VRPluginInterface*)registry->FindInterfaceByParts(0x3C1FEEFF22F14E65ull, 0x80CCBA4F19682DF3ull);
    if (!table)
        return;
    static unsigned char definition[864];
    const uint32_t kinds = 3;
    _Bool (*initialize)(unsigned char*) = &Initialize;
    _Bool (*present)(void) = &Present;
    memset(definition, 0, sizeof(definition));
    strcpy((char*)definition, "testxr");
    strcpy((char*)definition + 64, "TestXR");
    memcpy(definition + 452, &kinds, sizeof(kinds));
    memcpy(definition + 800, &initialize, sizeof(initialize));
    memcpy(definition + 816, &present, sizeof(present));
    table->registerDeviceDefinition(definition);
}
