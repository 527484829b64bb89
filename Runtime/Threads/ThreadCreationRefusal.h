#pragma once
// A test hook in the thread layer: while an instance lives, the system call
// that creates threads (under every engine Thread and SystemThread) answers
// its error instead of starting one, as the system does past its thread or
// memory limit. Instances nest; the innermost error holds until it ends.
#include <cerrno>

class ScopedThreadCreationRefusal
{
public:
    explicit ScopedThreadCreationRefusal(int error = EAGAIN);
    ~ScopedThreadCreationRefusal();
    ScopedThreadCreationRefusal(const ScopedThreadCreationRefusal&) = delete;
    ScopedThreadCreationRefusal& operator=(const ScopedThreadCreationRefusal&) = delete;

    // Creations refused since this instance began (by it or an inner one).
    int GetRefusedCount() const;

private:
    int m_PreviousError;
    int m_RefusedAtStart;
};
