/*
 * Opens a sound from a file, memory or a user callback, then answers queries about it. Create
 * checks the arguments and runs Open, on m_Opener's thread when non-blocking. Open leads to
 * OpenStream, which decodes into m_Stream as bytes arrive, or to OpenBytes, which fills m_Samples
 * or makes one sub-sound per bank entry. m_OpenState is the hand-over between threads: the fields
 * are written before ready is stored, and queries on format, rate and length ask Ready first. The
 * destructor cancels and joins the opener before anything goes.
 */
#include "Platform/Audio/KitSound.h"
#include <algorithm>
#include <cstring>
#include "Platform/Audio/KitBank.h"
#include "Platform/Audio/KitFileSource.h"
#include "Platform/Audio/KitStreamFrames.h"
#include "Platform/Audio/KitSystem.h"

namespace KitSoundDetail
{
// A path that climbs out of the folder it is resolved in.
bool ClimbsOut(const std::string& path)
{
    // Either slash ends a component, and only one that is exactly two dots counts: a/../b climbs
    // out, a..b/c does not.
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return true;
        // After the last component end is the path's size, so start becomes size + 1 and the loop
        // ends.
        start = end + 1;
    }
    return false;
}

constexpr uint32_t kBytesPerSample = 4;
// A header's frame count sizes a stream's first block of frames only where
// the file could hold that many: no coding the kit reads packs more.
constexpr uint64_t kMostFramesPerByte = 16;
// Serves both as a stream's loop end and as GetLength's answer while no length is declared.
constexpr uint32_t kUnknownLength = 0xFFFFFFFF;
} // namespace KitSoundDetail

// A stream's decoder hands its layout and frames to the sound.
class KitSound::StreamSink final : public KitFrameSink
{
public:
    StreamSink(KitSound& sound, uint64_t mostFrames) : m_Sound(sound), m_MostFrames(mostFrames) {}
    bool Begin(uint32_t channels, uint32_t rate, int64_t declaredFrames) override
    {
        m_Sound.m_Channels = channels;
        m_Sound.m_Rate = rate;
        m_Sound.m_DeclaredFrames = declaredFrames;
        // A 1000-byte source may hold 16000 frames by this limit; a higher count, or none, is
        // passed on as 0.
        const bool plausible = declaredFrames > 0 && static_cast<uint64_t>(declaredFrames) <= m_MostFrames;
        m_Sound.m_Stream->Begin(channels, plausible ? static_cast<uint64_t>(declaredFrames) : 0);
        // The loop end is the last frame, not the one after it: 48000 declared frames give 47999.
        if (declaredFrames > 0 && declaredFrames <= UINT32_MAX)
            m_Sound.m_LoopEnd = static_cast<uint32_t>(declaredFrames - 1);
        else
            m_Sound.m_LoopEnd = KitSoundDetail::kUnknownLength;
        // The layout is known: voices may start and read what has decoded.
        m_Sound.m_OpenState.store(kKitOpenStateReady, std::memory_order_release);
        // False tells the decoder to stop, so a sound destroyed this early does not wait for a
        // whole decode.
        return !m_Sound.m_Cancelled.load(std::memory_order_acquire);
    }
    bool Append(const float* frames, uint64_t count) override
    {
        // Asked for each block, so a cancelled decode ends at its next block while the destructor
        // waits in Join.
        return !m_Sound.m_Cancelled.load(std::memory_order_acquire) && m_Sound.m_Stream->Append(frames, count);
    }

private:
    KitSound& m_Sound;
    uint64_t m_MostFrames;
};

