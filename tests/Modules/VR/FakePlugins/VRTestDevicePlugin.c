/* A fake VR device plug-in library: its load entry fetches the VR device
   registration table and registers the device "plugdevice", written byte by
   byte at the definition's fixed offsets; the device's initialise fills the
   model name and refresh rate of the device record at theirs. */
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
    const float refreshRate = 90.5f;
    strcpy((char*)device, "Plug Viewer");
    memcpy(device + 104, &refreshRate, sizeof(refreshRate));
    return 1;
}

static _Bool Present(void)
{
    return 1;
}

__attribute__((visibility("default"))) int32_t QuarnVRTestPluginLoad(struct PluginInterfaceRegistry* registry)
{
    struct VRPluginInterface* table = (struct VRPluginInterface*)registry->FindInterfaceByParts(0x3C1FEEFF22F14E65ull, 0x80CCBA4F19682DF3ull);
    if (!table)
        return 0;
    static unsigned char definition[864];
    _Bool (*initialize)(unsigned char*) = &Initialize;
    _Bool (*present)(void) = &Present;
    memset(definition, 0, sizeof(definition));
    strcpy((char*)definition, "plugdevice");
    strcpy((char*)definition + 64, "PlugDevice");
    memcpy(definition + 800, &initialize, sizeof(initialize));
    memcpy(definition + 816, &present, sizeof(present));
    table->registerDeviceDefinition(definition);
    return 1;
}
