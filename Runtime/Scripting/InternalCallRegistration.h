#pragma once
// Registration of internal calls (native functions reached from scripts by
// name). Listeners see every (name, function) pair before it goes to the
// scripting runtime's table; until that runtime exists, listeners are all.
using InternalCallRegistrationListener = void (*)(const char* name, const void* function);

void AddInternalCallRegistrationListener(InternalCallRegistrationListener listener);
void RegisterInternalCall(const char* name, const void* function);
// Forgets every listener (tests).
void ResetInternalCallRegistrationListeners();