KitResult KitSound::Create(KitSystem* system, const char* nameOrData, uint32_t mode, const KitCreateSoundInfo* info, KitSound** sound)
{
    // Checked alone and first because it is cleared before the other checks: a caller that gets
    // one of their errors finds null there, not an old pointer.
    if (sound == nullptr)
        return kKitErrInvalidParam;
    *sound = nullptr;
    const bool memory = (mode & (kKitModeOpenMemory | kKitModeOpenMemoryPoint)) != 0;
    const bool user = (mode & kKitModeOpenUser) != 0;
    // Bytes in memory have no length of their own, and a user sound has no header to give its
    // channels and rate, so both need info.
    if (system == nullptr || (nameOrData == nullptr && !user) || ((memory || user) && info == nullptr))
        return kKitErrInvalidParam;
    if (user && (info->numChannels <= 0 || static_cast<uint32_t>(info->numChannels) > kKitMaxInputChannels || info->defaultFrequency <= 0))
        return kKitErrInvalidParam;

    std::unique_ptr<KitSound> created(new KitSound());
    created->m_System = system;
    created->m_Mode = mode;
    if (info != nullptr)
        created->m_Info = *info;
    created->m_UserData = created->m_Info.userData;
    if (memory)
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(nameOrData);
        // Nothing is copied here, so the caller's bytes must stay valid until the open has ended.
        // With both memory bits set, this one wins.
        if ((mode & kKitModeOpenMemoryPoint) != 0)
            created->m_Memory = bytes;
        else
        {
            // A non-blocking open reads the bytes after Create has returned, when the caller may
            // have freed its own.
            created->m_OwnedMemory.assign(bytes, bytes + info->length);
            created->m_Memory = created->m_OwnedMemory.data();
        }
    }
    else if (!user)
    {
        created->m_Name = nameOrData;
        if (KitSoundDetail::ClimbsOut(created->m_Name))
            return kKitErrFileNotFound;
    }

    if ((mode & kKitModeNonBlocking) != 0)
    {
        // The thread takes a plain pointer because ownership passes to the caller below. The
        // destructor joins the thread, so the object outlives its use there.
        KitSound* opening = created.get();
        // A thread the system refuses (its limit, or no room for a stack)
        // leaves no sound: the create fails as out of memory.
        if (created->m_Opener.Start([opening] {
                const KitResult result = opening->Open();
                // Stored last, with release, so that whoever sees ready also sees what Open wrote.
                // A stream was already made ready by Begin, and goes from ready to error here if
                // its decode fails later.
                opening->m_OpenState.store(result == kKitOK ? kKitOpenStateReady : kKitOpenStateError, std::memory_order_release);
            }) != 0)
            return kKitErrMemory;
        *sound = created.release();
        return kKitOK;
    }
    const KitResult result = created->Open();
    if (result != kKitOK)
        return result;
    created->m_OpenState.store(kKitOpenStateReady, std::memory_order_release);
    *sound = created.release();
    return kKitOK;
}

KitResult KitSound::Open()
{
    if ((m_Mode & kKitModeOpenUser) != 0)
    {
        m_Type = kKitSoundTypeUnknown;
        m_Channels = static_cast<uint32_t>(m_Info.numChannels);
        m_Rate = static_cast<uint32_t>(m_Info.defaultFrequency);
        m_UserRead = m_Info.pcmReadCallback;
        m_UserSetPosition = m_Info.pcmSetPosCallback;
        // Without a stream the whole length is read now, as a sample.
        if ((m_Mode & kKitModeCreateStream) == 0 && m_UserRead != nullptr)
        {
            // The length counts frames: 100 stereo frames make 200 floats, and the callback is
            // asked for 800 bytes.
            m_Samples.assign(static_cast<uint64_t>(m_Info.length) * m_Channels, 0.0f);
            const KitResult result = m_UserRead(this, m_Samples.data(), static_cast<uint32_t>(m_Samples.size() * KitSoundDetail::kBytesPerSample));
            if (result != kKitOK)
                return result;
        }
        // Without the test an empty sound's end would wrap to 0xFFFFFFFF.
        m_LoopEnd = m_Info.length == 0 ? 0 : m_Info.length - 1;
        return kKitOK;
    }
    if (m_Memory != nullptr)
        return OpenBytes(m_Memory, m_Info.length);
    // OpenStream returns only when the decode has ended, so it is left to the opener's thread. A
    // blocking stream is read and decoded whole below.
    if (IsStream() && (m_Mode & kKitModeNonBlocking) != 0)
        return OpenStream();
    std::vector<uint8_t> bytes;
    const KitResult result = ReadFromFile(&bytes);
    if (result != kKitOK)
        return result;
    return OpenBytes(bytes.data(), bytes.size());
}

