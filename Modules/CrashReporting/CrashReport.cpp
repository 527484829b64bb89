#include "Modules/CrashReporting/CrashReport.h"
#include <cstring>
#include <new>
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/StringConversion.h"

namespace
{
constexpr const char* kCrashReportSource = "Modules/CrashReporting/CrashReport";

core::string CutText(const char* text, size_t size, size_t limit)
{
    return core::string(text, size < limit ? size : limit, kMemCrashReporter);
}

// The document's lists of texts: arrays of strings, empty ones included.
void TransferTexts(JSONWrite& transfer, dynamic_array<core::string>& texts, const char* name)
{
    JSONValue* parent = transfer.BeginField(name, 0);
    transfer.SetCurrentArray(texts.size());
    for (core::string& text : texts)
        transfer.TransferString(text, "data");
    transfer.EndField(parent);
}
} // namespace

template <class TransferFunction>
void CrashManagedExceptionInfo::Transfer(TransferFunction& transfer)
{
    transfer.TransferString(type, "type");
    transfer.TransferString(message, "message");
    transfer.TransferString(stack_trace, "stack_trace");
}

template <class TransferFunction>
void CrashFrameInfo::Transfer(TransferFunction& transfer)
{
    transfer.TransferString(image_uuid, "image_uuid");
    transfer.TransferString(image_name, "image_name");
    transfer.TransferUInt64(image_base_address, "image_base_address");
    transfer.TransferString(pdb_name, "pdb_name");
    transfer.TransferBool(is_user_image, "is_user_image");
    transfer.TransferUInt64(absolute_pc, "absolute_pc");
    transfer.TransferUInt64(relative_pc, "relative_pc");
    transfer.TransferBool(managed, "managed");
    transfer.TransferString(managed_frame_desc, "managed_frame_desc");
}

template <class TransferFunction>
void CrashThreadInfo::Transfer(TransferFunction& transfer)
{
    transfer.TransferUInt32(number, "number");
    transfer.TransferString(name, "name");
    transfer.TransferBool(crashed, "crashed");
    transfer.Transfer(frames, "frames");
}

template <class TransferFunction>
void NativeCrashInfo::Transfer(TransferFunction& transfer)
{
    transfer.TransferString(signal_name, "signal_name");
    transfer.TransferString(signal_code, "signal_code");
    transfer.TransferUInt64(signal_address, "signal_address");
    transfer.TransferUInt64(signal_pc, "signal_pc");
    transfer.Transfer(threads, "threads");
}

template <class TransferFunction>
void CrashLogMessage::Transfer(TransferFunction& transfer)
{
    transfer.TransferString(message, "message");
    transfer.TransferUInt64(ts, "ts");
    transfer.TransferInt32(frame, "frame");
    transfer.TransferSInt16(type, "type");
}

template <class TransferFunction>
void CrashMetadataEntry::Transfer(TransferFunction& transfer)
{
    transfer.TransferString(key, "key");
    transfer.TransferString(value, "value");
}

