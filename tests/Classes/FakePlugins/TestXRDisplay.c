/* The stereo player test's XR display plug-in ("testxr-display"): it asks
   for two eye textures and lays every frame out as two render passes, the
   left eye 0.032 m to the left of the centre, the right eye as far to the
   right, each looking down +z with its own culling view. */
#include <stdint.h>
#include <string.h>

/* A copy of the engine's table, read by position: the entries must keep their order even though
   only FindInterfaceByParts is called here. */
struct PluginInterfaceRegistry
{
    void* (*FindInterface)(const void* guid);
    void (*AddInterface)(const void* guid, void* pluginInterface);
    void* (*FindInterfaceByParts)(uint64_t high, uint64_t low);
    void (*AddInterfaceByParts)(uint64_t high, uint64_t low, void* pluginInterface);
};

/* The functions the engine calls in the display's life. Initialize below returns 0 for success and
   1 for failure. */
struct LifecycleProvider
{
    void* userData;
    int32_t (*Initialize)(void* handle, void* userData);
    int32_t (*Start)(void* handle, void* userData);
    void (*Stop)(void* handle, void* userData);
    void (*Shutdown)(void* handle, void* userData);
};

/* The padding is written out so that the 64-bit fields stand at offsets 8 and 24, which gives 48
   bytes in all. */
struct TextureDesc
{
    uint32_t colorFormat;
    uint32_t padding0;
    uint64_t nativeColor;
    uint32_t depthFormat;
    uint32_t padding1;
    uint64_t nativeDepth;
    uint32_t width;
    uint32_t height;
    uint32_t arrayLength;
    uint32_t flags;
};

struct Projection
{
    int32_t kind; /* 0: half-angle tangents */
    float tangents[16]; /* left, right, top, bottom, then unused */
};

/* The rotation is a quaternion in x, y, z, w order, and the viewport is x, y, width, height as
   fractions of the texture. */
struct EyeView
{
    float position[3];
    float rotation[4];
    struct Projection projection;
    int32_t textureArraySlice;
    float viewport[4];
};

struct RenderPass
{
    int32_t textureId;
    int32_t cullingViewIndex;
    struct EyeView eyes[2];
    int32_t eyeViewCount;
};

struct CullingView
{
    float position[3];
    float rotation[4];
    struct Projection projection;
    int32_t legacyValue;
};

struct FrameLayout
{
    struct RenderPass renderPasses[4];
    struct CullingView cullingViews[4];
    int32_t renderPassCount;
};

/* These sizes guard the layouts shared with the engine. An eye view is 12 + 16 + 68 + 4 + 16 = 116
   bytes, a pass 8 + 2 * 116 + 4 = 244, and a frame 4 * 244 + 4 * 100 + 4 = 1380. */
_Static_assert(sizeof(struct TextureDesc) == 48, "texture description");
_Static_assert(sizeof(struct EyeView) == 116, "eye view");
_Static_assert(sizeof(struct RenderPass) == 244, "render pass");
_Static_assert(sizeof(struct CullingView) == 100, "culling view");
_Static_assert(sizeof(struct FrameLayout) == 1380, "frame layout");

struct FrameProvider
{
    void* userData;
    int32_t (*StartGraphicsThread)(void* handle, void* userData, void* config);
    int32_t (*SubmitFrame)(void* handle, void* userData);
    int32_t (*FillNextFrame)(void* handle, void* userData, const void* hints, struct FrameLayout* layout);
    int32_t (*StopGraphicsThread)(void* handle, void* userData);
};

/* Called by position as well, so the entries not used here have to stay in their places. */
struct DisplayTable
{
    int32_t (*RegisterLifecycleProvider)(const char* pluginName, const char* id, const struct LifecycleProvider* provider);
    int32_t (*RegisterDisplayStateProvider)(void* handle, const void* provider);
    int32_t (*RegisterDisplayFrameProvider)(void* handle, const struct FrameProvider* provider);
    int32_t (*CreateTexture)(void* handle, const struct TextureDesc* desc, uint32_t* outId);
    int32_t (*QueryTextureDesc)(void* handle, uint32_t id, struct TextureDesc* out);
    int32_t (*DestroyTexture)(void* handle, uint32_t id);
    int32_t (*GetLegacyNativePointer)(void* handle, void** out);
};

/* The eye textures: the headless screen's aspect at half its size; the
   tangents give a 90 degree horizontal field of view at that aspect. */
enum { kEyeWidth = 667, kEyeHeight = 375 };
static const float kHalfWidthTangent = 1.0f;
/* The half width's tangent of 1 is 45 degrees to each side; scaled by 375 / 667 this is about
   0.562, or some 29 degrees up and down. */
