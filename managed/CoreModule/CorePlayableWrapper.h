#pragma once
// What every playable value that wraps one handle registers, in this module
// and in the modules with playables of their own: its constructor, its handle
// and equality by the handle's ==.
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::Playables
{
inline constexpr uint32_t kPlayableValueTypeFlags = kKavexClassPublic | kKavexClassSealed;

// Equality of node and output handles: same pointer, all 32 bits of the version.
template <class Handle>
bool SameHandle(const Handle& a, const Handle& b)
{
    return a.m_Handle == b.m_Handle && a.m_Version == b.m_Version;
}

template <class Wrapper, class Handle>
struct WrapperMembers : Wrapper
{
    void ctor(Handle handle) { this->m_Handle = handle; }
    Handle GetHandle() { return this->m_Handle; }
    bool EqualsWrapper(Wrapper other) { return SameHandle(this->m_Handle, other.m_Handle); }
};

template <class Wrapper, class Handle>
void DescribeWrapper(KavexClassBuilder<Wrapper>& kx)
{
    using Members = WrapperMembers<Wrapper, Handle>;
    kx.Flags(kPlayableValueTypeFlags);
    kx.Field("m_Handle", &Wrapper::m_Handle, kKavexFieldPrivate);
    kx.template Method<&Members::ctor>(".ctor");
    kx.template Method<&Members::GetHandle>("GetHandle");
    kx.template Method<&Members::EqualsWrapper>("Equals");
}

// An output kind's value: the wrapper over an output handle, and its null
// value (the null handle) as a static field and property.
template <class Wrapper>
Wrapper gNullPlayableOutputOf{};

template <class Wrapper>
struct OutputWrapperMembers : Wrapper
{
    static Wrapper get_Null() { return gNullPlayableOutputOf<Wrapper>; }
};

template <class Wrapper, class OutputHandle>
void DescribeOutputWrapper(KavexClassBuilder<Wrapper>& kx)
{
    DescribeWrapper<Wrapper, OutputHandle>(kx);
    kx.StaticField("m_NullPlayableOutput", &gNullPlayableOutputOf<Wrapper>, kKavexFieldPrivate);
    kx.template StaticMethod<&OutputWrapperMembers<Wrapper>::get_Null>("get_Null");
}
} // namespace QuarnEngine::Playables
