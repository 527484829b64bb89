#pragma once
// The internal-call list: every native function that the managed modules call
// by name ("QuarnEngine.Transform::GetParent"), registered through
// RegisterInternalCall in list order. The root domain's creation runs it
// first, once per process.
#include <cstdint>

void RegisterAllInternalCalls();

// The list itself (tests and tools): rows in registration order.
int32_t GetInternalCallListCount();
// "Namespace.Class::Method"; null out of range.
const char* GetInternalCallListName(int32_t index);
// The row's native function (its stub when the call is not implemented yet).
const void* GetInternalCallListFunction(int32_t index);
// Whether the row's function is a stub that raises the missing-method exception.
bool IsInternalCallListStub(int32_t index);
// Lets RegisterAllInternalCalls run again (tests).
void ResetRegisterAllInternalCallsForTests();
