/*
 * Stores the texts of a managed exception in static buffers and then traps. The report path
 * converts the managed strings, copies them cut to size, raises the flag and ends the process. The
 * flag is stored after the texts with release order and loaded with acquire order, so a reader
 * that sees it set by a record also sees that record's texts.
 */
#include "PlatformDependent/iPhonePlayer/ManagedExceptionRecord.h"
#include <atomic>
#include <cstring>
#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
// Static storage: nothing to allocate while the process is going down.
char gExceptionType[256];
char gExceptionMessage[2048];
char gExceptionStackTrace[16384];
std::atomic<bool> gExceptionPresent{false};

void CopyCut(char* destination, size_t size, const char* text)
{
    // One byte is kept for the terminator: a type of 300 bytes is cut to 255.
    const size_t length = text ? strnlen(text, size - 1) : 0;
    if (length)
        memcpy(destination, text, length);
    destination[length] = '\0';
}
} // namespace

void SetManagedExceptionInfo(const char* type, const char* message, const char* stackTrace)
{
    CopyCut(gExceptionType, sizeof(gExceptionType), type);
    CopyCut(gExceptionMessage, sizeof(gExceptionMessage), message);
    CopyCut(gExceptionStackTrace, sizeof(gExceptionStackTrace), stackTrace);
    gExceptionPresent.store(true, std::memory_order_release);
}

ManagedExceptionInfo GetManagedExceptionInfo()
{
    const bool present = gExceptionPresent.load(std::memory_order_acquire);
    // The pointers lead to the static buffers, so a later set or clear changes the texts behind a
    // returned info.
    return {gExceptionType, gExceptionMessage, gExceptionStackTrace, present};
}

void ClearManagedExceptionInfoForTests()
{
    gExceptionPresent.store(false, std::memory_order_release);
    gExceptionType[0] = gExceptionMessage[0] = gExceptionStackTrace[0] = '\0';
}

void ReportUnhandledManagedException(ScriptingStringPtr type, ScriptingStringPtr message, ScriptingStringPtr stackTrace)
{
    ManagedStringArgument typeText(type);
    ManagedStringArgument messageText(message);
    ManagedStringArgument stackText(stackTrace);
    if (!IsMainThread())
        return;
    // The temporary strings live until this call returns, which is long enough because the texts
    // are copied.
    SetManagedExceptionInfo(typeText.ToCoreString().c_str(), messageText.ToCoreString().c_str(), stackText.ToCoreString().c_str());
    TrapProcess();
}

void TrapProcess()
{
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("int3");
#elif defined(__aarch64__)
    __asm__ volatile("brk #0");
#endif
    // A handler that returned from the trap does not bring the process back.
    __builtin_trap();
}
