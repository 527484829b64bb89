// Cubemaps: the creation checks, the single six-face upload with clamped
// wraps, mips rebuilt face by face, failed Crunch decoding, and the stored
// form, whose pixels must hold six faces.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include <algorithm>
#include "Platform/TextureCodecs/CrunchDecoder.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/StoredObjectRoundTrip.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"

namespace CubemapTests
{
// Builds cubemaps in memory or from stored bytes and checks what reaches a recording device. A
// cubemap here is a Texture2D with six images plus a list of source textures, and the tests use
// both layers: storage and pixels come from the Texture2D part, the checks and the six-face upload
// from the cubemap. Faces are filled with their index plus one, so their order can be read back
// from the uploaded bytes. The stored form is put together by hand from a written Texture2D and a
// source list.
constexpr uint32_t kRGBA8 = 8;
constexpr int32_t kNPOTRestricted = 1;
constexpr int32_t kNPOTFull = 2;
constexpr int32_t kWrapClamp = 1;

// A Crunch decoder whose blobs hold six 8×8 DXT1 faces of one level; face f unpacks to f + 1.
CrunchContext* FakeBegin(const void* data, uint32_t)
{
    // The blob's own address serves as the context. Nothing is allocated, so FakeEnd has nothing
    // to give back.
    return reinterpret_cast<CrunchContext*>(const_cast<void*>(data));
}
bool FakeInfo(CrunchContext*, CrunchTextureInfo* info)
{
    // The same answer for any blob, whatever its bytes. userData0 must not be 0, or the blob is
    // refused as coming from an older encoder; format 0 stands for DXT1.
    info->width = info->height = 8;
    info->levels = 1;
    info->faces = 6;
    info->userData0 = 1;
    info->format = 0;
    return true;
}
bool FakeUnpack(CrunchContext*, void** destinations, uint32_t count, uint32_t capacity, uint32_t rowPitch, uint32_t)
{
    // An 8×8 DXT1 level has two rows of two 8-byte blocks: a pitch of 16 and 32 bytes in all. The
    // minimum keeps the write within the capacity.
    for (uint32_t face = 0; face < count; ++face)
        std::memset(destinations[face], int(face + 1), std::min(capacity, rowPitch * 2));
    return true;
}
bool FakeEnd(CrunchContext*)
{
    return true;
}
const CrunchDecoder kSixFaceCrunch{&FakeBegin, &FakeInfo, &FakeUnpack, &FakeEnd};

class CubemapTest : public TextureDeviceTest
{
protected:
    Cubemap* NewCube()
    {
        Cubemap* cube = NewRegisteredObject<Cubemap>();
        cube->Reset();
        return cube;
    }
    // A readable cube whose faces' top levels hold face + 1.
    Cubemap* MakeCube(int32_t size, int32_t mipCount)
    {
        Cubemap* cube = NewCube();
        // The chain flag is passed only when more than one level is asked for.
        EXPECT_TRUE(cube->InitializeStorage(size, size, kRGBA8, mipCount > 1 ? kTextureCreationMipChain : 0, mipCount));
        for (int32_t face = 0; face < Cubemap::kFaceCount; ++face)
        {
            // The reference points into the texture's own storage, so the memset changes the cube
            // itself. Only level 0 is written; lower levels keep what creation put there until the
            // mips are rebuilt.
            ImageReference level;
            EXPECT_TRUE(cube->GetPixelsToBuffer(level, face, 0));
            std::memset(level.GetPixels(), face + 1, size_t(size) * size_t(size) * 4);
        }
        return cube;
    }
    // A stored Texture2D of that many 4×4 images followed by an empty
    // source list: the stored form of a cubemap.
    std::vector<uint8_t> StoredCube(int32_t imageCount)
    {
        Texture2D* faces = NewRegisteredObject<Texture2D>();
        faces->Reset();
        // The image count is a free parameter here, unlike with a cubemap, so a test can also
        // store a wrong number of faces.
        EXPECT_TRUE(faces->InitializeStorage(4, 4, kTexFormatRGBA32, 0, imageCount, 1));
        dynamic_array<uint8_t> written(kMemTempAlloc);
        {
            BinaryWriteTransfer writer(0, written);
            faces->VirtualTransfer(writer);
            // Must be called before the buffer is read, so that the written bytes are complete.
            writer.CompleteWriting();
        }
        std::vector<uint8_t> bytes(written.begin(), written.end());
        // The list starts with a 4-byte count; four zero bytes are therefore an empty list.
        bytes.resize(bytes.size() + 4, 0);
        return bytes;
    }
};

TEST_F(CubemapTest, CreationChecksPowerOfTwoSizesForAChainThenSquareFaces)
{
    struct Case
    {
        int32_t width, height, mipCount, npotSupport;
        const char* message;
    };
    // 48 is no power of two: with restricted support it fails with 6 levels, passes with 1, and
    // passes with 6 under full support. 64×32 has fine sizes but is not square.
    const Case cases[] = {
        {48, 48, 6, kNPOTRestricted, "NPOT Cubemaps are not supported"},
        {48, 48, 1, kNPOTRestricted, ""},
        {48, 48, 6, kNPOTFull, ""},
        {64, 32, 1, kNPOTFull, "Cubemap faces must be square"},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().npotSupport = c.npotSupport;
        Cubemap* cube = NewCube();
        ScopedLogCapture capture;
        // An empty message means the creation must succeed.
        EXPECT_EQ(cube->InitializeStorage(c.width, c.height, kRGBA8, c.mipCount > 1 ? kTextureCreationMipChain : 0, c.mipCount), !*c.message)
            << c.width << "x" << c.height;
        ASSERT_EQ(capture.Count(), *c.message ? 1u : 0u) << c.message;
        if (*c.message)
        {
            EXPECT_EQ(capture.Entry(0).message, c.message);
        }
    }
}

TEST_F(CubemapTest, SixFacesGoUpInOneCubeUploadAndEveryWrapIsClampedAfterwards)
{
    Cubemap* cube = MakeCube(8, 1);
    // Starts from a wrap mode other than clamp, so the clamped values checked at the end can only
    // come from the upload.
    cube->SetWrapMode(0);
    device().calls.clear();
    cube->UploadPixelsToDevice(0);
    ASSERT_EQ(device().Count("cube"), 1);
    // Searched by name because the device records other calls too, among them the drop checked
    // below.
    const TextureRecordingDevice::Call* upload = nullptr;
    for (const TextureRecordingDevice::Call& call : device().calls)
        if (call.op == "cube")
            upload = &call;
    EXPECT_EQ(upload->texture, cube->GetTextureID());
    EXPECT_EQ(upload->width, 8);
    EXPECT_EQ(upload->flags, 1u);
    // 8 * 8 * 4 = 256 bytes per face, 1536 for six; face f starts at f * 256.
    ASSERT_EQ(upload->bytes.size(), 6u * 8u * 8u * 4u);
    for (int32_t face = 0; face < 6; ++face)
        EXPECT_EQ(upload->bytes[size_t(face) * 256], face + 1) << face;
    EXPECT_EQ(device().Count("drop"), 1) << "the faces go back through the device";
    const TextureSettings& settings = cube->GetTextureSettings();
    EXPECT_EQ(settings.wrapU, kWrapClamp);
    EXPECT_EQ(settings.wrapV, kWrapClamp);
    EXPECT_EQ(settings.wrapW, kWrapClamp);
}

TEST_F(CubemapTest, AReadableCubeRebuildsTheMipsOfEachFace)
{
    Cubemap* cube = MakeCube(4, 3);
    // MakeCube filled level 0 alone, so a lower level that holds face + 1 proves the rebuild
    // reached it. Averaging equal pixels leaves the value as it is.
    cube->RegenerateMipLevels();
    const SharedTextureData& data = *cube->GetPixelData();
    for (int32_t face = 0; face < 6; ++face)
    {
        // imageSize covers one face's whole chain and is the distance between faces. Within it
        // level 1 starts at byte 64 and level 2 at 64 + 16 = 80.
        const uint8_t* chain = data.data.data() + size_t(face) * size_t(data.imageSize);
        EXPECT_EQ(chain[4 * 4 * 4], face + 1) << "level 1 of face " << face;
        EXPECT_EQ(chain[4 * 4 * 4 + 2 * 2 * 4], face + 1) << "level 2 of face " << face;
    }
}

TEST_F(CubemapTest, CrunchedFacesAreDecodedTogetherAndGoUpAsBlocks)
{
    // The decoding takes place inside UploadPixelsToDevice, so the fake has to stay installed
    // until that call returns.
    const CrunchDecoder* previous = SetCrunchDecoder(&kSixFaceCrunch);
    Cubemap* cube = NewCube();
    // The qualified call reaches the Texture2D version, which accepts an image count; the
    // cubemap's own version takes none.
    ASSERT_TRUE(cube->Texture2D::InitializeStorage(8, 8, kTexFormatDXT1, kTextureCreationCrunched, 6, 1));
    // Empties the texture so that the hand-made blob below can take the place of the storage just
    // created.
    cube->DropPixelData();
    SharedTextureData* blob = SharedTextureData::Create(kMemTexture, 8, 8, kTexFormatDXT1Crunched, 64, 6, 1, false, true);
    std::memset(blob->data.data(), 0x5A, blob->data.size());
    ASSERT_TRUE(cube->AdoptPixelData(blob));
    // Gives up the test's own reference once the cube has adopted the blob; the upload still finds
    // the data through the cube.
    blob->Release();
    device().calls.clear();
    cube->UploadPixelsToDevice(0);
    SetCrunchDecoder(previous);
    ASSERT_EQ(device().Count("cube"), 1);
    const TextureRecordingDevice::Call& upload = device().calls[0];
    EXPECT_EQ(upload.flags, 4u) << "crunched, decoded on the way";
    EXPECT_EQ(upload.format, int32_t(GetGraphicsFormat(kTexFormatDXT1, false)));
    // The faces lie a full chain apart even though the blob has one level: 32 + 8 + 8 + 8 = 56
    // bytes, so face 2 starts at byte 112 and holds 3.
    const size_t faceBytes = size_t(GetFullMipChainByteSize(8, 8, kTexFormatDXT1));
    ASSERT_EQ(upload.bytes.size(), 6 * faceBytes);
    for (int32_t face = 0; face < 6; ++face)
        EXPECT_EQ(upload.bytes[size_t(face) * faceBytes], face + 1) << face;
}

TEST_F(CubemapTest, CrunchedFacesThatFailToDecodeUploadNothing)
{
    Cubemap* cube = NewCube();
    ASSERT_TRUE(cube->Texture2D::InitializeStorage(8, 8, kTexFormatDXT1, kTextureCreationCrunched, 6, 1));
    // Makes sure there is something to decode; without pixels the missing upload would prove
    // nothing. No fake is installed here, so the built-in layer fails to read the blob's
    // information.
    ASSERT_NE(cube->GetPixelData(), nullptr);
    device().calls.clear();
    ScopedLogCapture capture;
    cube->UploadPixelsToDevice(0);
    EXPECT_EQ(capture.CountContaining("Decrunching failed."), 1u);
    EXPECT_EQ(device().Count("cube"), 0);
}

TEST_F(CubemapTest, StoredPixelsMustHoldSixFacesAndAnEmptySourceListLoadsEmpty)
{
    for (int32_t imageCount : {6, 5})
    {
        // The bytes are identical in form for both counts; with 5 the pixel data is consistent in
        // itself but one face short.
        const std::vector<uint8_t> bytes = StoredCube(imageCount);
        Cubemap* cube = NewCube();
        ScopedLogCapture capture;
        BinaryReadTransfer reader(0, bytes.data(), bytes.size());
        cube->VirtualTransfer(reader);
        // Five faces are rejected without failing the reader: the pixels are dropped, yet the
        // stream is read to the end and the source list still loads.
        EXPECT_FALSE(reader.HasFailed()) << imageCount;
        EXPECT_TRUE(cube->GetSourceTextures().empty()) << imageCount;
        if (imageCount == 6)
        {
            ASSERT_NE(cube->GetPixelData(), nullptr);
            EXPECT_EQ(capture.Count(), 0u);
            continue;
        }
        EXPECT_EQ(cube->GetPixelData(), nullptr) << "five faces would be read past at upload";
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_NE(capture.Entry(0).message.find("has an invalid shape"), std::string::npos);
        device().calls.clear();
        // A second capture keeps the upload's messages apart from the one logged while loading.
        ScopedLogCapture upload;
        cube->UploadPixelsToDevice(0);
        // The upload checks the image count again and stops, so the device sees no cube call.
        EXPECT_EQ(upload.CountContaining("GetImageCount() != 6"), 1u);
        EXPECT_EQ(device().Count("cube"), 0);
    }
}
} // namespace CubemapTests

