#pragma once
// What the analytics service keeps between runs, as one compact JSON text
// (the file "values" or the preference "quarn.analytics_values"):
// {"config_etag", "app_info_hash", "app_installed", "engine_ver", "app_ver",
// "registered_events": [{"first": name, "second": n}, ...]}.
#include <cstdint>
#include <map>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/LabelledAllocator.h"

class JSONRead;
class JSONWrite;

namespace QuarnEngine
{
namespace Analytics
{
using RegisteredEvents = std::map<core::string, int32_t, std::less<core::string>, LabelledAllocator<std::pair<const core::string, int32_t>>>;

class BasePersistentValues
{
public:
    BasePersistentValues();
    virtual ~BasePersistentValues() = default;

    // Forgets the etag, the hash and the install mark; the versions and the
    // registered events stay.
    virtual void Reset();
    virtual void Read(JSONRead& reader);
    virtual void Write(JSONWrite& writer);

    core::string configEtag;
    core::string engineVersion;
    core::string appVersion;
    uint32_t appInfoHash = 0;
    bool appInstalled = false;
    RegisteredEvents registeredEvents;
};

class PersistentValues : public BasePersistentValues
{
};
} // namespace Analytics
} // namespace QuarnEngine

// False (values untouched) for empty text; otherwise the text is parsed and
// read over the values.
bool ReadPersistentValuesFromText(QuarnEngine::Analytics::BasePersistentValues& values, const core::string& text);
core::string PersistentValuesToText(QuarnEngine::Analytics::BasePersistentValues& values);
