// The internal-call table: native functions registered by the full name of the
// managed method they implement. It is filled before the domain starts and
// only read while it runs, so lookups take no lock.
#include <cstdio>
#include <cstring>
#include <sched.h>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexMetadata.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/CStringCopy.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Turns method descriptors into native function pointers by way of a table of name strings that it
// owns. Resolving a method spells its signature as text, searches the table for it, and keeps the
// outcome in the descriptor, so later calls of that method need no search. Registration is refused
// once a domain exists. A reset frees the table and its names but leaves functions already bound
// in descriptors as they are.
const char kSourceFile[] = "Platform/Kavex/KavexInternalCalls";

struct InternalCall
{
    char* m_Name;
    const void* m_Function;
};

// Null until the first registration and again after a reset, so each reader tests it first.
dynamic_array<InternalCall>* gInternalCalls = nullptr;

void Report(const char* message, int32_t mode, int line)
{
    SubmitLogEntry(MakeLogEntry(message, mode, kSourceFile, line));
}

// The length lets a caller search for the front part of a longer string without copying it.
InternalCall* Find(const char* name, size_t length)
{
    if (!gInternalCalls)
        return nullptr;
    for (InternalCall& call : *gInternalCalls)
    {
        // The terminator test rejects longer entries: "A::B" with length 4 equals the start of
        // "A::BC", but that entry has 'C' at index 4. A shorter entry already differs in strncmp,
        // so the index stays inside the string.
        if (strncmp(call.m_Name, name, length) == 0 && call.m_Name[length] == '\0')
            return &call;
    }
    return nullptr;
}

// Copies no terminator; KavexMethodGetFullName adds one at the end.
void Append(dynamic_array<char>& text, const char* part)
{
    text.insert(text.end(), part, strlen(part));
}

// "Namespace.Outer/Inner": nested classes take the namespace of the outermost class.
void AppendClassName(dynamic_array<char>& text, const KavexClass* klass)
{
    if (const KavexClass* declaring = KavexClassGetDeclaringClass(klass))
    {
        AppendClassName(text, declaring);
        Append(text, "/");
        Append(text, klass->m_Name);
        return;
    }
    if (klass->m_Namespace && *klass->m_Namespace)
    {
        Append(text, klass->m_Namespace);
        Append(text, ".");
    }
    Append(text, klass->m_Name);
}

// Recurses for nested arrays: for an array of System.Int32 arrays, the inner call writes
// "System.Int32[]" and this one adds the second "[]". The by-reference mark comes last.
void AppendTypeName(dynamic_array<char>& text, const KavexType* type)
{
    const bool isArray = type->m_Kind == kKavexTypeSZArray && type->m_Element;
    const KavexType* named = isArray ? type->m_Element : type;
    if (named->m_Kind == kKavexTypeSZArray && named->m_Element)
        AppendTypeName(text, named);
    else if (const KavexClass* klass = KavexTypeGetClass(named))
        AppendClassName(text, klass);
    else
        Append(text, named->m_Kind == kKavexTypeVoid ? "System.Void" : "?");
    if (isArray)
        Append(text, "[]");
    if (type->m_ByRef)
        Append(text, "&");
}

[[noreturn]] void RaiseMissing(const KavexMethod* method)
{
    char* fullName = KavexMethodGetFullName(method);
    char message[1024];
    snprintf(message, sizeof(message), "No internal call is registered for %s", fullName ? fullName : method->m_Name);
    // Freed before the raise, which throws and so never comes back here.
    KavexFree(fullName);
    KavexRaiseException(KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "MissingMethodException", message));
}

// The full signature wins over the bare name, so one overload can have its own function:
// "N.C::F(System.Int32)" is tried first, then "N.C::F", which serves all remaining overloads.
const void* Bind(const KavexMethod* method)
{
    char* fullName = KavexMethodGetFullName(method);
    if (!fullName)
        return nullptr;
    const void* function = nullptr;
    if (const InternalCall* exact = Find(fullName, strlen(fullName)))
        function = exact->m_Function;
    else if (const char* open = strchr(fullName, '('))
    {
        if (const InternalCall* byName = Find(fullName, size_t(open - fullName)))
            function = byName->m_Function;
    }
    KavexFree(fullName);
    return function;
}
} // namespace

