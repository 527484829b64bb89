/*
 * Checks the table that maps function names to native addresses for Tarnel compiled code, both
 * directly on a local service and through the internal call registration that feeds the
 * process-wide one. The process-wide table keeps its entries between tests and repeated runs, so
 * those tests compare counts with the state before they register anything. Local services start
 * empty and allow exact counts.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Tarnel/Tarnel.h"
#include "Runtime/Tarnel/TarnelCompilerService.h"
#include "Runtime/Scripting/ManagedJobs.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

namespace
{
// These functions are never called; the tests only compare their addresses to see which one a name
// leads to.
void FirstFunction() {}
void SecondFunction() {}
void OtherFunction() {}

const void* AsPointer(void (*function)()) { return reinterpret_cast<const void*>(function); }

// Goes through the scripting registration instead of AddFunction, so a test using it also covers
// the path from there into the process-wide service.
void RegisterTestCall(const char* name, void (*function)()) { RegisterInternalCall(name, AsPointer(function)); }
}

TEST(TarnelCompilerService, ExistsAfterStartupWithTheAbortEntry)
{
    TarnelCompilerService* service = GetTarnelCompilerService();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->GetMemoryLabel().identifier, kMemManager.identifier);
    EXPECT_NE(service->FindFunction(kTarnelAbortFunctionName), nullptr);
    // The literal checks the exact spelling under which the hook is stored, apart from the
    // constant used above.
    EXPECT_EQ(service->FindFunction("tarnel_abort"), reinterpret_cast<const void*>(&TarnelAbortHook));
    EXPECT_TRUE(IsTarnelCompiledCodeEnabled());
}

TEST(TarnelCompilerService, InternalCallsLandInTheTable)
{
    TarnelCompilerService* service = GetTarnelCompilerService();
    // Both the count and the lookups have to come before the registrations. In a first run neither
    // name is known and fresh is 2; in a repeated run it is 0 and the count must not change.
    const size_t before = service->GetFunctionCount();
    // The table is the process's: a repeated run finds the names there already.
    const size_t fresh = (service->FindFunction("QuarnEngine.Transform::GetParent") ? 0 : 1) +
                         (service->FindFunction("QuarnEngine.Transform::SetParent") ? 0 : 1);
    RegisterTestCall("QuarnEngine.Transform::GetParent", &FirstFunction);
    RegisterTestCall("QuarnEngine.Transform::SetParent", &OtherFunction);
    EXPECT_EQ(service->GetFunctionCount(), before + fresh);
    EXPECT_EQ(service->FindFunction("QuarnEngine.Transform::GetParent"), AsPointer(&FirstFunction));
    EXPECT_EQ(service->FindFunction("QuarnEngine.Transform::SetParent"), AsPointer(&OtherFunction));
    // Relies on nothing else in the test process registering this name.
    EXPECT_EQ(service->FindFunction("QuarnEngine.Transform::GetChild"), nullptr);
}

TEST(TarnelCompilerService, SecondRegistrationReplacesTheFunction)
{
    // A service of its own starts empty, so a replaced entry shows as a count of exactly 1.
    TarnelCompilerService service;
    service.AddFunction("QuarnEngine.Time::get_time", AsPointer(&FirstFunction));
    service.AddFunction("QuarnEngine.Time::get_time", AsPointer(&SecondFunction));
    EXPECT_EQ(service.GetFunctionCount(), 1u);
    EXPECT_EQ(service.FindFunction("QuarnEngine.Time::get_time"), AsPointer(&SecondFunction));

    TarnelCompilerService* registered = GetTarnelCompilerService();
    const size_t before = registered->GetFunctionCount();
    const size_t fresh = registered->FindFunction("QuarnEngine.Time::get_deltaTime") ? 0 : 1;
    RegisterTestCall("QuarnEngine.Time::get_deltaTime", &FirstFunction);
    // Replacing must hold along this path too: two registrations of one name add one entry at
    // most, and the later address wins.
    RegisterTestCall("QuarnEngine.Time::get_deltaTime", &SecondFunction);
    EXPECT_EQ(registered->GetFunctionCount(), before + fresh);
    EXPECT_EQ(registered->FindFunction("QuarnEngine.Time::get_deltaTime"), AsPointer(&SecondFunction));
}

TEST(TarnelCompilerService, NamesAreHashedWithXxh32AndTheRegistrySeed)
{
    struct Case
    {
        const char* name;
        uint32_t hash;
    };
    // Reference values of XXH32 with seed 0x8F37154B.
    const Case cases[] = {{"", 0x2A9A86B7u}, {"tarnel_abort", 0xEC31B328u}, {"QuarnEngine.Transform::GetParent", 0x4623FC62u}};
    // The hasher is called without a table, so a failure here points to the hash itself. XXH32
    // works in 16-byte stripes: the 12-character name stays below one and the 32-character name
    // fills two, which covers both ways through it.
    const TarnelNameHasher hasher;
    for (const Case& c : cases)
        EXPECT_EQ(hasher(core::string(c.name)), c.hash) << c.name;
}

// A null name must be turned away before it is hashed or made into a string: adding leaves the
// table empty, and looking it up gives null like an unknown name.
TEST(TarnelCompilerService, NullNamesAreIgnored)
{
    TarnelCompilerService service;
    service.AddFunction(nullptr, AsPointer(&FirstFunction));
    EXPECT_EQ(service.GetFunctionCount(), 0u);
    EXPECT_EQ(service.FindFunction(nullptr), nullptr);
}
