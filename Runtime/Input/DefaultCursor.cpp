/*
 * Keeps one cursor record, created on first use, which setting overwrites, reading exposes by
 * reference and resetting returns to its defaults.
 */
#include "Runtime/Input/DefaultCursor.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<DefaultCursorRecord> gDefaultCursor(kMemInput, nullptr, nullptr, RuntimeStaticCreation::kOnFirstUse);
} // namespace

void SetDefaultCursor(const Object* texture, Vector2f hotspot)
{
    // Fetched before the null test, so even a call with null creates the record.
    DefaultCursorRecord& record = *gDefaultCursor;
    if (!texture)
        return;
    const CursorState state{0, texture->GetInstanceID(), hotspot};
    record.current = state;
    record.defaultCursor = state;
    record.set = true;
}

const DefaultCursorRecord& GetDefaultCursorRecord()
{
    return *gDefaultCursor;
}

void ResetDefaultCursor()
{
    *gDefaultCursor = DefaultCursorRecord();
}
