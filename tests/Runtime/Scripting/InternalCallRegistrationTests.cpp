// RegisterInternalCall: the listeners in order of addition, then the runtime's table.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
struct Seen
{
    int m_Listener;
    std::string m_Name;
    bool m_InTable;
};
// Defined above the start-up entry, so it is constructed before that entry within this file.
std::vector<Seen> gSeen;

void Record(int listener, const char* name)
{
    // The table is looked up while the listener runs, which records whether the call was already
    // there at that moment. A lookup made later by the test could not tell.
    gSeen.push_back(Seen{listener, name, KavexLookupInternalCall(name) != nullptr});
}
void First(const char* name, const void*) { Record(1, name); }
void Second(const char* name, const void*) { Record(2, name); }

int Function() { return 1; }

// In the start-up pass, before any test starts the domain.
void RegisterBeforeTheDomain(void*)
{
    AddInternalCallRegistrationListener(&First);
    AddInternalCallRegistrationListener(&Second);
    // The address of Function is only registered and later compared; nothing here calls it.
    RegisterInternalCall("RegistrationTests.Host::Call", reinterpret_cast<const void*>(&Function));
}

void Forget(void*)
{
    gSeen.clear();
}

StaticInitCleanupEntry gRegistrationStaticInit(&RegisterBeforeTheDomain, &Forget, 10);

TEST(InternalCallRegistration, ListenersSeeTheCallInOrderBeforeTheTable)
{
    std::vector<Seen> calls;
    // The listeners stay added, so they also record calls registered by others. Only the entries
    // with this test's name count.
    for (const Seen& seen : gSeen)
    {
        if (seen.m_Name == "RegistrationTests.Host::Call")
            calls.push_back(seen);
    }
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].m_Listener, 1);
    EXPECT_EQ(calls[1].m_Listener, 2);
    EXPECT_FALSE(calls[0].m_InTable);
    EXPECT_FALSE(calls[1].m_InTable);
    EXPECT_EQ(KavexLookupInternalCall("RegistrationTests.Host::Call"), reinterpret_cast<const void*>(&Function));
}
} // namespace
