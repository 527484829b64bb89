/* The XR player tests' pre-initialisation library (Plugins folder): it
   registers, through the VR device registration table, the VR device
   "testxr", backed by the XR kinds of legacy VR roles 1 and 2 (the example
   and display kinds), and two plain VR devices with one set of eye textures
   of 640 x 720 per eye: "testvr-left" mirrors the whole left eye to the
   screen, "testvr-lens" both eyes through an undistorted 2 x 2 lens grid. */
#include <stdint.h>
#include <stdio.h>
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

enum
{
    kEyeWidth = 640,
    kEyeHeight = 720,
};

/* The grid maps the unit square onto the whole eye texture; each request is
   printed on the player's console. */
static void IdentityGrid(int32_t eye, int32_t columns, int32_t rows, float* positions, float* uvs, int32_t* indices)
{
    printf("[testvr] lens grid of eye %d: %d x %d\n", eye, columns, rows);
    fflush(stdout);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
        {
            const int32_t i = r * columns + c;
            positions[i * 2] = uvs[i * 2] = (float)c / (float)(columns - 1);
            positions[i * 2 + 1] = uvs[i * 2 + 1] = (float)r / (float)(rows - 1);
        }
    for (int32_t r = 0; r + 1 < rows; ++r)
        for (int32_t c = 0; c + 1 < columns; ++c)
        {
            const int32_t corner = r * columns + c;
            const int32_t cell[6] = {corner, corner + columns, corner + 1, corner + 1, corner + columns, corner + columns + 1};
            for (int k = 0; k < 6; ++k)
                *indices++ = cell[k];
        }
}

/* The device record's eye textures (one per-eye set), mirror mode and fit. */
static void FillVRDevice(unsigned char* device, const char* model, int32_t mirrorMode, uint8_t fitWholeEye)
{
    const float refreshRate = 60.0f;
    const uint32_t eyeTextures[7] = {1, kEyeWidth, kEyeHeight, 1, 0, 0, 0};
    const int32_t grid[2] = {2, 2};
    void (*distortion)(int32_t, int32_t, int32_t, float*, float*, int32_t*) = &IdentityGrid;
    strcpy((char*)device, model);
    memcpy(device + 104, &refreshRate, sizeof(refreshRate));
    memcpy(device + 112, eyeTextures, sizeof(eyeTextures));
    memcpy(device + 144, grid, sizeof(grid));
    memcpy(device + 152, &mirrorMode, sizeof(mirrorMode));
    device[160] = fitWholeEye;
    memcpy(device + 344, &distortion, sizeof(distortion));
}

static _Bool InitializeLeftEye(unsigned char* device)
{
    FillVRDevice(device, "Test VR Left Eye", 1, 1);
    return 1;
}

static _Bool InitializeLens(unsigned char* device)
{
    FillVRDevice(device, "Test VR Lens", 5, 0);
    return 1;
}

static void RegisterVRDevice(struct VRPluginInterface* table, const char* name, _Bool (*initialize)(unsigned char*))
{
    /* The registry keeps a copy. */
    unsigned char definition[864];
    _Bool (*present)(void) = &Present;
    memset(definition, 0, sizeof(definition));
    strcpy((char*)definition, name);
    strcpy((char*)definition + 64, "TestVR");
    memcpy(definition + 800, &initialize, sizeof(initialize));
    memcpy(definition + 816, &present, sizeof(present));
    table->registerDeviceDefinition(definition);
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
    RegisterVRDevice(table, "testvr-left", &InitializeLeftEye);
    RegisterVRDevice(table, "testvr-lens", &InitializeLens);
}
