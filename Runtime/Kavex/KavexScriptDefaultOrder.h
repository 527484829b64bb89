#pragma once
// The order a class's DefaultExecutionOrder attribute names (m_Order); 0 when
// the class carries none.
#include <cstdint>
#include "Runtime/ScriptingBackend/Kavex/ScriptingTypes.h"

int32_t GetDefaultExecutionOrderOfClass(ScriptingClassPtr klass);
