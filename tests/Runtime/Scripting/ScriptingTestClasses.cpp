/*
 * Gives the scripting tests a value type and a class whose static method keeps its last arguments
 * in one shared record, and registers both.
 */
#include "tests/Runtime/Scripting/ScriptingTestClasses.h"
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace ScriptingTests
{
Seen Recorder::s_Seen = {};

int32_t Recorder::Take(bool boolean, int32_t value, float real, KavexString* text, Recorder* object, Vec2 vector,
                       KavexArrayOf<int32_t>* array, int32_t enumValue, int64_t wide, void* pointer, KavexOut<int32_t> out)
{
    s_Seen = Seen{boolean, value, real, text, object, vector, array, enumValue, wide, pointer};
    // Two results to check: 77 through out, and value + 1 returned, so 4 gives 5.
    out.Set(77);
    return value + 1;
}


KX_CLASS(kImage, "ScriptingTests", "Vec2", Vec2, System::ValueType)
    KX_FIELD(m_X)
    KX_FIELD(m_Y)
KX_END()

KX_CLASS(kImage, "ScriptingTests", "Recorder", Recorder, KavexObject)
    KX_FIELD(m_Calls)
    KX_STATIC(Take)
    KX_METHOD(Count)
KX_END()
} // namespace ScriptingTests
