/* A fake pre-init library: "XRSDKPreInit" registers a provider whose flags are 42. */
#include <stdbool.h>
#include <stdint.h>

/* Hands the host a pre-init provider that answers the flags query alone. XRSDKPreInit finds the
   registration table by its two-part identifier and passes a provider holding GetFlags; without
   the table it registers nothing. */
struct PluginInterfaceRegistry
{
    void* (*FindInterface)(const void* guid);
    void (*AddInterface)(const void* guid, void* pluginInterface);
    void* (*FindInterfaceByParts)(uint64_t high, uint64_t low);
    void (*AddInterfaceByParts)(uint64_t high, uint64_t low, void* pluginInterface);
};

struct PreInitProvider
{
    void* userData;
    bool (*GetFlags)(void* userData, uint64_t* flags);
    /* Three more pointer slots that keep the struct at its full size of five pointers. They are
       passed as null, so the host finds no function there. */
    void* others[3];
};

struct PreInitTable
{
    void (*RegisterPreInitProvider)(const struct PreInitProvider* provider);
};

/* The 42 differs from the default flags of 0, so reading it back proves that this library was
   loaded and its provider asked. */
static bool GetFlags(void* userData, uint64_t* flags)
{
    (void)userData;
    *flags = 42;
    return true;
}

__attribute__((visibility("default"))) void XRSDKPreInit(struct PluginInterfaceRegistry* registry)
{
    const struct PreInitTable* table = (const struct PreInitTable*)registry->FindInterfaceByParts(0x4E5EB567159F4848ull, 0x9969601F505A455Eull);
    if (!table)
        return;
    const struct PreInitProvider provider = {0, &GetFlags, {0, 0, 0}};
    table->RegisterPreInitProvider(&provider);
}
