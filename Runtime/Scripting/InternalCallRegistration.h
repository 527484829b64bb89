#pragma once
// Registration of internal calls (native functions reached from scripts by
// name). Listeners see every (name, function) pair, in order of addition,
// before it goes to the scripting runtime's table. Registration happens before
// the domain starts; the table refuses later pairs.
using InternalCallRegistrationListener = void (*)(const char* name, const void* function);

void AddInternalCallRegistrationListener(InternalCallRegistrationListener listener);
void RegisterInternalCall(const char* name, const void* function);
// Forgets every listener (tests).
void ResetInternalCallRegistrationListeners();
