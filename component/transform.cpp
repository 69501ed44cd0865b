#include "component/transform.h"

#include "component/tree.h"
#include "libvyk/mat4.h"

namespace Vcom {

struct CTransform::Data {
    VykMat4 local;
};

namespace {

// The parent's transform interface, or empty when this object is no tree node, has no parent or
// the parent is no transform.
Ref<ITransform> parentTransform(IUnknown* object)
{
    Ref<ITree> tree = query<ITree>(object, IID_ITree);
    if (!tree)
        return nullptr;
    // getParent hands out a reference.
    Ref<ITree> parent = Ref<ITree>::adopt(tree->getParent());
    return parent.query<ITransform>(IID_ITransform);
}

} // namespace

CTransform::CTransform()
    : d_(new Data)
{
    vyk_mat4_identity(&d_->local);
}

CTransform::~CTransform()
{
    delete d_;
}

bool CTransform::QueryInterface(const GUID& interfaceId, void** out)
{
    if (guidEquals(interfaceId, IID_IUnknown))
        return offerInterface(static_cast<IUnknown*>(this), out);
    if (guidEquals(interfaceId, IID_ITransform))
        return offerInterface(static_cast<ITransform*>(this), out);
    return refuseInterface(out);
}

const char* CTransform::className()
{
    return "CTransform";
}

const GUID* CTransform::classId()
{
    return &CLSID_CTransform;
}

void CTransform::setMatrix(const VykMat4* matrix)
{
    if (matrix)
        vyk_mat4_copy(&d_->local, matrix);
}

void CTransform::getMatrix(VykMat4* matrix)
{
    if (matrix)
        vyk_mat4_copy(matrix, &d_->local);
}

void CTransform::worldMatrix(VykMat4* matrix)
{
    if (!matrix)
        return;
    Ref<ITransform> parent = parentTransform(this);
    if (!parent) {
        vyk_mat4_copy(matrix, &d_->local);
        return;
    }
    VykMat4 parentWorld;
    parent->worldMatrix(&parentWorld);
    vyk_mat4_mul(matrix, &d_->local, &parentWorld);
}

bool CTransform::hasParentTransform()
{
    Ref<ITransform> parent = parentTransform(this);
    return parent && parent->hasParentTransform();
}

} // namespace Vcom
