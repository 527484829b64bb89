#pragma once
// Calls of the managed transport module as scripts make them, over the
// transport's internal calls registered before the test domain starts.
#include <gtest/gtest.h>
#include <cstring>
#include <initializer_list>
#include <string>
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/corlib/CorlibEncoding.h"
#include "Platform/Kavex/KavexApi.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/ManagedCallTestSupport.h"

namespace PYLNModuleTests
{
namespace Managed = QuarnEngine::Networking;

// A script's call of the member with that many parameters (the nth of
// them); the transport's calls take up to eleven arguments.
inline ManagedCallResult Call(KavexClass* klass, const char* name, void* target, std::initializer_list<void*> arguments = {}, int32_t nth = 0)
{
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
    {
        if (strcmp(KavexMethodGetName(method), name) != 0 || KavexMethodGetParamCount(method) != int32_t(arguments.size()) || nth-- != 0)
            continue;
        void* values[12] = {};
        size_t count = 0;
        for (void* argument : arguments)
            values[count++ % 12] = argument;
        EXPECT_LE(count, 12u);
        ManagedCallResult result;
        KavexObject* exception = nullptr;
        result.value = KavexRuntimeInvoke(method, target, values, &exception);
        if (exception)
        {
            result.exception = KavexClassGetName(KavexObjectGetClass(exception));
            const KavexString* message = static_cast<const KavexException*>(exception)->m_Message;
            if (message)
                result.message = CorlibStringToUTF8(message);
        }
        return result;
    }
    ADD_FAILURE() << "no method " << name;
    return {};
}

template <class T>
ManagedCallResult Call(const char* name, void* target, std::initializer_list<void*> arguments = {}, int32_t nth = 0)
{
    return Call(gKavexClassSlot<T>, name, target, arguments, nth);
}

// A new object of the class through its constructor of that many parameters.
template <class T>
T* Construct(std::initializer_list<void*> arguments = {}, int32_t nth = 0, std::string* exception = nullptr)
{
    T* object = static_cast<T*>(KavexObjectNew(gKavexClassSlot<T>));
    const ManagedCallResult result = Call<T>(".ctor", object, arguments, nth);
    if (exception)
        *exception = result.exception + ": " + result.message;
    else
        EXPECT_EQ(result.exception, "") << result.message;
    return object;
}

inline bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class PYLNModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(EnsureKavexTestDomain(), nullptr); }
    void TearDown() override { Managed::PYLNModuleSetPlatformForTests(-1); }
};
} // namespace PYLNModuleTests
