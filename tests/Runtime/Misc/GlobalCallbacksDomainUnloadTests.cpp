/*
 * Checks that a listener registered on beforeDomainUnload runs on Invoke and stays silent after
 * Unregister, so two invocations count one.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

namespace
{
int gUnloads = 0;
void CountDomainUnload() { ++gUnloads; }
}

TEST(GlobalCallbacks, BeforeDomainUnloadCallsItsListeners)
{
    CallbackArray<>& list = GlobalCallbacks::Get().beforeDomainUnload;
    gUnloads = 0;
    list.Register(&CountDomainUnload);
    list.Invoke();
    list.Unregister(&CountDomainUnload);
    list.Invoke();
    EXPECT_EQ(gUnloads, 1);
}
