#include <gtest/gtest.h>
#include "Runtime/Misc/GlobalCallbacks.h"

namespace
{
int gUnloads = 0;
void CountUnload() { ++gUnloads; }
}

TEST(GlobalCallbacks, BeforeDomainUnloadCallsItsListeners)
{
    CallbackArray<>& list = GlobalCallbacks::Get().beforeDomainUnload;
    list.Register(&CountUnload);
    list.Invoke();
    list.Unregister(&CountUnload);
    list.Invoke();
    EXPECT_EQ(gUnloads, 1);
}