static const float kHalfHeightTangent = 375.0f / 667.0f;
static const float kEyeOffset = 0.032f;

/* Set when the plug-in is loaded and read by Initialize, so loading has to come first. */
static const struct DisplayTable* gTable = 0;
/* Ids that Initialize receives from CreateTexture, the left eye at 0 and the right at 1.
   FillNextFrame hands them back by pass number. */
static uint32_t gTextures[2];

static int32_t StartGraphicsThread(void* handle, void* userData, void* config)
{
    (void)handle;
    (void)userData;
    (void)config;
    return 0;
}

static int32_t SubmitFrame(void* handle, void* userData)
{
    (void)handle;
    (void)userData;
    return 0;
}

/* Tangents are signed from the view's axis, so left and bottom are negative: -1, 1, 0.562, -0.562. */
static void FillProjection(struct Projection* projection)
{
    memset(projection, 0, sizeof(*projection));
    projection->kind = 0;
    projection->tangents[0] = -kHalfWidthTangent;
    projection->tangents[1] = kHalfWidthTangent;
    projection->tangents[2] = kHalfHeightTangent;
    projection->tangents[3] = -kHalfHeightTangent;
}

static int32_t FillNextFrame(void* handle, void* userData, const void* hints, struct FrameLayout* layout)
{
    (void)handle;
    (void)userData;
    (void)hints;
    /* Clears what is not set below: the height and depth of the positions, the texture slice, the
       viewport's origin and the unused passes. */
    memset(layout, 0, sizeof(*layout));
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        /* Pass 0 stands at -0.032 and pass 1 at 0.032, so the eyes are 0.064 m apart. */
        const float x = pass == 0 ? -kEyeOffset : kEyeOffset;
        struct RenderPass* renderPass = &layout->renderPasses[pass];
        struct EyeView* eye = &renderPass->eyes[0];
        struct CullingView* culling = &layout->cullingViews[pass];
        renderPass->textureId = (int32_t)gTextures[pass];
        renderPass->cullingViewIndex = pass;
        renderPass->eyeViewCount = 1;
        eye->position[0] = x;
        /* With the other three parts zero, a w of 1 is the rotation that turns nothing. */
        eye->rotation[3] = 1.0f;
        FillProjection(&eye->projection);
        /* From the cleared origin, a width and height of 1 cover the whole eye texture. */
        eye->viewport[2] = 1.0f;
        eye->viewport[3] = 1.0f;
        culling->position[0] = x;
        culling->rotation[3] = 1.0f;
        /* Same position and projection as the eye, so culling keeps what this eye can see. */
        FillProjection(&culling->projection);
    }
    /* Only the first two of the four slots are filled, and the count says so. */
    layout->renderPassCount = 2;
    return 0;
}

static int32_t StopGraphicsThread(void* handle, void* userData)
{
    (void)handle;
    (void)userData;
    return 0;
}

static int32_t Initialize(void* handle, void* userData)
{
    (void)userData;
    const struct FrameProvider frame = {0, &StartGraphicsThread, &SubmitFrame, &FillNextFrame, &StopGraphicsThread};
    /* The frame provider is registered first; if that or either texture fails, Initialize reports
       1. */
    if (gTable->RegisterDisplayFrameProvider(handle, &frame) != 0)
        return 1;
    for (int32_t i = 0; i < 2; ++i)
    {
        struct TextureDesc desc;
        /* Only the size is given; formats, native textures, array length and flags stay zero. */
        memset(&desc, 0, sizeof(desc));
        desc.width = kEyeWidth;
        desc.height = kEyeHeight;
        if (gTable->CreateTexture(handle, &desc, &gTextures[i]) != 0)
            return 1;
    }
    return 0;
}

static int32_t Start(void* handle, void* userData)
{
    (void)handle;
    (void)userData;
    return 0;
}

/* Fills both the Stop and the Shutdown entry, which have no work to do here. */
static void Nothing(void* handle, void* userData)
{
    (void)handle;
    (void)userData;
}

/* Default visibility exports the name so that the loader can find it. Loading only registers the
   provider; the textures are made later, in Initialize. */
__attribute__((visibility("default"))) void XRSDKLoadPlugin(struct PluginInterfaceRegistry* registry)
{
    gTable = (const struct DisplayTable*)registry->FindInterfaceByParts(0x6122BB1CEC2E4268ull, 0xB265CE605363330Bull);
    /* Without the display table nothing is registered, and gTable stays null. */
    if (!gTable)
        return;
    const struct LifecycleProvider provider = {0, &Initialize, &Start, &Nothing, &Nothing};
    gTable->RegisterLifecycleProvider("TestXR", "testxr-display", &provider);
}
