#pragma once
// Class ids met in stored data. A known id gives its registered class; an
// unknown one gets a placeholder type, but only so many: stored data could
// otherwise make the registry grow without end, one record per id.
// The tolerant reader's conversions and the serialized-file reader share the cap.
#include <cstdint>

struct Type;

inline constexpr uint32_t kMaxStoredPlaceholderTypes = 1024;

// The registered type of the id, else its placeholder (made on the first
// request for that id while fewer than kMaxStoredPlaceholderTypes ids got
// one), else null.
const Type* FindOrCreateStoredClassType(int32_t persistentTypeID);
// Unknown ids that have been given a placeholder through this function.
uint32_t GetStoredPlaceholderTypeCount();
// Forgets the ids counted so far (tests).
void ResetStoredClassTypesForTests();
