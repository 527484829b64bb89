// QuarnEngine.Networking.ReplicatedList and its five element types.
#include "managed/networking/ReplicatedList.h"
#include <algorithm>
#include <string>
#include <type_traits>
#include "managed/corlib/CorlibListDescription.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/NetworkedBehaviour.h"
#include "managed/networking/ObjectRegistry.h"
#include "managed/networking/ReplicationServer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;
using System::Collections::Generic::List;

namespace
{
template <class T>
bool SameItem(T a, T b)
{
    return a == b;
}

// By value; two missing strings are equal.
template <>
bool SameItem<KavexString*>(KavexString* a, KavexString* b)
{
    if (!a || !b)
        return a == b;
    const int32_t length = KavexStringGetLength(a);
    return length == KavexStringGetLength(b) && std::equal(KavexStringGetChars(a), KavexStringGetChars(a) + length, KavexStringGetChars(b));
}

template <class Sub>
Sub* NewList()
{
    auto* list = static_cast<Sub*>(KavexObjectNew(gKavexClassSlot<Sub>));
    Sub::Construct(list);
    return list;
}

template <class Sub>
Sub* ReadInto(MessageReader* reader)
{
    Sub* list = NewList<Sub>();
    Sub::ReadReference(reader, list);
    return list;
}

// Whether a received change's index is one the list has (Insert may also
// name the end).
bool IndexFits(ListOperation operation, int32_t index, int32_t count)
{
    switch (operation)
    {
    case ListOperation::Insert:
        return index >= 0 && index <= count;
    case ListOperation::RemoveAt:
    case ListOperation::Set:
    case ListOperation::Dirty:
        return index >= 0 && index < count;
    default:
        return true;
    }
}
} // namespace