// Reads the range in a single hook call. Unlike KitFileSource it does not ask again: not ready
// goes back to the caller as the result, and fewer bytes than asked for count as the end of the
// file.
KitResult KitSound::ReadFromFile(std::vector<uint8_t>* bytes)
{
    uint32_t fileSize = 0;
    void* handle = nullptr;
    KitResult result = m_System->OpenFile(m_Name.c_str(), &fileSize, &handle);
    if (result != kKitOK)
        return result;
    const uint64_t offset = m_Info.fileOffset;
    uint64_t length = m_Info.length;
    // A length of 0 means up to the file's end, so only a given length can run past it. The offset
    // is tested first, as fileSize - offset would otherwise wrap.
    if (offset > fileSize || (length == 0 ? false : length > fileSize - offset))
        result = kKitErrFileEOF;
    // The min gives 0 for an offset past the end, where the error is already set, instead of a
    // wrapped length.
    if (length == 0)
        length = fileSize - std::min<uint64_t>(offset, fileSize);
    if (result == kKitOK)
        result = m_System->SeekFile(handle, static_cast<uint32_t>(offset));
    if (result == kKitOK)
    {
        bytes->resize(length);
        uint32_t read = 0;
        result = m_System->ReadFile(handle, bytes->data(), static_cast<uint32_t>(length), &read);
        if (result == kKitOK && read != length)
            result = kKitErrFileEOF;
    }
    // The failures above are kept in result rather than returned at once, so that they reach this
    // close too.
    m_System->CloseFile(handle);
    return result;
}

KitResult KitSound::OpenStream()
{
    KitFileSource source(*m_System, m_Cancelled);
    KitResult result = source.Open(m_Name.c_str(), m_Info.fileOffset, m_Info.length);
    if (result != kKitOK)
        return result;
    uint8_t head[12] = {};
    // This waits for the first bytes. The source keeps them, so the decoder can start again at
    // position 0.
    const uint64_t headSize = source.Read(0, head, sizeof(head));
    // A bank, and anything the stream decoders do not read, opens whole.
    if (m_Info.suggestedSoundType == kKitSoundTypeBank || !KitIsStreamableFile(head, headSize))
    {
        const uint8_t* whole = source.Whole();
        return whole != nullptr ? OpenBytes(whole, source.Size()) : source.Result();
    }
    // Must exist before the decode starts: the sink's Begin calls into it and then stores ready,
    // after which GetLength may look at it.
    m_Stream = std::make_unique<KitStreamFrames>();
    StreamSink sink(*this, source.Size() * KitSoundDetail::kMostFramesPerByte);
    result = KitStreamFile(source, sink);
    // Called after a failure too, since GetLength and GetStreamResult ask the stream whether and
    // how it ended.
    m_Stream->Finish(result);
    return result;
}

KitResult KitSound::OpenBytes(const uint8_t* data, uint64_t size)
{
    if (m_Info.suggestedSoundType == kKitSoundTypeBank || KitIsBank(data, size))
    {
        KitBankView view;
        KitResult result = KitOpenBank(data, size, &view);
        if (result != kKitOK)
            return result;
        // Collected here first, so m_SubSounds is set only when every entry has decoded. After a
        // failure nothing else owns the ones already made, and they are deleted below.
        std::vector<KitSound*> subSounds;
        for (uint32_t i = 0; i < view.entries.size(); ++i)
        {
            std::unique_ptr<KitSound> sub(new KitSound());
            KitDecodedSound decoded;
            result = KitDecodeBankEntry(view, i, &decoded);
            if (result != kKitOK)
            {
                for (KitSound* made : subSounds)
                    delete made;
                return result;
            }
            sub->m_System = m_System;
            // The entry is decoded already and has no opener, so the non-blocking bit is taken
            // off.
            sub->m_Mode = m_Mode & ~kKitModeNonBlocking;
            sub->m_Type = kKitSoundTypeBank;
            sub->m_Channels = decoded.channels;
            sub->m_Rate = decoded.rate;
            sub->m_Samples = std::move(decoded.samples);
            sub->m_LoopEnd = sub->FrameCount() == 0 ? 0 : sub->FrameCount() - 1;
            sub->m_Parent = this;
            // Relaxed is enough, because other threads reach a sub-sound through its parent, whose
            // own ready is stored later with release.
            sub->m_OpenState.store(kKitOpenStateReady, std::memory_order_relaxed);
            subSounds.push_back(sub.release());
        }
        m_Type = kKitSoundTypeBank;
        m_SubSounds = std::move(subSounds);
        return kKitOK;
    }
    KitDecodedSound decoded;
    const KitResult result = KitDecodeFile(data, size, &decoded);
    if (result != kKitOK)
        return result;
    m_Channels = decoded.channels;
    m_Rate = decoded.rate;
    m_Samples = std::move(decoded.samples);
    m_LoopEnd = FrameCount() == 0 ? 0 : FrameCount() - 1;
    return kKitOK;
}

