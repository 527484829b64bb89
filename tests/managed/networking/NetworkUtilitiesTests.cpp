// The log filter, the type names, the float bits and the identifiers.
#include <cmath>
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibNet.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/networking/PeerConnection.h"
#include "tests/managed/networking/NetworkingTestSupport.h"

using namespace NetworkingTests;

namespace
{
using LogFilterTest = NetworkingTest;
using NetworkIdentifiersTest = NetworkingTest;

TEST_F(LogFilterTest, LevelsGateTheSixTests)
{
    using F = Net::LogFilter;
    // Reads all six tests from least to most severe, so that one comparison shows exactly where
    // the threshold falls.
    auto passes = [] {
        return std::vector<bool>{F::get_IsDeveloperEnabled(), F::get_IsDebugEnabled(), F::get_IsInfoEnabled(),
                                 F::get_IsWarningEnabled(),   F::get_IsErrorEnabled(), F::get_IsFatalEnabled()};
    };
    // Relies on the level each test starts with. At 2 the developer and debug tests fail and the
    // four from info upwards pass.
    EXPECT_EQ(F::get_currentLogLevel(), 2);
    EXPECT_EQ(passes(), (std::vector<bool>{false, false, true, true, true, true}));
    F::set_currentLogLevel(6);
    // A level of 6 lies above every severity and silences even fatal messages, while 0 lets all
    // six through.
    EXPECT_EQ(passes(), std::vector<bool>(6, false));
    F::set_currentLogLevel(0);
    EXPECT_EQ(passes(), std::vector<bool>(6, true));
}

TEST_F(LogFilterTest, TypeLabelsFallBackForUnnamedTypesAndAreEmptyOutOfRange)
{
    const std::string twenty = CorlibStringToUTF8(Net::MessageTypeNames::TypeLabel(20));
    // Type 20 has no name, so its label falls back to text containing the number.
    EXPECT_NE(twenty.find("20"), std::string::npos);
    // 48 and -1 are the nearest values outside the range on either side; the loop below covers
    // both ends inside it, 0 and 47.
    EXPECT_EQ(CorlibStringToUTF8(Net::MessageTypeNames::TypeLabel(48)), "");
    EXPECT_EQ(CorlibStringToUTF8(Net::MessageTypeNames::TypeLabel(-1)), "");
    EXPECT_EQ(CorlibStringToUTF8(Net::MessageTypeNames::TypeLabel(8)), "UpdateVars");
    for (int16_t type : {0, 18, 32, 47})
        EXPECT_NE(CorlibStringToUTF8(Net::MessageTypeNames::TypeLabel(type)), "") << type;
}

TEST_F(NetworkIdentifiersTest, FloatBitsReinterpretWithoutConverting)
{
    // These are the IEEE 754 bits of 1.0f. A numeric conversion would give 1065353216 instead.
    EXPECT_EQ(Net::FloatBits::UIntToFloat(0x3F800000), 1.0f);
    const float nan = Net::FloatBits::UIntToFloat(0x7FC00000);
    // A NaN never equals itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_EQ(Net::FloatBits::ULongToDouble(0x3FF0000000000000ull), 1.0);
}

TEST_F(NetworkIdentifiersTest, AssetHashParsesPaddedHexAndRoundTrips)
{
    Net::AssetHash empty = Net::AssetHash::Parse(std::string());
    EXPECT_FALSE(empty.IsValid());

    // Thirty digits fill only 15 bytes. The text is padded with zeros on the left to 32 digits, so
    // byte 0 is 0, "ab" moves to byte 1 and the ones fill bytes 2 to 15.
    const std::string thirty = "ab" + std::string(28, '1');
    Net::AssetHash short30 = Net::AssetHash::Parse(thirty);
    EXPECT_EQ(short30.bytes[0], 0);
    EXPECT_EQ(short30.bytes[1], 0xAB);
    EXPECT_EQ(short30.bytes[15], 0x11);

    // The g is no hex digit; it adds no value and raises no error.
    Net::AssetHash letters = Net::AssetHash::Parse(std::string("0g"));
    EXPECT_FALSE(letters.IsValid());

    Net::AssetHash last{};
    // One set bit in the last byte is enough, so validity has to look at all 16 bytes.
    last.bytes[15] = 1;
    EXPECT_TRUE(last.IsValid());

    const std::string text = "00112233445566778899AaBbCcDdEeFf";
    // Upper and lower case digits mix freely, and whatever follows the 32nd digit is ignored.
    // Digits 20 and 21, counted from 0, are "Aa" and give byte 10.
    Net::AssetHash parsed = Net::AssetHash::Parse(CorlibStringFromUTF8(text + "zz"));
    EXPECT_EQ(parsed.bytes[10], 0xAA);
    EXPECT_EQ(Net::AssetHash::Parse(parsed.Text()), parsed);
    parsed.Reset();
    EXPECT_FALSE(parsed.IsValid());
}

TEST_F(NetworkIdentifiersTest, ObjectIdsCompareByValueAndType)
{
    EXPECT_TRUE(Net::NetworkObjectId{0}.IsEmpty());
    EXPECT_FALSE(Net::NetworkObjectId::Invalid.IsEmpty());
    EXPECT_EQ(Net::NetworkObjectId::Invalid.Text(), "4294967295");
    // The hash is the same 32 bits read as a signed number, so 4294967295 becomes -1.
    EXPECT_EQ(Net::NetworkObjectId::Invalid.GetHashCode(), -1);

    const Net::NetworkObjectId seven{7};
    EXPECT_TRUE(seven == Net::NetworkObjectId{7});
    EXPECT_TRUE(seven != Net::NetworkObjectId::Zero);
    const Net::NetworkObjectId same{7};
    EXPECT_TRUE(seven.EqualsObject(KavexValueBox(gKavexClassSlot<Net::NetworkObjectId>, &same)));
    const uint32_t plain = 7;
    // The boxed value is also 7 but is a plain integer, so the type has to match before the values
    // are compared.
    EXPECT_FALSE(seven.EqualsObject(KavexValueBox(gKavexClassSlot<uint32_t>, &plain)));
    EXPECT_FALSE(seven.EqualsObject(nullptr));
}

TEST_F(NetworkIdentifiersTest, CompatTextsNameTheDelegatesMethodAndTheSocketError)
{
    // Any static method would do: the delegate is never called and only its method's name is read.
    KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<Net::FloatBits>, "UIntToFloat", 1);
    ASSERT_NE(method, nullptr);
    KavexObject* callback = CorlibDelegateCreate(gKavexClassSlot<Net::MessageHandler>, nullptr, method);
    EXPECT_EQ(CorlibStringToUTF8(Net::NetworkCompat::GetMethodName(callback)), "UIntToFloat");
    // A null callback gives an empty name and does not raise.
    EXPECT_EQ(CorlibStringToUTF8(Net::NetworkCompat::GetMethodName(nullptr)), "");

    auto* refused = static_cast<System::Net::Sockets::SocketException*>(
        KavexObjectNew(gKavexClassSlot<System::Net::Sockets::SocketException>));
    // The code is written straight into the field, so no real socket has to fail.
    refused->m_ErrorCode = 10061;
    EXPECT_EQ(CorlibStringToUTF8(Net::NetworkCompat::GetErrorCodeText(refused)), "10061");

    const KavexImage* image = KavexFindImage(kNetworkingImage);
    // Looks the marker attributes up by name, so renaming or unregistering one of them fails here.
    for (const char* marker : {"ServerSideAttribute", "ClientSideAttribute", "ServerSideCallbackAttribute", "ClientSideCallbackAttribute"})
        EXPECT_NE(KavexClassFromName(image, "QuarnEngine.Networking", marker), nullptr) << marker;
}
} // namespace
