#pragma once
// The process-wide table of global shader keywords: each distinct name gets
// the next index, from 0, and keeps it until the table is reset. Any thread.
#include <cstdint>

// The keyword's index, adding the keyword when new; -1 for a null or empty
// name or when memory ran out.
int32_t GetOrCreateGlobalKeywordIndex(const char* name);
// The keyword's index, or -1 when the name is not in the table.
int32_t FindGlobalKeywordIndex(const char* name);
uint32_t GetGlobalKeywordCount();
// The name of a keyword index; null when no keyword has it. Names stay valid
// until the table is reset.
const char* GetGlobalKeywordName(int32_t index);
// Forgets every keyword (tests and shut-down).
void ResetGlobalKeywordMap();
