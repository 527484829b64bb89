#pragma once
// Redirects the references of cloned objects: an instance id that is an
// original of the clone operation becomes its copy's id; any other id (an
// asset, an object outside the copied hierarchy, 0) stays as it is.
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"

class TempRemapTable;

class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    // The table must be sorted and outlive the functor.
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(&table) {}
    // The meta flags play no part in the answer.
    int32_t MapInstanceID(int32_t instanceID, uint32_t metaFlags) override;

private:
    const TempRemapTable* m_Table;
};
