/* A fake XR plug-in library: on load it registers a lifecycle provider for
   the descriptor "probe-display" of the plug-in "Probe" through the display
   kind's table, and counts the calls it gets. */
#include <stdint.h>

/* Registers a lifecycle provider when loaded and records what happened in exported variables.
   XRSDKLoadPlugin counts the load, looks up the table and keeps the result of the registration;
   Initialize counts its own calls. The provider's other functions succeed or do nothing, so the
   variables are the only trace the library leaves. */
struct PluginInterfaceRegistry
{
    void* (*FindInterface)(const void* guid);
    void (*AddInterface)(const void* guid, void* pluginInterface);
    void* (*FindInterfaceByParts)(uint64_t high, uint64_t low);
    void (*AddInterfaceByParts)(uint64_t high, uint64_t low, void* pluginInterface);
};

struct LifecycleProvider
{
    void* userData;
    int32_t (*Initialize)(void* handle, void* userData);
    int32_t (*Start)(void* handle, void* userData);
    void (*Stop)(void* handle, void* userData);
    void (*Shutdown)(void* handle, void* userData);
};

/* Only the first entry is declared. That is enough for a table reached through a pointer, as the
   call reads nothing behind it. */
struct LifecycleTable
{
    int32_t (*RegisterLifecycleProvider)(const char* pluginName, const char* id, const struct LifecycleProvider* provider);
};

/* These are exported so that the program loading the library can look them up by name and read
   them. */
__attribute__((visibility("default"))) int32_t gProbeLoads = 0;
__attribute__((visibility("default"))) int32_t gProbeInitializes = 0;
/* The -1 remains when the table was not found, which tells that case apart from a registration
   that ran and returned 0. */
__attribute__((visibility("default"))) int32_t gProbeRegisterResult = -1;

static int32_t Initialize(void* handle, void* userData)
{
    (void)handle;
    (void)userData;
    ++gProbeInitializes;
    return 0;
}

static int32_t Start(void* handle, void* userData)
{
    (void)handle;
    (void)userData;
    return 0;
}

static void Nothing(void* handle, void* userData)
{
    (void)handle;
    (void)userData;
}

__attribute__((visibility("default"))) void XRSDKLoadPlugin(struct PluginInterfaceRegistry* registry)
{
    /* Counted before the table lookup, so a load shows up even when nothing can be registered. */
    ++gProbeLoads;
    const struct LifecycleTable* table = (const struct LifecycleTable*)registry->FindInterfaceByParts(0x6122BB1CEC2E4268ull, 0xB265CE605363330Bull);
    if (!table)
        return;
    const struct LifecycleProvider provider = {0, &Initialize, &Start, &Nothing, &Nothing};
    /* The result is kept and not acted on: a refused registration can be read from the variable,
       while the load itself goes on as usual. */
    gProbeRegisterResult = table->RegisterLifecycleProvider("Probe", "probe-display", &provider);
}
