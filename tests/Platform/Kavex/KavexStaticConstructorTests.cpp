// A class's static constructor runs once, before the first invoke of any of
// its methods, also when that first invoke comes from the constructor itself;
// direct callers run it through KavexClassRunStaticConstructor.
#include <gtest/gtest.h>
#include <cstring>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace KavexStaticConstructorTests
{
int32_t gStaticConstructorRuns = 0;
int32_t gValueAtFirstRead = -1;
int32_t gInitializedValue = 0;

struct LazyStatics : KavexObject
{
    static int32_t ReadValue() { return gInitializedValue; }
    static void StaticConstructor()
    {
        ++gStaticConstructorRuns;
        gInitializedValue = 1023;
    }
};

struct NoStatics : KavexObject
{
    static int32_t Answer() { return 7; }
};

KavexMethod* StaticTestMethod(KavexClass* klass, const char* name)
{
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
    {
        if (strcmp(KavexMethodGetName(method), name) == 0)
            return method;
    }
    return nullptr;
}
} // namespace KavexStaticConstructorTests

KX_CLASS("KavexStaticConstructorTests.dll", "StaticTests", "LazyStatics", KavexStaticConstructorTests::LazyStatics, KavexObject)
    kx.StaticMethod<&Self::ReadValue>("ReadValue");
    kx.StaticConstructor<&Self::StaticConstructor>();
KX_END()

KX_CLASS("KavexStaticConstructorTests.dll", "StaticTests", "NoStatics", KavexStaticConstructorTests::NoStatics, KavexObject)
    kx.StaticMethod<&Self::Answer>("Answer");
KX_END()

namespace KavexStaticConstructorTests
{
TEST(KavexStaticConstructor, RunsOnceBeforeTheFirstInvokeOfAnyMember)
{
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    KavexClass* klass = gKavexClassSlot<LazyStatics>;
    ASSERT_NE(klass, nullptr);
    // Once per process: a repeated run finds it run already, and it runs no more.
    static int sPasses = 0;
    if (sPasses++ == 0)
    {
        EXPECT_EQ(gStaticConstructorRuns, 0) << "registration alone runs nothing";
    }
    KavexMethod* read = StaticTestMethod(klass, "ReadValue");
    ASSERT_NE(read, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        KavexObject* exception = nullptr;
        KavexObject* boxed = KavexRuntimeInvoke(read, nullptr, nullptr, &exception);
        ASSERT_EQ(exception, nullptr);
        EXPECT_EQ(*static_cast<const int32_t*>(KavexObjectUnbox(boxed)), 1023);
    }
    EXPECT_EQ(gStaticConstructorRuns, 1);
    KavexClassRunStaticConstructor(klass);
    EXPECT_EQ(gStaticConstructorRuns, 1) << "a direct caller finds it done";

    // A class without one is unaffected, and asking it to run does nothing.
    KavexClassRunStaticConstructor(gKavexClassSlot<NoStatics>);
    KavexObject* exception = nullptr;
    KavexObject* boxed = KavexRuntimeInvoke(StaticTestMethod(gKavexClassSlot<NoStatics>, "Answer"), nullptr, nullptr, &exception);
    EXPECT_EQ(*static_cast<const int32_t*>(KavexObjectUnbox(boxed)), 7);
}
} // namespace KavexStaticConstructorTests
