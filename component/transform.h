// Vcom::CTransform: the generic placed component (interface Vcom::ITransform).
//
// Each object has a local 4x4 matrix (identity at construction). Its world matrix is the local
// matrix times the world matrix of the nearest tree parent that is a transform: local · parent's
// world, up to the root. Matrices are copied in and out; nothing is locked (users lock the object
// through Vcom::ILock).
#pragma once

#include "component/unknown.h"
#include "libvyk/math_types.h"

namespace Vcom {

inline constexpr GUID IID_ITransform
    = { 0xFFBDB7FC, 0x62DA, 0x4B0B, { 0x97, 0xD9, 0x70, 0x23, 0x01, 0x96, 0xB7, 0x68 } };
// Also the class ID of Vcom::CProperties, whose registration replaces this one: creation by this
// class ID yields a property container.
inline constexpr GUID CLSID_CTransform
    = { 0x75C7CEF1, 0xD0C3, 0x41E6, { 0xBD, 0xCF, 0x56, 0xDD, 0x08, 0x71, 0x2A, 0x2E } };

class ITransform : public virtual IUnknown
{
public:
    virtual void setMatrix(const VykMat4* matrix) = 0;
    virtual void getMatrix(VykMat4* matrix) = 0;
    virtual void worldMatrix(VykMat4* matrix) = 0;
    // Whether some ancestor stands for a transform of its own; the generic class asks its parent,
    // and the root answers false.
    virtual bool hasParentTransform() = 0;
};

class CTransform : public virtual IUnknown, public virtual ITransform
{
public:
    CTransform();
    ~CTransform() override;

    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    void setMatrix(const VykMat4* matrix) override;
    void getMatrix(VykMat4* matrix) override;
    void worldMatrix(VykMat4* matrix) override;
    bool hasParentTransform() override;

private:
    struct Data;
    Data* d_;
};

} // namespace Vcom
