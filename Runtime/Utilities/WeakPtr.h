#pragma once
// Weak pointers. The owner allocates a shared record that points back at it
// and keeps one reference; each weak pointer keeps another and reaches the
// owner through the record, which the owner clears when it dies. Whoever drops
// the count to zero destroys the record.
//
//     class Texture { WeakPtrOwner m_WeakOwner{this, kMemTexture}; ... };
//     WeakPtr<Texture> weak(texture->m_WeakOwner);
//     if (Texture* alive = weak.Get()) ...
//
// Counts change atomically on any thread; reading the target is meant for the
// thread that also destroys the owner.
#include <cstdint>
#include "Runtime/Utilities/ThreadSharedObject.h"

// The shared control record behind weak pointers.
class WeakPtrSharedData : public ThreadSharedObject
{
public:
    // A record pointing at target, with the caller's one reference; null when
    // memory ran out.
    static WeakPtrSharedData* Create(void* target, MemLabelId label);

    void* GetTarget() const { return m_Target; }
    // The owner clears the target when it dies.
    void ClearTarget() { m_Target = nullptr; }

private:
    WeakPtrSharedData(void* target, MemLabelId label) : ThreadSharedObject(label), m_Target(target) {}
    ~WeakPtrSharedData() override = default;

    void* m_Target;
};

// Member of the object that weak pointers point at.
class WeakPtrOwner
{
public:
    WeakPtrOwner(void* owner, MemLabelId label) : m_Data(WeakPtrSharedData::Create(owner, label)) {}
    ~WeakPtrOwner();
    WeakPtrOwner(const WeakPtrOwner&) = delete;
    WeakPtrOwner& operator=(const WeakPtrOwner&) = delete;

    WeakPtrSharedData* GetSharedData() const { return m_Data; }

private:
    WeakPtrSharedData* m_Data;
};

template <class T>
class WeakPtr
{
public:
    WeakPtr() = default;
    explicit WeakPtr(const WeakPtrOwner& owner) : m_Data(owner.GetSharedData()) { RetainData(); }
    WeakPtr(const WeakPtr& other) : m_Data(other.m_Data) { RetainData(); }
    WeakPtr(WeakPtr&& other) noexcept : m_Data(other.m_Data) { other.m_Data = nullptr; }
    ~WeakPtr() { ReleaseData(); }

    WeakPtr& operator=(const WeakPtr& other)
    {
        if (m_Data != other.m_Data)
        {
            ReleaseData();
            m_Data = other.m_Data;
            RetainData();
        }
        return *this;
    }
    WeakPtr& operator=(WeakPtr&& other) noexcept
    {
        if (this != &other)
        {
            ReleaseData();
            m_Data = other.m_Data;
            other.m_Data = nullptr;
        }
        return *this;
    }

    // The owner while it lives, else null.
    T* Get() const { return m_Data ? static_cast<T*>(m_Data->GetTarget()) : nullptr; }
    void Reset()
    {
        ReleaseData();
        m_Data = nullptr;
    }

private:
    void RetainData()
    {
        if (m_Data)
            m_Data->Retain();
    }
    void ReleaseData()
    {
        if (m_Data)
            m_Data->Release();
    }

    WeakPtrSharedData* m_Data = nullptr;
};
