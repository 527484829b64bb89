// ToString of the script value types: each type's components through
// QuarnEngine.QuarnString.Format (invariant culture) with one format text per
// type; boxing the components is the only allocation besides the text.
#include <atomic>
#include <cstring>
#include <initializer_list>
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/SharedInternals/SharedInternalsTypes.h"

namespace QuarnEngine
{
namespace
{
using ObjectArray = KavexArrayOf<KavexObject*>;

// Finds the two-parameter Format once and remembers it for later FormatText calls. It returns a
// method or ends in CorlibRaise, so FormatText does no null check. A failed search is not
// remembered, and the next call searches again.
const KavexMethod* FindFormatMethod()
{
    // Threads that race on the first call may each walk the methods. The release store pairs with
    // the acquire load, so no lock is needed.
    static std::atomic<const KavexMethod*> cached{nullptr};
    if (const KavexMethod* method = cached.load(std::memory_order_acquire))
        return method;
    KavexClass* klass = gKavexClassSlot<QuarnString>;
    void* iterator = nullptr;
    // An empty class slot skips the walk and goes straight to the exception. The iterator must
    // start as null and keeps the position between calls.
    while (KavexMethod* method = klass ? KavexClassGetMethods(klass, &iterator) : nullptr)
    {
        // Only name and parameter count are compared, so another two-parameter Format listed
        // earlier would be taken instead.
        if (strcmp(KavexMethodGetName(method), "Format") == 0 && KavexMethodGetParamCount(method) == 2)
        {
            cached.store(method, std::memory_order_release);
            return method;
        }
    }
    CorlibRaise("MissingMethodException", "QuarnEngine.QuarnString::Format");
}

// The order of parts must follow the numbers in the format text: the first part fills {0}.
KavexString* FormatText(const char* format, std::initializer_list<KavexObject*> parts)
{
    auto* arguments = static_cast<ObjectArray*>(KavexArrayNew(gKavexClassSlot<KavexObject>, parts.size()));
    uintptr_t index = 0;
    // The array is itself a collected object, so each reference is stored through the write
    // barrier.
    for (KavexObject* part : parts)
        KavexGCWriteBarrier(&(*arguments)[index++], part);
    void* values[] = {KavexStringNew(format), arguments};
    KavexObject* exception = nullptr;
    KavexObject* text = KavexRuntimeInvoke(FindFormatMethod(), nullptr, values, &exception);
    // The invoke hands an exception back through the pointer, so it is raised again here before
    // text is used.
    if (exception)
        KavexRaiseException(exception);
    return static_cast<KavexString*>(text);
}

// T comes from the component, so a float and a Color32 byte are each boxed as their own class.
template <class T>
KavexObject* Boxed(T value)
{
    return KavexValueBox(gKavexClassSlot<T>, &value);
}
} // namespace

// Vector2(1, 2.5) gives "(1.00, 2.50)".
KavexString* Vector2::ToString() const { return FormatText("({0:F2}, {1:F2})", {Boxed(x), Boxed(y)}); }

KavexString* Vector3::ToString() const
{
    return FormatText("({0:F2}, {1:F2}, {2:F2})", {Boxed(x), Boxed(y), Boxed(z)});
}

KavexString* Vector4::ToString() const
{
    return FormatText("({0:F2}, {1:F2}, {2:F2}, {3:F2})", {Boxed(x), Boxed(y), Boxed(z), Boxed(w)});
}

KavexString* Quaternion::ToString() const
{
    return FormatText("({0:F5}, {1:F5}, {2:F5}, {3:F5})", {Boxed(x), Boxed(y), Boxed(z), Boxed(w)});
}

KavexString* Matrix4x4::ToString() const
{
    // The arguments go row by row although the fields lie column by column, so {1} is m01, not
    // m10. The last row ends in a newline too.
    return FormatText("{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n"
                      "{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n",
                      {Boxed(m00), Boxed(m01), Boxed(m02), Boxed(m03), Boxed(m10), Boxed(m11), Boxed(m12), Boxed(m13),
                       Boxed(m20), Boxed(m21), Boxed(m22), Boxed(m23), Boxed(m30), Boxed(m31), Boxed(m32), Boxed(m33)});
}

KavexString* Color::ToString() const
{
    return FormatText("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", {Boxed(r), Boxed(g), Boxed(b), Boxed(a)});
}

KavexString* Color32::ToString() const
{
    return FormatText("RGBA({0}, {1}, {2}, {3})", {Boxed(r), Boxed(g), Boxed(b), Boxed(a)});
}

KavexString* Rect::ToString() const
{
    return FormatText("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})",
                      {Boxed(m_X), Boxed(m_Y), Boxed(m_Width), Boxed(m_Height)});
}

KavexString* Bounds::ToString() const
{
    // The parts are finished texts here, so {0} needs no number format. A size of (2, 2, 2) shows
    // as extents of 1.00.
    return FormatText("Center: {0}, Extents: {1}", {m_Center.ToString(), m_Extent.ToString()});
}

KavexString* Ray::ToString() const
{
    return FormatText("Origin: {0}, Dir: {1}", {m_Origin.ToString(), m_Direction.ToString()});
}

KavexString* Plane::ToString() const
{
    return FormatText("(normal:({0:F1}, {1:F1}, {2:F1}), distance:{3:F1})",
                      {Boxed(m_Normal.x), Boxed(m_Normal.y), Boxed(m_Normal.z), Boxed(m_Distance)});
}

KavexString* Placement::ToString() const
{
    return FormatText("{0}, {1}", {position.ToString(), rotation.ToString()});
}
} // namespace QuarnEngine
