#pragma once
// The exception slot of a native body. Engine code that finds an error on
// behalf of a script puts the exception object into the slot instead of
// throwing; the body raises it once, at its end, after the scope that owns
// its temporaries (engine strings, dynamic arrays, temporary-memory blocks)
// has closed. A managed throw does not return: nothing of the body after the
// raise runs.
//
//     ScriptingObjectPtr Body(ScriptingObjectPtr self, ScriptingStringPtr name)
//     {
//         Thing& thing = ScriptingObjectOfType<Thing>(self).GetReference(); // raises before any temporary
//         return Scripting::WithExceptionSlot([&](ScriptingExceptionPtr* exception) {
//             ManagedStringArgument text(name);
//             return Scripting::ScriptingWrapperFor(thing.Find(text.ToCoreString(), exception));
//         });
//     }
#include <type_traits>
#include "Runtime/Core/ScriptingTypes.h"

namespace Scripting
{
// Declared with the other raisers in ScriptingApi_Kavex.h.
[[noreturn]] void RaiseManagedException(ScriptingExceptionPtr exception);

// Raises the slot's exception when it holds one.
inline void RaiseExceptionSlot(ScriptingExceptionPtr exception)
{
    if (exception)
        RaiseManagedException(exception);
}

// Runs the body's work with a slot, null at start, then raises what the slot
// holds; the work's own scope, and every temporary in it, has ended by then.
// Returns the work's result otherwise.
template <class Work>
auto WithExceptionSlot(Work&& work)
{
    ScriptingExceptionPtr exception = nullptr;
    using Result = decltype(work(&exception));
    if constexpr (std::is_void_v<Result>)
    {
        work(&exception);
        RaiseExceptionSlot(exception);
    }
    else
    {
        Result result = work(&exception);
        RaiseExceptionSlot(exception);
        return result;
    }
}
} // namespace Scripting
