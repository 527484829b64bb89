// The client's asynchronous host-name lookup on a worker thread.
#include "managed/networking/HostNameLookup.h"
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <atomic>
#include <string>
#include "Runtime/Threads/SystemThread.h"

namespace QuarnEngine::Networking
{
struct NameLookup
{
    std::string name;
    NameResolver resolver;
    std::atomic<NameLookupOutcome*> outcome{nullptr};
    // The worker and the caller; the last one to let go frees the lookup.
    std::atomic<int32_t> holders{2};
};

namespace
{
std::atomic<NameResolver> gResolver{nullptr};
std::atomic<int32_t> gRunningLookups{0};

void Release(NameLookup* lookup)
{
    if (lookup->holders.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    delete lookup->outcome.load(std::memory_order_acquire);
    delete lookup;
}

std::string NumericText(const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    const void* bytes = address->sa_family == AF_INET6 ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr)
                                                       : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    return inet_ntop(address->sa_family, bytes, text, sizeof text) ? std::string(text) : std::string();
}
} // namespace

NameLookupOutcome ResolveWithSystem(const std::string& name)
{
    NameLookupOutcome outcome;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    const int result = getaddrinfo(name.c_str(), nullptr, &hints, &list);
    if (result != 0)
    {
        // A name without addresses is an empty list, not a failure.
        if (result == EAI_NONAME || result == EAI_NODATA)
            return outcome;
        outcome.socketError = result;
        outcome.errorText = gai_strerror(result);
        return outcome;
    }
    for (const addrinfo* entry = list; entry; entry = entry->ai_next)
        if (entry->ai_family == AF_INET || entry->ai_family == AF_INET6)
        {
            std::string text = NumericText(entry->ai_addr);
            if (!text.empty())
                outcome.addresses.push_back(std::move(text));
        }
    freeaddrinfo(list);
    return outcome;
}

void SetNameResolverForTests(NameResolver resolver)
{
    gResolver.store(resolver, std::memory_order_release);
}

NameLookup* StartNameLookup(const std::string& name)
{
    auto* lookup = new NameLookup;
    lookup->name = name;
    NameResolver resolver = gResolver.load(std::memory_order_acquire);
    lookup->resolver = resolver ? resolver : &ResolveWithSystem;
    gRunningLookups.fetch_add(1, std::memory_order_relaxed);
    SystemThread worker;
    const int error = worker.Start([lookup] {
        auto* outcome = new NameLookupOutcome(lookup->resolver(lookup->name));
        lookup->outcome.store(outcome, std::memory_order_release);
        Release(lookup);
        gRunningLookups.fetch_sub(1, std::memory_order_release);
    });
    if (error == 0)
    {
        worker.Detach();
        return lookup;
    }
    // No thread to look it up on: the lookup ends at once as a failure that
    // says why, and the worker's hold goes with it.
    auto* outcome = new NameLookupOutcome;
    outcome->socketError = error;
    outcome->errorText = "the lookup's thread could not be started (error " + std::to_string(error) + ")";
    lookup->outcome.store(outcome, std::memory_order_release);
    Release(lookup);
    gRunningLookups.fetch_sub(1, std::memory_order_release);
    return lookup;
}

bool TakeNameLookupOutcome(NameLookup*& lookup, NameLookupOutcome& outcome)
{
    if (!lookup)
        return false;
    NameLookupOutcome* published = lookup->outcome.exchange(nullptr, std::memory_order_acq_rel);
    if (!published)
        return false;
    outcome = std::move(*published);
    delete published;
    Release(lookup);
    lookup = nullptr;
    return true;
}

int32_t GetRunningNameLookupCount()
{
    return gRunningLookups.load(std::memory_order_acquire);
}

void AbandonNameLookup(NameLookup*& lookup)
{
    if (!lookup)
        return;
    Release(lookup);
    lookup = nullptr;
}
} // namespace QuarnEngine::Networking
