#pragma once
// A JNI body table for the tests, registered under the bridge's internal-call
// names before the domain starts. Every body records which call it stands for
// and answers what the default body answers, except where a test sets up a
// pending Java exception, a raising conversion or a raising call.
#include <cstdint>
#include <vector>
#include "Modules/AndroidJNI/AndroidJNIDefaultBodies.h"

// The handles the fake gives out.
inline void* const kFakeThrowableClass = reinterpret_cast<void*>(0x100);
inline void* const kFakeStackTraceUtilityClass = reinterpret_cast<void*>(0x200);
inline void* const kFakeThrowable = reinterpret_cast<void*>(0x300);

inline constexpr const char kFakeJavaMessage[] = "java.lang.IllegalStateException: no camera";
inline constexpr const char kFakeJavaStackTrace[] = "\tat com.example.Camera.open(Camera.java:12)\n";

struct FakeJNI
{
    // The default body each call stood for, in order.
    std::vector<const void*> calls;
    std::vector<void*> deletedLocalRefs;
    // Answered by ExceptionOccurred until ExceptionClear.
    void* pendingThrowable = nullptr;
    // The throwable's text conversion raises InvalidOperationException.
    bool conversionRaises = false;
    // GetArrayLength raises ArgumentException, leaving this throwable pending.
    bool arrayLengthRaises = false;
    void* arrayLengthLeavesPending = nullptr;

    template <class Body>
    int32_t Count(Body body) const
    {
        int32_t count = 0;
        for (const void* call : calls)
            count += call == reinterpret_cast<const void*>(body) ? 1 : 0;
        return count;
    }
};

// Cleared by each test's fixture.
FakeJNI& TheFakeJNI();