namespace QuarnEngine::Networking
{
template <class T>
void ReplicatedList<T>::WriteItem(MessageWriter* writer, T item)
{
    if constexpr (std::is_same_v<T, bool>)
        writer->WriteBool(item);
    else if constexpr (std::is_same_v<T, int32_t>)
        writer->WriteVarUInt32(uint32_t(item));
    else if constexpr (std::is_same_v<T, uint32_t>)
        writer->WriteVarUInt32(item);
    else if constexpr (std::is_same_v<T, float>)
        writer->WriteFloat(item);
    else
        writer->WriteString(item);
}

template <class T>
T ReplicatedList<T>::ReadItem(MessageReader* reader)
{
    if constexpr (std::is_same_v<T, bool>)
        return reader->ReadBool();
    else if constexpr (std::is_same_v<T, int32_t>)
        return int32_t(reader->ReadVarUInt32());
    else if constexpr (std::is_same_v<T, uint32_t>)
        return reader->ReadVarUInt32();
    else if constexpr (std::is_same_v<T, float>)
        return reader->ReadFloat();
    else
        return reader->ReadText();
}

template <class T>
void ReplicatedList<T>::Construct(ReplicatedList* list)
{
    KavexGCWriteBarrier(&list->m_Items, static_cast<List<T>*>(KavexObjectNew(gKavexClassSlot<List<T>>)));
}

template <class T>
int32_t ReplicatedList<T>::IndexOf(T item)
{
    for (int32_t i = 0; i < m_Items->get_Count(); ++i)
        if (SameItem(m_Items->get_Item(i), item))
            return i;
    return -1;
}

template <class T>
void ReplicatedList<T>::CopyTo(KavexArrayOf<T>* array, int32_t start)
{
    if (!array)
        CorlibRaise("ArgumentNullException", "Value cannot be null. (Parameter 'array')");
    if (start < 0 || uintptr_t(start) + uintptr_t(m_Items->get_Count()) > array->Length())
        CorlibRaise("ArgumentException", "The destination array is too small.");
    for (int32_t i = 0; i < m_Items->get_Count(); ++i)
    {
        if constexpr (std::is_pointer_v<T>)
            KavexGCWriteBarrier(&(*array)[uintptr_t(start + i)], m_Items->get_Item(i));
        else
            (*array)[uintptr_t(start + i)] = m_Items->get_Item(i);
    }
}

template <class T>
void ReplicatedList<T>::InsertItem(int32_t index, T item)
{
    if (index < 0 || index > m_Items->get_Count())
        CorlibRaise("ArgumentOutOfRangeException", "Index must be within the bounds of the List.");
    m_Items->Add(item);
    for (int32_t i = m_Items->get_Count() - 1; i > index; --i)
        m_Items->set_Item(i, m_Items->get_Item(i - 1));
    m_Items->set_Item(index, item);
}

template <class T>
void ReplicatedList<T>::set_Item(int32_t index, T value)
{
    const bool changed = !SameItem(m_Items->get_Item(index), value);
    m_Items->set_Item(index, value);
    if (changed)
        SendChange(ListOperation::Set, index, value);
}

template <class T>
void ReplicatedList<T>::Add(T item)
{
    m_Items->Add(item);
    SendChange(ListOperation::Add, m_Items->get_Count() - 1, item);
}

template <class T>
void ReplicatedList<T>::Insert(int32_t index, T item)
{
    InsertItem(index, item);
    SendChange(ListOperation::Insert, index, item);
}

template <class T>
bool ReplicatedList<T>::Remove(T item)
{
    const int32_t index = IndexOf(item);
    if (index < 0)
        return false;
    m_Items->RemoveAt(index);
    SendChange(ListOperation::Remove, 0, item);
    return true;
}

template <class T>
void ReplicatedList<T>::RemoveAt(int32_t index)
{
    m_Items->RemoveAt(index);
    SendChange(ListOperation::RemoveAt, index);
}

template <class T>
void ReplicatedList<T>::Clear()
{
    m_Items->Clear();
    SendChange(ListOperation::Clear, 0);
}

template <class T>
void ReplicatedList<T>::MarkItemDirty(int32_t index)
{
    SendChange(ListOperation::Dirty, index, m_Items->get_Item(index));
}

template <class T>
void ReplicatedList<T>::BindToBehaviour(NetworkedBehaviour* behaviour, int32_t fieldHash)
{
    KavexGCWriteBarrier(&m_Behaviour, behaviour);
    m_FieldHash = fieldHash;
}

template <class T>
void ReplicatedList<T>::SendChange(ListOperation operation, int32_t index, T item)
{
    if (!m_Behaviour)
    {
        NetworkLogError("ReplicatedList: the list is used before it was bound to its component");
        return;
    }
    auto* identity = static_cast<NetworkIdentity*>(NetworkIdentityAccess().identityOf(static_cast<GameObject*>(NetworkGameObjectOf(m_Behaviour))));
    if (!identity || !NetworkObjectAlive(identity))
    {
        NetworkLogError("ReplicatedList: the list's object has no NetworkIdentity");
        return;
    }
    if (!identity->get_onServer())
        return;
    MessageWriter* writer = MessageWriter::New();
    writer->BeginMessage(kListChangeType);
    writer->WriteVarUInt32(identity->m_ObjectId.Value());
    writer->WriteVarUInt32(uint32_t(m_FieldHash));
    writer->WriteU8(uint8_t(operation));
    writer->WriteVarUInt32(uint32_t(index));
    WriteItem(writer, item);
    writer->EndMessage();
    ReplicationServer::BroadcastWriterToReady(static_cast<GameObject*>(identity->gameObject()), writer, m_Behaviour->GetSendChannel());
    if (identity->m_OnClient && m_Callback)
        m_Callback->Invoke(int32_t(operation), index);
}

template <class T>
void ReplicatedList<T>::HandleChangeMessage(MessageReader* reader)
{
    const auto operation = ListOperation(reader->ReadU8());
    const auto index = int32_t(reader->ReadVarUInt32());
    T item = ReadItem(reader);
    if (!IndexFits(operation, index, m_Items->get_Count()))
    {
        NetworkLogWarning("ReplicatedList: dropped change " + std::to_string(int32_t(operation)) + " at index " + std::to_string(index) +
                          " of a list of " + std::to_string(m_Items->get_Count()));
        return;
    }
    switch (operation)
    {
    case ListOperation::Add:
        m_Items->Add(item);
        break;
    case ListOperation::Clear:
        m_Items->Clear();
        break;
    case ListOperation::Insert:
        InsertItem(index, item);
        break;
    case ListOperation::Remove:
        if (const int32_t at = IndexOf(item); at >= 0)
            m_Items->RemoveAt(at);
        break;
    case ListOperation::RemoveAt:
        m_Items->RemoveAt(index);
        break;
    case ListOperation::Set:
    case ListOperation::Dirty:
        m_Items->set_Item(index, item);
        break;
    }
    if (m_Callback)
        m_Callback->Invoke(int32_t(operation), index);
}

template <class T>
void ReplicatedList<T>::ReadReference(MessageReader* reader, ReplicatedList* list)
{
    const uint16_t count = reader->ReadU16();
    list->m_Items->Clear();
    for (uint16_t i = 0; i < count; ++i)
        list->AddWithoutNotify(ReadItem(reader));
}

template <class T>
void ReplicatedList<T>::WriteList(MessageWriter* writer, ReplicatedList* list)
{
    writer->WriteU16(uint16_t(list->get_Count()));
    for (int32_t i = 0; i < list->get_Count(); ++i)
        WriteItem(writer, list->get_Item(i));
}

template struct ReplicatedList<bool>;
template struct ReplicatedList<int32_t>;
template struct ReplicatedList<uint32_t>;
template struct ReplicatedList<float>;
template struct ReplicatedList<KavexString*>;

ReplicatedBoolList* ReplicatedBoolList::New() { return NewList<ReplicatedBoolList>(); }
ReplicatedBoolList* ReplicatedBoolList::ReadNewList(MessageReader* reader) { return ReadInto<ReplicatedBoolList>(reader); }
ReplicatedIntList* ReplicatedIntList::New() { return NewList<ReplicatedIntList>(); }
ReplicatedIntList* ReplicatedIntList::ReadNewList(MessageReader* reader) { return ReadInto<ReplicatedIntList>(reader); }
ReplicatedUIntList* ReplicatedUIntList::New() { return NewList<ReplicatedUIntList>(); }
ReplicatedUIntList* ReplicatedUIntList::ReadNewList(MessageReader* reader) { return ReadInto<ReplicatedUIntList>(reader); }
ReplicatedFloatList* ReplicatedFloatList::New() { return NewList<ReplicatedFloatList>(); }
ReplicatedFloatList* ReplicatedFloatList::ReadNewList(MessageReader* reader) { return ReadInto<ReplicatedFloatList>(reader); }
ReplicatedStringList* ReplicatedStringList::New() { return NewList<ReplicatedStringList>(); }
ReplicatedStringList* ReplicatedStringList::ReadNewList(MessageReader* reader) { return ReadInto<ReplicatedStringList>(reader); }
} // namespace QuarnEngine::Networking

