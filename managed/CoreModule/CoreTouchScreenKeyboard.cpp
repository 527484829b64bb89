// QuarnEngine.TouchScreenKeyboard: a script's handle on the device's one
// on-screen keyboard. Each object owns a native record of its options; the
// text, status, activity and selection are the platform keyboard's.
#include "managed/CoreModule/CoreApplicationTypes.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreTouchScreenKeyboard.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
// The keyboard methods below take the type as a plain int32_t and hand it on as given, so a number
// with no name here still reaches the native helper.
enum TouchScreenKeyboardType : int32_t
{
    kTouchScreenKeyboardDefault = 0,
};

// The constructor's options as the native helper reads them.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    // Every option, flags included, fills one 32-bit word, which makes the struct six equal words
    // (24 bytes) with no padding. The helper gets it by reference, so order and width must stay in
    // step with what the native side reads.
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
    uint32_t characterLimit;
};

// A range of a sequence: its first position and its length.
struct RangeInt
{
    // Positions count from 0 and the range stops before start + length: {2, 3} covers positions 2,
    // 3 and 4. A length of 0 covers nothing but still has a place.
    int32_t start;
    int32_t length;
};

} // namespace QuarnEngine

namespace
{
using QuarnEngine::TouchScreenKeyboard;
using Arguments = QuarnEngine::TouchScreenKeyboard_InternalConstructorHelperArguments;

// Platforms whose keyboard the class drives.
constexpr int32_t kKeyboardPlatforms[] = {8, 11, 18, 19, 20, 25, 31, 32};

// A call site is given a class slot, the extern's name and its number of parameters. The object
// itself is not counted: get_text passes `this` and still gives 0.
template <class Signature>
using KeyboardCall = KavexInternalCallSite<Signature>;

// Holds functions only. Open casts a freshly allocated TouchScreenKeyboard to this type, so a
// field added here would lie outside the registered object.
struct TouchScreenKeyboardMembers : TouchScreenKeyboard
{
    // Packs the options, has the native helper build a record from them and keeps the returned
    // pointer. The object owns that record from here until Destroy.
    void ctor(KavexString* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
              KavexString* textPlaceholder, int32_t characterLimit)
    {
        // The casts keep the bits, so a characterLimit of -1 would arrive as 0xFFFFFFFF. The flags
        // become exactly 0 or 1. The struct is a local, so the reference to it is good only during
        // the call.
        Arguments arguments{static_cast<uint32_t>(keyboardType), autocorrection ? 1u : 0u, multiline ? 1u : 0u,
                            secure ? 1u : 0u, alert ? 1u : 0u, static_cast<uint32_t>(characterLimit)};
        // Built the first time control gets here and shared by later constructions. The 3 counts
        // the options reference and the two strings.
        static const KeyboardCall<void*(Arguments&, KavexString*, KavexString*)> site(
            &gKavexClassSlot<TouchScreenKeyboard>, "TouchScreenKeyboard_InternalConstructorHelper", 3);
        m_NativePtr = site(arguments, text, textPlaceholder);
    }

    // Allocates the object, then runs the constructor on it by hand before handing it out, so a
    // caller receives a handle whose native pointer has already been assigned.
    static TouchScreenKeyboard* Open(KavexString* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                                     KavexString* textPlaceholder, int32_t characterLimit)
    {
        auto* keyboard = static_cast<TouchScreenKeyboardMembers*>(KavexObjectNew(gKavexClassSlot<TouchScreenKeyboard>));
        // The code after this test uses the pointer unconditionally, so it relies on CorlibRaise
        // leaving the function.
        if (!keyboard)
            CorlibRaise("InvalidOperationException", "Out of memory opening the keyboard");
        keyboard->ctor(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder, characterLimit);
        return keyboard;
    }
    // Scripts see this as a second Open, told apart by its five parameters. It fixes alert to
    // false and the character limit to 0, then takes the same path as the full form.
    static TouchScreenKeyboard* OpenShort(KavexString* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure)
    {
        return Open(text, keyboardType, autocorrection, multiline, secure, false, KavexStringNew(""), 0);
    }

    // Gives the native record back through Internal_Destroy. It may be called repeatedly, and
    // Finalize ends here too.
    void Destroy()
    {
        // The pointer is null after an earlier Destroy, or when the helper returned no record;
        // there is nothing to release then.
        if (!m_NativePtr)
            return;
        static const KeyboardCall<void(void*)> site(&gKavexClassSlot<TouchScreenKeyboard>, "Internal_Destroy", 1);
        void* const owned = m_NativePtr;
        m_NativePtr = nullptr; // cleared first: a second Destroy frees nothing
        site(owned);
    }
    // Covers a handle dropped without Destroy: its record is released at finalization. After an
    // explicit Destroy the pointer is null and this does nothing.
    void Finalize() { Destroy(); }

    // Asks Application for its platform number on each call and looks for it in
    // kKeyboardPlatforms. A number not listed there gives false.
    static bool get_isSupported()
    {
        static const KeyboardCall<int32_t()> site(&gKavexClassSlot<QuarnEngine::Application>, "get_platform", 0);
        const int32_t platform = site();
        for (int32_t supported : kKeyboardPlatforms)
        {
            if (platform == supported)
                return true;
        }
        return false;
    }
    static bool get_allowsInPlaceEditing() { return false; }
    bool get_canGetSelection() { return m_CanGetSelection; }
    bool get_canSetSelection() { return m_CanSetSelection; }