template <class TransferFunction>
void CrashReport::Transfer(TransferFunction& transfer)
{
    CrashReportInfo& info = m_Info;
    transfer.TransferString(info.app_build, "app_build");
    transfer.TransferString(info.install_mode, "install_mode");
    transfer.TransferString(info.install_store, "install_store");
    transfer.TransferString(info.name, "name");
    transfer.TransferString(info.version, "version");
    transfer.TransferString(info.build_guid, "build_guid");
    TransferTexts(transfer, info.build_tags, "build_tags");
    transfer.TransferString(m_ClientReportId, "client_report_id");
    transfer.TransferUInt64(info.client_ts, "client_ts");
    transfer.TransferString(info.userid, "userid");
    transfer.TransferBool(info.debug_device, "debug_device");
    transfer.TransferString(info.cpu, "cpu");
    transfer.TransferInt32(info.cpu_count, "cpu_count");
    transfer.TransferInt32(info.cpu_freq, "cpu_freq");
    transfer.TransferUInt32(info.device_info_flags, "device_info_flags");
    transfer.TransferString(info.device_model, "device_model");
    transfer.TransferInt32(info.device_ram, "device_ram");
    transfer.TransferString(info.screen_size, "screen_size");
    transfer.TransferInt32(info.screen_dpi, "screen_dpi");
    transfer.TransferInt32(info.refresh_rate, "refresh_rate");
    transfer.TransferUInt32(info.sensor_flags, "sensor_flags");
    transfer.TransferString(info.system_language, "system_language");
    transfer.TransferInt32(info.device_type, "device_type");
    transfer.TransferInt32(info.device_vram, "device_vram");
    TransferTexts(transfer, info.enabled_vr_devices, "enabled_vr_devices");
    transfer.TransferUInt32(info.gpu_api, "gpu_api");
    transfer.TransferUInt32(info.gpu_caps, "gpu_caps");
    transfer.TransferUInt32(info.gpu_copy_texture_support, "gpu_copy_texture_support");
    transfer.TransferInt32(info.gpu_device_id, "gpu_device_id");
    transfer.TransferInt32(info.gpu_vendor_id, "gpu_vendor_id");
    transfer.TransferString(info.gpu_driver, "gpu_driver");
    transfer.TransferInt32(info.gpu_max_cubemap_size, "gpu_max_cubemap_size");
    transfer.TransferInt32(info.gpu_max_texture_size, "gpu_max_texture_size");
    transfer.TransferString(info.gfx, "gfx");
    transfer.TransferUInt32(info.gpu_render_texture_support, "gpu_render_texture_support");
    transfer.TransferUInt32(info.gpu_shader_caps, "gpu_shader_caps");
    transfer.TransferInt32(info.gpu_supported_render_target_count, "gpu_supported_render_target_count");
    transfer.TransferUInt32(info.gpu_texture_format_support, "gpu_texture_format_support");
    transfer.TransferString(info.gpu_vendor, "gpu_vendor");
    transfer.TransferString(info.gpu_version, "gpu_version");
    transfer.TransferBool(info.is_editor, "is_editor");
    transfer.TransferBool(info.is_fullscreen, "is_fullscreen");
    transfer.TransferBool(info.is_wsar_remote, "is_wsar_remote");
    transfer.TransferBool(info.is_ar_app, "is_ar_app");
    transfer.TransferString(info.localprojectid, "localprojectid");
    transfer.TransferInt32(info.os_family, "os_family");
    transfer.TransferString(info.os, "os");
    transfer.TransferString(info.platform, "platform");
    transfer.TransferUInt32(info.platformid, "platformid");
    transfer.TransferString(info.appid, "appid");
    transfer.TransferInt32(info.screen_orientation, "screen_orientation");
    transfer.TransferString(info.scripting_backend, "scripting_backend");
    transfer.TransferUInt64(info.sessionid, "sessionid");
    transfer.TransferString(info.sdk_ver, "sdk_ver");
    transfer.TransferString(info.sdk_ver_full, "sdk_ver_full");
    transfer.TransferString(info.vr_device_name, "vr_device_name");
    transfer.TransferString(info.vr_device_model, "vr_device_model");
    transfer.TransferUInt32(m_Counter, "counter");
    if (m_HasManagedException)
        transfer.Transfer(m_ManagedException, "managed_exception");
    if (m_HasNativeCrash)
        transfer.Transfer(m_NativeCrash, "native_crash");
    transfer.Transfer(m_LogMessages, "log_messages");
    transfer.Transfer(m_Metadata, "user_metadata");
}

// The records are written with the JSON writer only.
template void CrashManagedExceptionInfo::Transfer<JSONWrite>(JSONWrite&);
template void CrashFrameInfo::Transfer<JSONWrite>(JSONWrite&);
template void CrashThreadInfo::Transfer<JSONWrite>(JSONWrite&);
template void NativeCrashInfo::Transfer<JSONWrite>(JSONWrite&);
template void CrashLogMessage::Transfer<JSONWrite>(JSONWrite&);
template void CrashMetadataEntry::Transfer<JSONWrite>(JSONWrite&);
template void CrashReport::Transfer<JSONWrite>(JSONWrite&);

CrashReport* CreateCrashReport()
{
    void* memory = AllocateMemory(sizeof(CrashReport), alignof(CrashReport), kMemCrashReporter, 0, kCrashReportSource, __LINE__);
    return new (memory) CrashReport();
}

void DestroyCrashReport(CrashReport* report)
{
    if (!report)
        return;
    report->~CrashReport();
    FreeMemory(report, kMemCrashReporter);
}

CrashReport::CrashReport()
{
    GUID id;
    GenerateGUID(id);
    m_ClientReportId = GUIDToString(id);
}

core::string CrashReport::ToJSON() const
{
    JSONWrite writer;
    // The writer's fields take their values by reference; it only reads them.
    const_cast<CrashReport*>(this)->Transfer(writer);
    core::string text(kMemCrashReporter);
    writer.OutputToString(text);
    return text;
}

void CrashReport::SetManagedException(const core::string& type, const core::string& message, const core::string& stackTrace)
{
    m_HasManagedException = true;
    m_ManagedException.type = type;
    m_ManagedException.message = CutText(message.c_str(), message.size(), kCrashLogMessageMaxBytes);
    m_ManagedException.stack_trace = CutText(stackTrace.c_str(), stackTrace.size(), kCrashStackTraceMaxBytes);
}

bool CrashReport::AddThread(CrashThreadInfo thread)
{
    if (m_NativeCrash.threads.size() >= kCrashReportMaxThreads)
        return false;
    if (thread.frames.size() > kCrashReportMaxFrames)
        thread.frames.resize(kCrashReportMaxFrames);
    m_NativeCrash.threads.push_back(std::move(thread));
    return true;
}

