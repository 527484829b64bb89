/* A fake XR plug-in library: on load it registers a lifecycle provider for
   the example descriptor "testxr-example" of the plug-in "TestXR" through the
   example kind's table; its Start traces a line and prints the example state. */
#include <stdint.h>

/* Looks up two host tables when the library is loaded, registers a lifecycle provider through one
   of them, and uses both when the provider is started. XRSDKLoadPlugin fills the two static table
   pointers, and Start reads them later, so loading has to come first. The structs repeat the
   host's layouts in plain C, where the order of the members decides which function a call reaches. */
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

/* Two of the four entries are called here. The others must keep their places, since
   PrintExampleState is found as the third pointer of the table. */
struct ExampleTable
{
    int32_t (*RegisterLifecycleProvider)(const char* pluginName, const char* id, const struct LifecycleProvider* provider);
    int32_t (*RegisterExampleProvider)(void* handle, const void* provider);
    int32_t (*PrintExampleState)(void* handle, const char* tag);
    int32_t (*PrintExampleFlag)(void* handle, const uint8_t* flag);
};

struct TraceTable
{
    int32_t (*Trace)(int32_t level, const char* format, ...);
};

/* Both stay null until XRSDKLoadPlugin has run, and either remains null when the host has no table
   under its identifier. */
static const struct ExampleTable* gExample = 0;
static const struct TraceTable* gTrace = 0;

static int32_t Initialize(void* handle, void* userData)
{
    (void)handle;
    (void)userData;
    return 0;
}

static int32_t Start(void* handle, void* userData)
{
    (void)userData;
    /* The trace table is optional: without it the line is left out, and the state is still printed
       and the start still succeeds. */
    if (gTrace)
        gTrace->Trace(3, "%s started", "testxr-example");
    if (gExample)
        gExample->PrintExampleState(handle, "testxr");
    return 0;
}

static void Nothing(void* handle, void* userData)
{
    (void)handle;
    (void)userData;
}

/* Default visibility keeps the name exported even in a build that hides symbols, so that a loader
   can find it by name. */
__attribute__((visibility("default"))) void XRSDKLoadPlugin(struct PluginInterfaceRegistry* registry)
{
    gExample = (const struct ExampleTable*)registry->FindInterfaceByParts(0xAB695A1C94804266ull, 0xBDB5A1B347AC54B8ull);
    gTrace = (const struct TraceTable*)registry->FindInterfaceByParts(0xC633A7C9398B4A95ull, 0xC225399ED5A2328Full);
    /* Without the example table there is nothing to register with, so Start is never handed out. A
       missing trace table does not stop the registration. */
    if (!gExample)
        return;
    /* Stop and Shutdown share one empty function, as their signatures agree and neither returns a
       result. The struct is a local, so its address holds only during the registration call. */
    const struct LifecycleProvider provider = {0, &Initialize, &Start, &Nothing, &Nothing};
    gExample->RegisterLifecycleProvider("TestXR", "testxr-example", &provider);
}