bool KavexAddInternalCall(const char* name, const void* function)
{
    if (!name || !function)
        return false;
    // Adding an entry can move the array while another thread walks it without a lock.
    if (KavexDomainGet())
    {
        char message[512];
        snprintf(message, sizeof(message), "Internal call %s registered after the domain started; ignored", name);
        Report(message, kLogModeError, __LINE__);
        return false;
    }
    // A repeated name keeps its entry and only swaps the function, so the count stays the same.
    if (InternalCall* existing = Find(name, strlen(name)))
    {
#ifndef NDEBUG
        char message[512];
        snprintf(message, sizeof(message), "Internal call %s registered twice; the later function is kept", name);
        Report(message, kLogModeLog, __LINE__);
#endif
        existing->m_Function = function;
        return true;
    }
    if (!gInternalCalls)
    {
        void* memory = AllocateMemory(sizeof(dynamic_array<InternalCall>), alignof(dynamic_array<InternalCall>),
                                      kMemKavex, 0, kSourceFile, __LINE__);
        if (!memory)
            return false;
        gInternalCalls = new (memory) dynamic_array<InternalCall>(kMemKavex);
    }
    // The table keeps its own copy, so the caller's string may go away after the call.
    char* copy = DuplicateCString(name, kMemKavex, kSourceFile, __LINE__);
    if (!copy)
        return false;
    gInternalCalls->push_back(InternalCall{copy, function});
    return true;
}

// Matches the given text exactly, without the fallback to the bare name that Bind has.
const void* KavexLookupInternalCall(const char* name)
{
    const InternalCall* call = name ? Find(name, strlen(name)) : nullptr;
    return call ? call->m_Function : nullptr;
}

int32_t KavexInternalCallCount()
{
    return gInternalCalls ? static_cast<int32_t>(gInternalCalls->size()) : 0;
}

void KavexResetInternalCalls()
{
    if (!gInternalCalls)
        return;
    for (InternalCall& call : *gInternalCalls)
        FreeMemory(call.m_Name, kMemKavex);
    // The table was built by placement new, so its destructor is called by hand before its memory
    // is freed.
    gInternalCalls->~dynamic_array();
    FreeMemory(gInternalCalls, kMemKavex);
    gInternalCalls = nullptr;
}

// Gives text such as "N.Outer/Inner::F(System.Int32,System.String&)", or null when memory runs
// out. The caller frees it with KavexFree.
char* KavexMethodGetFullName(const KavexMethod* method)
{
    if (!method)
        return nullptr;
    dynamic_array<char> text(kMemKavex);
    AppendClassName(text, method->m_Class);
    Append(text, "::");
    Append(text, method->m_Name);
    Append(text, "(");
    for (int32_t i = 0; i < method->m_ParamCount; ++i)
    {
        if (i > 0)
            Append(text, ",");
        AppendTypeName(text, method->m_Params[i]);
    }
    Append(text, ")");
    char* result = static_cast<char*>(AllocateMemory(text.size() + 1, 1, kMemKavex, 0, kSourceFile, __LINE__));
    if (!result)
        return nullptr;
    memcpy(result, text.data(), text.size());
    result[text.size()] = '\0';
    return result;
}

const void* KavexMethodResolveInternalCall(const KavexMethod* method)
{
    // The descriptor is the runtime's own; resolution state lives in it.
    KavexMethod* bound = const_cast<KavexMethod*>(method);
    int32_t state = bound->m_InternalCallState.load(std::memory_order_acquire);
    // One thread wins the exchange and binds. For a loser, the failed exchange loads the current
    // state into the local, so it goes on to wait or finish with that.
    if (state == kKavexInternalCallUnresolved &&
        bound->m_InternalCallState.compare_exchange_strong(state, kKavexInternalCallResolving, std::memory_order_acq_rel))
    {
        const void* function = Bind(method);
        bound->m_InternalCallFunction = function;
        state = function ? kKavexInternalCallBound : kKavexInternalCallMissing;
        // Stored after the function with release order, so a thread that reads the bound state
        // also sees the pointer.
        bound->m_InternalCallState.store(state, std::memory_order_release);
    }
    while (state == kKavexInternalCallResolving)
    {
        sched_yield();
        state = bound->m_InternalCallState.load(std::memory_order_acquire);
    }
    // A missing result stays in the descriptor, so later calls raise again without searching the
    // table.
    if (state != kKavexInternalCallBound)
        RaiseMissing(method);
    return bound->m_InternalCallFunction;
}