KitSound::~KitSound()
{
    // The order matters: the flag makes a running open give up, Join waits until it no longer
    // writes to this object, and the channels are stopped while the samples still exist.
    m_Cancelled.store(true, std::memory_order_release);
    m_Opener.Join();
    if (m_System != nullptr)
        m_System->StopChannelsOf(this);
    // A sub-sound released on its own left a null here, and deleting null does nothing.
    for (KitSound* sub : m_SubSounds)
        delete sub;
}

KitResult KitSound::Release()
{
    if (m_Parent != nullptr)
    {
        // The slot is emptied, not erased: the other sub-sounds keep their indexes, and the parent
        // will not delete this one again.
        std::vector<KitSound*>& siblings = m_Parent->m_SubSounds;
        for (KitSound*& entry : siblings)
            if (entry == this)
                entry = nullptr;
    }
    delete this;
    return kKitOK;
}

KitResult KitSound::GetOpenState(int32_t* state, uint32_t* percentBuffered, bool* starving, bool* diskBusy) const
{
    const int32_t current = m_OpenState.load(std::memory_order_acquire);
    if (state != nullptr)
        *state = current;
    // Either 0 or 100. A stream shows 100 once its header is read, though its frames are still
    // decoding.
    if (percentBuffered != nullptr)
        *percentBuffered = current == kKitOpenStateReady ? 100 : 0;
    if (starving != nullptr)
        *starving = false;
    if (diskBusy != nullptr)
        *diskBusy = current == kKitOpenStateLoading;
    return kKitOK;
}

KitResult KitSound::GetStreamResult() const
{
    // Without a stream this is kKitOK even if the open failed; that failure shows in GetOpenState.
    return m_Stream ? m_Stream->Result() : kKitOK;
}

KitResult KitSound::GetNumSubSounds(int32_t* count) const
{
    if (count == nullptr)
        return kKitErrInvalidParam;
    if (!Ready())
        return kKitErrNotReady;
    *count = static_cast<int32_t>(m_SubSounds.size());
    return kKitOK;
}

KitResult KitSound::GetSubSound(int32_t index, KitSound** subSound) const
{
    if (subSound == nullptr)
        return kKitErrInvalidParam;
    *subSound = nullptr;
    if (!Ready())
        return kKitErrNotReady;
    // A slot emptied by Release is refused like a bad index, although GetNumSubSounds still counts
    // it.
    if (index < 0 || static_cast<size_t>(index) >= m_SubSounds.size() || m_SubSounds[index] == nullptr)
        return kKitErrInvalidParam;
    *subSound = m_SubSounds[index];
    return kKitOK;
}

KitResult KitSound::GetFormat(int32_t* type, int32_t* format, int32_t* channels, int32_t* bits) const
{
    if (!Ready())
        return kKitErrNotReady;
    if (type != nullptr)
        *type = m_Type;
    // Decoded samples are 32-bit floats whatever coding the file used.
    if (format != nullptr)
        *format = kKitSoundFormatPCMFloat;
    if (channels != nullptr)
        *channels = static_cast<int32_t>(m_Channels);
    if (bits != nullptr)
        *bits = 32;
    return kKitOK;
}

KitResult KitSound::GetDefaults(float* frequency) const
{
    if (!Ready())
        return kKitErrNotReady;
    if (frequency != nullptr)
        *frequency = static_cast<float>(m_Rate);
    return kKitOK;
}

