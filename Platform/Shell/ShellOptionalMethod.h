#pragma once
// A method that kits before a given version lack, with the body a caller may
// add in its place (only where the kit lacks it): the kit's form of testing
// whether instances respond to a selector and replacing the method.
#include "Platform/Shell/ShellDevice.h"

template <class Body>
class ShellOptionalMethod
{
public:
    explicit constexpr ShellOptionalMethod(const char* since) : m_Since(since) {}

    bool IsNative() const { return ShellKitVersionAtLeast(m_Since); }
    bool InstancesRespond() const { return IsNative() || m_Added; }
    void Add(Body body) { m_Added = body; }
    Body GetAdded() const { return m_Added; }
    void ResetForTests() { m_Added = nullptr; }

private:
    const char* m_Since;
    Body m_Added = nullptr;
};
