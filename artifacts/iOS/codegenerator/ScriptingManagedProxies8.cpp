#include "artifacts/iOS/codegenerator/ScriptingManagedProxies8.h"
#include "artifacts/iOS/codegenerator/ScriptingManagedProxyDefinition.h"

QUARN_MANAGED_PROXIES_8(QUARN_DEFINE_PROXY, QUARN_DEFINE_GENERIC_PROXY, QUARN_DEFINE_NESTED_PROXY, QUARN_DEFINE_FIELD_PROXY)

// One start-up entry per proxy, in one array so that their addresses, and
// with them the registration order, follow the rows.
static StaticInitCleanupEntry gManagedProxies8StaticInit[] = {
    QUARN_MANAGED_PROXIES_8(QUARN_PROXY_ENTRY, QUARN_GENERIC_PROXY_ENTRY, QUARN_NESTED_PROXY_ENTRY, QUARN_PROXY_ENTRY)};