KitResult KitSound::GetLength(uint32_t* length, uint32_t timeUnit) const
{
    if (length == nullptr || timeUnit != kKitTimeUnitPCM)
        return kKitErrInvalidParam;
    if (!Ready())
        return kKitErrNotReady;
    if (m_Stream)
    {
        // A stream's length is its header's until its decode has ended.
        const bool finished = m_Stream->IsFinished();
        // Read after IsFinished: the other way round, frames added between the two calls would be
        // missing from a length given as final.
        const uint64_t available = m_Stream->Available();
        // If a header declared 1000 frames and the decode ended at 900, the answer changes from
        // 1000 to 900 here.
        if (finished)
            *length = static_cast<uint32_t>(std::min<uint64_t>(available, UINT32_MAX));
        else
            *length = m_DeclaredFrames >= 0 ? static_cast<uint32_t>(std::min<int64_t>(m_DeclaredFrames, UINT32_MAX)) : KitSoundDetail::kUnknownLength;
        return kKitOK;
    }
    *length = IsUserSound() && m_Samples.empty() ? m_Info.length : FrameCount();
    return kKitOK;
}

KitResult KitSound::GetMode(uint32_t* mode) const
{
    if (mode == nullptr)
        return kKitErrInvalidParam;
    *mode = m_Mode;
    return kKitOK;
}

KitResult KitSound::Lock(uint32_t offset, uint32_t length, void** ptr1, void** ptr2, uint32_t* len1, uint32_t* len2)
{
    if (ptr1 == nullptr || ptr2 == nullptr || len1 == nullptr || len2 == nullptr)
        return kKitErrInvalidParam;
    if (!Ready())
        return kKitErrNotReady;
    // Offset and length are in bytes. With 1000 samples, 4000 bytes, an offset of 3000 and a
    // length of 2000 give 1000 bytes. The samples are one block, so the second part is always
    // empty.
    const uint64_t bytes = static_cast<uint64_t>(m_Samples.size()) * KitSoundDetail::kBytesPerSample;
    if (IsStream() || m_Locked || offset >= bytes)
        return kKitErrInvalidParam;
    m_Locked = true;
    *ptr1 = reinterpret_cast<uint8_t*>(m_Samples.data()) + offset;
    *len1 = static_cast<uint32_t>(std::min<uint64_t>(length, bytes - offset));
    *ptr2 = nullptr;
    *len2 = 0;
    return kKitOK;
}

KitResult KitSound::Unlock(void* ptr1, void*, uint32_t, uint32_t)
{
    if (!m_Locked || ptr1 == nullptr)
        return kKitErrInvalidParam;
    // The caller wrote straight into m_Samples, so there is nothing to copy back.
    m_Locked = false;
    return kKitOK;
}

KitResult KitSound::SetLoopPoints(uint32_t start, uint32_t startUnit, uint32_t end, uint32_t endUnit)
{
    if (startUnit != kKitTimeUnitPCM || endUnit != kKitTimeUnitPCM || start > end)
        return kKitErrInvalidParam;
    // Opening sets m_LoopEnd itself and would overwrite points taken before it was done.
    if (!Ready())
        return kKitErrNotReady;
    m_LoopStart = start;
    m_LoopEnd = end;
    return kKitOK;
}

KitResult KitSound::GetLoopPoints(uint32_t* start, uint32_t startUnit, uint32_t* end, uint32_t endUnit) const
{
    if (startUnit != kKitTimeUnitPCM || endUnit != kKitTimeUnitPCM)
        return kKitErrInvalidParam;
    if (start != nullptr)
        *start = m_LoopStart;
    if (end != nullptr)
        *end = m_LoopEnd;
    return kKitOK;
}

KitResult KitSound::SetUserData(void* userData)
{
    m_UserData = userData;
    return kKitOK;
}

KitResult KitSound::GetUserData(void** userData) const
{
    if (userData == nullptr)
        return kKitErrInvalidParam;
    *userData = m_UserData;
    return kKitOK;
}

KitResult KitSound::ReadUser(float* out, uint32_t frames)
{
    if (m_UserRead == nullptr)
        return kKitErrUnsupported;
    // The callback counts bytes: 256 stereo frames ask for 256 * 2 * 4 = 2048.
    return m_UserRead(this, out, frames * m_Channels * KitSoundDetail::kBytesPerSample);
}

KitResult KitSound::SeekUser(uint32_t frame)
{
    // Without a position callback the sound cannot be moved, and the caller is told so.
    if (m_UserSetPosition == nullptr)
        return kKitErrUnsupported;
    return m_UserSetPosition(this, 0, frame, kKitTimeUnitPCM);
}