// ---- registration

namespace
{
template <class Sub, class Builder>
void DescribeReplicatedList(Builder& kx)
{
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Items", &Sub::m_Items, kKavexFieldPrivate);
    kx.Field("m_Behaviour", &Sub::m_Behaviour, kKavexFieldPrivate);
    kx.Field("m_FieldHash", &Sub::m_FieldHash, kKavexFieldPrivate);
    kx.Field("m_Callback", &Sub::m_Callback, kKavexFieldPrivate);
}
} // namespace

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ListChangedCallback", ListChangedCallback, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ReplicatedBoolList", ReplicatedBoolList, KavexObject)
    DescribeReplicatedList<Self>(kx);
KX_END()
KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ReplicatedIntList", ReplicatedIntList, KavexObject)
    DescribeReplicatedList<Self>(kx);
KX_END()
KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ReplicatedUIntList", ReplicatedUIntList, KavexObject)
    DescribeReplicatedList<Self>(kx);
KX_END()
KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ReplicatedFloatList", ReplicatedFloatList, KavexObject)
    DescribeReplicatedList<Self>(kx);
KX_END()
KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ReplicatedStringList", ReplicatedStringList, KavexObject)
    DescribeReplicatedList<Self>(kx);
KX_END()

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", List<bool>, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()
KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", List<uint32_t>, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()
KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", List<float>, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()