namespace CubemapTests
{
// Maps each id to a value that can be predicted, 11 to 111, so a reference the remap skipped would
// stand out.
class AddHundred final : public GenerateIDFunctor
{
public:
    int32_t MapInstanceID(int32_t instanceID, uint32_t) override { return instanceID + 100; }
};

TEST_F(CubemapTest, TheSourceTexturesGoThroughEveryTransfer)
{
    // Three references after the Texture2D part: (file id = instance id, path id).
    std::vector<uint8_t> stored = StoredCube(6);
    // Cuts off the empty list's 4-byte count, so that a list of three can be written in its place.
    stored.resize(stored.size() - 4);
    const uint32_t count = 3;
    stored.insert(stored.end(), reinterpret_cast<const uint8_t*>(&count), reinterpret_cast<const uint8_t*>(&count) + 4);
    // Each reference takes 12 bytes, a 4-byte file id and an 8-byte path id. With the count the
    // list is 4 + 3 * 12 = 40 bytes long.
    for (int32_t id : {11, 12, 13})
    {
        const int64_t path = 0;
        stored.insert(stored.end(), reinterpret_cast<const uint8_t*>(&id), reinterpret_cast<const uint8_t*>(&id) + 4);
        stored.insert(stored.end(), reinterpret_cast<const uint8_t*>(&path), reinterpret_cast<const uint8_t*>(&path) + 8);
    }
    const auto ids = [](const Cubemap& cube) {
        std::vector<int32_t> out;
        for (const PPtr<Texture2D>& source : cube.GetSourceTextures())
            out.push_back(source.GetInstanceID());
        return out;
    };
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.insert(bytes.end(), stored.data(), stored.size());
    Cubemap* cube = NewCube();
    EXPECT_EQ(cube->GetImageCount(), 6);
    EXPECT_EQ(cube->GetTextureDimension(), 4);
    ReadStoredObject(*cube, bytes);
    EXPECT_EQ(ids(*cube), (std::vector<int32_t>{11, 12, 13}));
    const dynamic_array<uint8_t> written = WriteStoredObject(*cube);
    // Comparing all the bytes covers the Texture2D part and the list together, so any field lost
    // or reordered between reading and writing shows up.
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), stored);

    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    cube->VirtualTransfer(builder);
    TypeTreeIterator field;
    // Walks the top-level fields by name, so the test does not depend on where the list stands
    // among them.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        if (std::string(child.Name()) == "m_SourceTextures")
            field = child;
    ASSERT_FALSE(field.IsNull());
    // Steps from the field to its array node, then past the size to the element, whose type must
    // be the typed reference.
    EXPECT_EQ(std::string(field.Children().Children().Next().Type()), "PPtr<Texture2D>");
    Cubemap* tolerant = NewCube();
    // The tolerant read takes the layout from the type tree, so a tree that misdescribes the list
    // would give other ids than the direct read.
    ReadStoredObjectTolerant(*tolerant, tree, written);
    EXPECT_EQ(ids(*tolerant), (std::vector<int32_t>{11, 12, 13}));

    AddHundred functor;
    PPtrRemapTransfer remap(0);
    remap.SetGenerateIDFunctor(&functor);
    // Changes the cube's references in place, so it has to come after the reads and writes that
    // expect 11, 12 and 13.
    cube->VirtualTransfer(remap);
    EXPECT_EQ(ids(*cube), (std::vector<int32_t>{111, 112, 113}));
}
} // namespace CubemapTests
