#pragma once
// The names managed fields were stored under before (their FormerlySerializedAs
// attributes), gathered once per class into one rename set that the tolerant
// binary reader and the JSON reader consult while they read that class's
// objects: a field whose current name is not stored is read from a former one.
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SerializationCommand.h"

class TransferNameConversions;

// The renames of every field the list reads, nested objects' fields included,
// valid under any type name; null when no field has a former name. The caller
// owns the result (DestroyScriptFieldFormerNames).
TransferNameConversions* BuildScriptFieldFormerNames(const SerializationCommandList& commands);
void DestroyScriptFieldFormerNames(TransferNameConversions* names);

// The class's rename set from its cached commands; null for none.
const TransferNameConversions* GetScriptFieldFormerNames(ScriptingClassPtr klass);
