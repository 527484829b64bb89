#pragma once
// A JNI body table for the tests, registered under the bridge's internal-call
// names before the domain starts. Every body records which call it stands for
// and answers what the default body answers, except where a test sets up a
// pending Java exception, a raising conversion or a raising call.
#include <cstdint>
#include <string>
#include <vector>
#include "Modules/AndroidJNI/AndroidJNIDefaultBodies.h"
#include "managed/AndroidJNIModule/AndroidJNIModuleTypes.h"

// The handles the fake gives out.
inline void* const kFakeThrowableClass = reinterpret_cast<void*>(0x100);
inline void* const kFakeStackTraceUtilityClass = reinterpret_cast<void*>(0x200);
inline void* const kFakeThrowable = reinterpret_cast<void*>(0x300);

// The reflection helper's class: found whether or not the fake Java side runs,
// so the helper's method IDs are the fake's whichever test starts it.
inline void* const kFakeReflectionHelperClass = reinterpret_cast<void*>(0x600);

inline constexpr const char kFakeJavaMessage[] = "java.lang.IllegalStateException: no camera";
inline constexpr const char kFakeJavaStackTrace[] = "\tat com.example.Camera.open(Camera.java:12)\n";

// One object of the fake Java side. Classes are objects of "java.lang.Class"
// whose name is the class they stand for; arrays are named as Java names them
// ("[I", "[Ljava.lang.String;").
struct FakeJavaObject
{
    std::string className;
    // A class object's class name; a string's text.
    std::string name;
    // A boxing object's value.
    QuarnEngine::jvalue value{};
    std::vector<void*> elements;
};

struct FakeProxyReport
{
    void* javaProxy;
    int64_t exceptionHandle;
    bool methodNotFound;
};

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

    // The fake Java side: while off, the bodies answer as the default ones.
    bool java = false;
    std::vector<FakeJavaObject> objects;
    std::vector<std::string> memberNames;
    // The reflection helper's lookups raise (as when the helper is missing),
    // so lookups fall back to plain JNI.
    bool reflectionRaises = true;
    // The helper makes Java proxy objects.
    bool proxyCreation = true;
    std::vector<FakeProxyReport> reports;
    // The element class ToObjectArray was given last.
    void* objectArrayClass = nullptr;
    // The plain JNI lookups find nothing.
    bool plainLookupFails = false;
    // What the calls saw: class names found, texts made Java strings, global
    // references deleted, object fields stored.
    std::vector<std::string> foundClasses;
    std::vector<std::string> javaStrings;
    std::vector<void*> deletedGlobalRefs;
    std::vector<void*> storedObjectFields;

    void* Add(FakeJavaObject object);
    FakeJavaObject& Object(void* handle);
    // The class object of the dotted name, made once.
    void* ClassObject(const std::string& dottedName);
    void* NewString(const std::string& text);
    // A member ID for the name, and back.
    void* MemberID(const std::string& name);
    std::string MemberName(void* id) const;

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