void CrashReport::AddLogMessage(const char* message, uint64_t ts, int32_t frame, int16_t type)
{
    AddLogMessage(message, message ? strlen(message) : 0, ts, frame, type);
}

void CrashReport::AddLogMessage(const char* message, size_t size, uint64_t ts, int32_t frame, int16_t type)
{
    CrashLogMessage entry;
    entry.message = CutText(message ? message : "", message ? size : 0, kCrashLogMessageMaxBytes);
    entry.ts = ts;
    entry.frame = frame;
    entry.type = type;
    m_LogMessages.push_back(std::move(entry));
}

void CrashReport::AddMetadata(const core::string& key, const core::string& value)
{
    CrashMetadataEntry entry;
    entry.key = key;
    entry.value = value;
    m_Metadata.push_back(std::move(entry));
}

CrashLogBuffer::CrashLogBuffer(uint32_t slots)
{
    void* memory = AllocateMemory(sizeof(CrashLogSlot) * kMaxSlots, alignof(CrashLogSlot), kMemCrashReporter, 0, kCrashReportSource, __LINE__);
    m_Slots = new (memory) CrashLogSlot[kMaxSlots];
    for (uint32_t i = 0; i < kMaxSlots; ++i)
        m_Order[i].store(static_cast<uint8_t>(i), std::memory_order_relaxed);
    m_Count.store(slots < kMaxSlots ? slots : kMaxSlots, std::memory_order_relaxed);
}

CrashLogBuffer::~CrashLogBuffer()
{
    FreeMemory(m_Slots, kMemCrashReporter);
}

void CrashLogBuffer::Add(const char* message, size_t size, uint64_t ts, int32_t frame, int16_t type)
{
    const uint32_t count = GetCapacity();
    if (count == 0)
        return;
    const int32_t position = GetWritePosition();
    CrashLogSlot& slot = m_Slots[m_Order[position].load(std::memory_order_relaxed)];
    const size_t kept = message ? (size < kCrashLogMessageMaxBytes ? size : kCrashLogMessageMaxBytes) : 0;
    if (kept)
        memcpy(slot.message, message, kept);
    slot.size = static_cast<uint32_t>(kept);
    slot.ts = ts;
    slot.frame = frame;
    slot.type = type;
    if (static_cast<uint32_t>(position + 1) == count)
    {
        m_WritePosition.store(0, std::memory_order_relaxed);
        m_Wrapped.store(true, std::memory_order_relaxed);
    }
    else
        m_WritePosition.store(position + 1, std::memory_order_relaxed);
}

void CrashLogBuffer::Add(const CrashLogMessage& entry)
{
    Add(entry.message.c_str(), entry.message.size(), entry.ts, entry.frame, entry.type);
}

uint32_t CrashLogBuffer::HeldSlots(uint8_t (&stored)[kMaxSlots]) const
{
    const uint32_t count = GetCapacity();
    const uint32_t position = static_cast<uint32_t>(GetWritePosition());
    uint32_t held = 0;
    if (IsWrapped())
    {
        for (uint32_t i = position; i < count; ++i)
            stored[held++] = m_Order[i].load(std::memory_order_relaxed);
    }
    for (uint32_t i = 0; i < position && i < count; ++i)
        stored[held++] = m_Order[i].load(std::memory_order_relaxed);
    return held;
}

void CrashLogBuffer::CopyMessagesTo(CrashReport& report) const
{
    uint8_t stored[kMaxSlots];
    const uint32_t held = HeldSlots(stored);
    for (uint32_t i = 0; i < held; ++i)
    {
        const CrashLogSlot& slot = m_Slots[stored[i]];
        report.AddLogMessage(slot.message, slot.size, slot.ts, slot.frame, slot.type);
    }
}

void CrashLogBuffer::Resize(uint32_t slots)
{
    if (slots == GetCapacity())
        return;
    const uint32_t count = slots < kMaxSlots ? slots : kMaxSlots;
    uint8_t stored[kMaxSlots];
    const uint32_t held = HeldSlots(stored);
    const uint32_t kept = held < count ? held : count;
    // The newest `kept` messages stay where they are stored and become the
    // first slots; the other stored slots follow in their order.
    uint8_t order[kMaxSlots];
    bool used[kMaxSlots] = {};
    for (uint32_t i = 0; i < kept; ++i)
    {
        order[i] = stored[held - kept + i];
        used[order[i]] = true;
    }
    uint32_t next = kept;
    for (uint32_t i = 0; i < kMaxSlots; ++i)
    {
        if (!used[i])
            order[next++] = static_cast<uint8_t>(i);
    }
    for (uint32_t i = 0; i < kMaxSlots; ++i)
        m_Order[i].store(order[i], std::memory_order_relaxed);
    m_Count.store(count, std::memory_order_relaxed);
    const bool full = count > 0 && kept == count;
    m_WritePosition.store(full ? 0 : static_cast<int32_t>(kept), std::memory_order_relaxed);
    m_Wrapped.store(full, std::memory_order_relaxed);
}
