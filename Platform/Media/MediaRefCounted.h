#pragma once
// The counted life of the media layer's shared objects (assets, items,
// pixel and sample buffers): created with one reference, freed when the
// last is released. Any thread.
#include <atomic>
#include <cstdint>

class MediaRefCounted
{
public:
    MediaRefCounted() = default;
    MediaRefCounted(const MediaRefCounted&) = delete;
    MediaRefCounted& operator=(const MediaRefCounted&) = delete;

    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int32_t GetReferenceCount() const { return m_References.load(std::memory_order_relaxed); }

protected:
    virtual ~MediaRefCounted() = default;

private:
    std::atomic<int32_t> m_References{1};
};

// Null-safe helpers for holders of raw references.
template <class T>
T* MediaRetain(T* object)
{
    if (object)
        object->Retain();
    return object;
}
template <class T>
void MediaRelease(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// A counted reference that releases on destruction.
template <class T>
class MediaRef
{
public:
    MediaRef() = default;
    // Adopts the caller's reference.
    static MediaRef Adopt(T* object)
    {
        MediaRef ref;
        ref.m_Object = object;
        return ref;
    }
    // Takes a reference of its own.
    explicit MediaRef(T* object) : m_Object(MediaRetain(object)) {}
    MediaRef(const MediaRef& other) : m_Object(MediaRetain(other.m_Object)) {}
    MediaRef(MediaRef&& other) noexcept : m_Object(other.m_Object) { other.m_Object = nullptr; }
    MediaRef& operator=(MediaRef other) noexcept
    {
        T* held = m_Object;
        m_Object = other.m_Object;
        other.m_Object = held;
        return *this;
    }
    ~MediaRef() { MediaRelease(m_Object); }

    T* Get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }

private:
    T* m_Object = nullptr;
};
