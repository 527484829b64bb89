#pragma once
// A list of values owned by a networked component: every change made on the
// server goes to the observers of the component's object as one type-9
// message, applied there in the same order. One subclass per element type
// fixes how an element travels.
#include <cstdint>
#include "managed/corlib/CorlibCollections.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/networking/NetworkingTypes.h"

namespace QuarnEngine::Networking
{
struct NetworkedBehaviour;

enum class ListOperation : uint8_t
{
    Add = 0,
    Clear = 1,
    Insert = 2,
    Remove = 3,
    RemoveAt = 4,
    Set = 5,
    Dirty = 6,
};

// (operation, index): a change was applied.
struct ListChangedCallback : System::MulticastDelegate
{
    void Invoke(int32_t operation, int32_t index)
    {
        void* values[] = {&operation, &index};
        CorlibDelegateInvoke(this, values);
    }
};

template <class T>
struct ReplicatedList : KavexObject
{
    System::Collections::Generic::List<T>* m_Items;
    NetworkedBehaviour* m_Behaviour;
    int32_t m_FieldHash;
    ListChangedCallback* m_Callback;

    static constexpr int16_t kListChangeType = 9;

    // The items list of a new list of the subclass.
    static void Construct(ReplicatedList* list);

    int32_t get_Count() { return m_Items->get_Count(); }
    bool get_IsReadOnly() { return false; }
    T get_Item(int32_t index) { return m_Items->get_Item(index); }
    // Sends only when the value changes.
    void set_Item(int32_t index, T value);
    bool Contains(T item) { return IndexOf(item) >= 0; }
    int32_t IndexOf(T item);
    void CopyTo(KavexArrayOf<T>* array, int32_t start);

    void Add(T item);
    void Insert(int32_t index, T item);
    bool Remove(T item);
    void RemoveAt(int32_t index);
    void Clear();
    void MarkItemDirty(int32_t index);
    void AddWithoutNotify(T item) { m_Items->Add(item); }
    ListChangedCallback* get_Callback() { return m_Callback; }
    void set_Callback(ListChangedCallback* callback) { KavexGCWriteBarrier(&m_Callback, callback); }
    void BindToBehaviour(NetworkedBehaviour* behaviour, int32_t fieldHash);

    void SendChange(ListOperation operation, int32_t index) { SendChange(operation, index, T()); }
    void SendChange(ListOperation operation, int32_t index, T item);
    // One received change, the reader after the instance id and field hash.
    // A change whose index the list does not have is dropped with a warning.
    void HandleChangeMessage(MessageReader* reader);

    static void WriteItem(MessageWriter* writer, T item);
    static T ReadItem(MessageReader* reader);
    // A u16 count, then the elements; reading replaces the list's items.
    static void ReadReference(MessageReader* reader, ReplicatedList* list);
    static void WriteList(MessageWriter* writer, ReplicatedList* list);

private:
    void InsertItem(int32_t index, T item);
};

struct ReplicatedBoolList : ReplicatedList<bool>
{
    static ReplicatedBoolList* New();
    static ReplicatedBoolList* ReadNewList(MessageReader* reader);
};
struct ReplicatedIntList : ReplicatedList<int32_t>
{
    static ReplicatedIntList* New();
    static ReplicatedIntList* ReadNewList(MessageReader* reader);
};
struct ReplicatedUIntList : ReplicatedList<uint32_t>
{
    static ReplicatedUIntList* New();
    static ReplicatedUIntList* ReadNewList(MessageReader* reader);
};
struct ReplicatedFloatList : ReplicatedList<float>
{
    static ReplicatedFloatList* New();
    static ReplicatedFloatList* ReadNewList(MessageReader* reader);
};
struct ReplicatedStringList : ReplicatedList<KavexString*>
{
    static ReplicatedStringList* New();
    static ReplicatedStringList* ReadNewList(MessageReader* reader);
};

extern template struct ReplicatedList<bool>;
extern template struct ReplicatedList<int32_t>;
extern template struct ReplicatedList<uint32_t>;
extern template struct ReplicatedList<float>;
extern template struct ReplicatedList<KavexString*>;
} // namespace QuarnEngine::Networking
