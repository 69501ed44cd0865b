#include "component/transform.h"

#include "component/tree.h"
#include "libvyk/mat4.h"

namespace Vcom {

struct CTransform::Data {
    VykMat4 local;
};

namespace {

// The parent's transform interface with one reference, or null when this object is no tree node,
// has no parent or the parent is no transform.
ITransform* parentTransform(IUnknown* object)
{
    ITree* tree = detail::query<ITree>(object, IID_ITree);
    if (!tree)
        return nullptr;
    ITree* parent = tree->getParent();
    tree->Release();
    if (!parent)
        return nullptr;
    ITransform* transform = detail::query<ITransform>(parent, IID_ITransform);
    parent->Release();
    return transform;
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
    ITransform* parent = parentTransform(this);
    if (!parent) {
        vyk_mat4_copy(matrix, &d_->local);
        return;
    }
    VykMat4 parentWorld;
    parent->worldMatrix(&parentWorld);
    parent->Release();
    vyk_mat4_mul(matrix, &d_->local, &parentWorld);
}

bool CTransform::hasParentTransform()
{
    ITransform* parent = parentTransform(this);
    if (!parent)
        return false;
    bool answer = parent->hasParentTransform();
    parent->Release();
    return answer;
}

} // namespace Vcom
