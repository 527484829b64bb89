// The writer's routines of the engine value types, and the forms that differ
// from the types' binary layout.
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BitField.h"

namespace
{
// The script-field reference form; its type name is the one of a reference
// whose class is known only to the caller.
struct JSONObjectReference
{
    int32_t& instanceID;
    static const char* GetTypeString() { return "PPtr<$>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferInstanceIDAsReference(transfer, instanceID);
    }
};

// The reference form inside native values.
struct JSONInstanceIDReference
{
    int32_t& instanceID;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(instanceID, "instanceID");
    }
};
} // namespace

void JSONWrite::WriteValue(ColorRGBA& data)
{
    Transfer(data.r, "r");
    Transfer(data.g, "g");
    Transfer(data.b, "b");
    Transfer(data.a, "a");
}

void JSONWrite::WriteValue(KeyframeTpl<float>& data)
{
    SetVersion(3);
    data.Transfer(*this);
}

void JSONWrite::TransferSInt8(int8_t& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferUInt8(uint8_t& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferSInt16(int16_t& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferUInt16(uint16_t& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferInt32(int32_t& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferUInt32(uint32_t& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferSInt64(int64_t& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferUInt64(uint64_t& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferFloat(float& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferDouble(double& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferBool(bool& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferString(core::string& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }

void JSONWrite::TransferVector2f(Vector2f& value, const char* name, uint32_t metaFlags)
{
    Transfer(value, name, metaFlags | kMathValueFlag);
}

void JSONWrite::TransferVector3f(Vector3f& value, const char* name, uint32_t metaFlags)
{
    Transfer(value, name, metaFlags | kMathValueFlag);
}

void JSONWrite::TransferVector4f(Vector4f& value, const char* name, uint32_t metaFlags)
{
    Transfer(value, name, metaFlags | kMathValueFlag);
}

void JSONWrite::TransferQuaternionf(Quaternionf& value, const char* name, uint32_t metaFlags)
{
    Transfer(value, name, metaFlags | kMathValueFlag);
}

void JSONWrite::TransferColorRGBAf(ColorRGBAf& value, const char* name, uint32_t metaFlags)
{
    Transfer(value, name, metaFlags | kMathValueFlag);
}

void JSONWrite::TransferColorRGBA32(ColorRGBA& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferAABB(AABB& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferRectf(Rectf& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferBitField(BitField& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferAnimationCurve(AnimationCurve& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferGradient(Gradient& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }

void JSONWrite::TransferPPtr(int32_t& instanceID, const char* name, uint32_t metaFlags)
{
    JSONInstanceIDReference reference{instanceID};
    Transfer(reference, name, metaFlags);
}

void JSONWrite::TransferObjectReference(int32_t instanceID, const char* name, uint32_t metaFlags)
{
    JSONObjectReference reference{instanceID};
    Transfer(reference, name, metaFlags);
}
