#pragma once
// The client's asynchronous host-name lookup. Each lookup runs on a worker
// thread of its own, fills a record that only it touches and publishes it
// with one atomic store; the main thread takes the record when it polls, or
// abandons the lookup and leaves the worker to free it. The resolver is a
// seam, so tests give their own answers and never reach the system's DNS.
#include <cstdint>
#include <string>
#include <vector>

namespace QuarnEngine::Networking
{
struct NameLookupOutcome
{
    // Numeric address texts, the preferred one first; empty when the name
    // has no address.
    std::vector<std::string> addresses;
    // The socket error code of a lookup that failed (0 when it did not).
    int32_t socketError = 0;
    std::string errorText;
};

// Resolves one name; runs on the lookup's worker thread.
using NameResolver = NameLookupOutcome (*)(const std::string& name);
// The system's resolver (getaddrinfo).
NameLookupOutcome ResolveWithSystem(const std::string& name);
// The resolver the next lookups use; null restores the system's.
void SetNameResolverForTests(NameResolver resolver);

struct NameLookup;

// Starts the lookup of the name on a new worker.
NameLookup* StartNameLookup(const std::string& name);
// When the worker has published its outcome: moves it out, frees the lookup,
// clears the pointer and answers true. Otherwise false and nothing changes.
bool TakeNameLookupOutcome(NameLookup*& lookup, NameLookupOutcome& outcome);
// The caller no longer wants the outcome; the pointer is cleared and the
// lookup freed as soon as its worker is done with it.
void AbandonNameLookup(NameLookup*& lookup);
// Workers whose resolver has not returned yet (an abandoned lookup's worker
// runs on): tests wait for 0 so that no resolver of theirs runs into the next.
int32_t GetRunningNameLookupCount();
} // namespace QuarnEngine::Networking