    // Asks the engine each time and keeps no copy, so two calls can return different text if the
    // user types in between.
    KavexString* get_text()
    {
        static const KeyboardCall<KavexString*(TouchScreenKeyboard*)> site(&gKavexClassSlot<TouchScreenKeyboard>, "get_text", 0);
        return site(this);
    }
    // GetSelection is a static extern that fills both numbers by reference. No object is passed,
    // since the selection belongs to the device's one keyboard and not to this handle.
    QuarnEngine::RangeInt get_selection()
    {
        static const KeyboardCall<void(int32_t&, int32_t&)> site(&gKavexClassSlot<TouchScreenKeyboard>, "GetSelection", 2);
        QuarnEngine::RangeInt range{0, 0};
        site(range.start, range.length);
        return range;
    }
    // Accepts a range only if it lies within the current text. With a text of length 5, {2, 3}
    // ends at 5 and passes, {5, 0} passes as an empty range at the end, and {3, 3} ends at 6 and
    // raises.
    void set_selection(QuarnEngine::RangeInt value)
    {
        // A null text counts as length 0, which leaves {0, 0} as the only accepted range.
        KavexString* text = get_text();
        const int32_t textLength = text ? text->m_Length : 0;
        // Checked in 64 bits: start + length may not fit an i32.
        if (value.start < 0 || value.length < 0 || static_cast<int64_t>(value.start) + value.length > textLength)
            CorlibRaise("ArgumentOutOfRangeException", "Selection is out of range of the keyboard's text.");
        static const KeyboardCall<void(int32_t, int32_t)> site(&gKavexClassSlot<TouchScreenKeyboard>, "SetSelection", 2);
        site(value.start, value.length);
    }
};
} // namespace

KX_CLASS(kCoreModuleImage, "QuarnEngine", "TouchScreenKeyboardType", QuarnEngine::TouchScreenKeyboardType, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "TouchScreenKeyboard_InternalConstructorHelperArguments",
         QuarnEngine::TouchScreenKeyboard_InternalConstructorHelperArguments, System::ValueType)
    kx.Flags(kKavexClassSealed);
    kx.Field("keyboardType", &Self::keyboardType);
    kx.Field("autocorrection", &Self::autocorrection);
    kx.Field("multiline", &Self::multiline);
    kx.Field("secure", &Self::secure);
    kx.Field("alert", &Self::alert);
    kx.Field("characterLimit", &Self::characterLimit);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "RangeInt", QuarnEngine::RangeInt, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("start", &Self::start, kKavexFieldPublic);
    kx.Field("length", &Self::length, kKavexFieldPublic);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "TouchScreenKeyboard", QuarnEngine::TouchScreenKeyboard, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_NativePtr", &Self::m_NativePtr, kKavexFieldPrivate);
    kx.Field("m_CanGetSelection", &Self::m_CanGetSelection, kKavexFieldPrivate);
    kx.Field("m_CanSetSelection", &Self::m_CanSetSelection, kKavexFieldPrivate);
    kx.Method<&TouchScreenKeyboardMembers::ctor>(".ctor", kKavexMethodPublic);
    kx.Method<&TouchScreenKeyboardMembers::Destroy>("Destroy");
    kx.Method<&TouchScreenKeyboardMembers::Finalize>("Finalize", kKavexMethodVirtual);
    kx.StaticMethod<&TouchScreenKeyboardMembers::Open>("Open");
    // Shares the script name "Open" with the entry above; the parameter lists tell the two apart.
    kx.StaticMethod<&TouchScreenKeyboardMembers::OpenShort>("Open");
    kx.StaticMethod<&TouchScreenKeyboardMembers::get_isSupported>("get_isSupported");
    kx.StaticMethod<&TouchScreenKeyboardMembers::get_allowsInPlaceEditing>("get_allowsInPlaceEditing");
    kx.Method<&TouchScreenKeyboardMembers::get_canGetSelection>("get_canGetSelection", kKavexMethodPublic);
    kx.Method<&TouchScreenKeyboardMembers::get_canSetSelection>("get_canSetSelection", kKavexMethodPublic);
    kx.Method<&TouchScreenKeyboardMembers::get_selection>("get_selection", kKavexMethodPublic);
    kx.Method<&TouchScreenKeyboardMembers::set_selection>("set_selection", kKavexMethodPublic);
    // The call sites above find their targets by class, name and parameter count, so a rename or a
    // changed parameter list here must be made at the matching site as well.
    kx.StaticInternalCall<void*(QuarnEngine::TouchScreenKeyboard_InternalConstructorHelperArguments&, KavexString*, KavexString*)>(
        "TouchScreenKeyboard_InternalConstructorHelper", kKavexMethodStatic);
    kx.StaticInternalCall<void(void*)>("Internal_Destroy", kKavexMethodStatic);
    kx.InternalCall<KavexString*()>("get_text");
    kx.InternalCall<void(KavexString*)>("set_text");
    kx.StaticInternalCall<void(bool)>("set_hideInput");
    kx.InternalCall<bool()>("get_active");
    kx.InternalCall<void(bool)>("set_active");
    kx.InternalCall<int32_t()>("get_status");
    kx.InternalCall<void(int32_t)>("set_characterLimit");
    kx.StaticInternalCall<void(int32_t&, int32_t&)>("GetSelection");
    kx.StaticInternalCall<void(int32_t, int32_t)>("SetSelection");
KX_END()
