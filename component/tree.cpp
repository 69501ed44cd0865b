#include "component/tree.h"

#include "libvyk/array.h"

namespace Vcom {

struct CTree::Data {
    ITree* parent = nullptr;
    VykPtrArray* children = nullptr;
    Signal<int> insertedIndex;
    Signal<int> removedIndex;
    Signal<IUnknown*> childAdded;
    Signal<IUnknown*> childRemoved;
};

namespace {

int indexOf(VykPtrArray* array, IUnknown* item)
{
    const int count = vyk_ptrarray_count(array);
    for (int i = 0; i < count; ++i) {
        if (vyk_ptrarray_get(array, i) == item)
            return i;
    }
    return -1;
}

} // namespace

CTree::CTree()
    : d_(new Data)
{
    d_->children = vyk_ptrarray_new_plain(16);
}

CTree::~CTree()
{
    ITree* self = this;
    const int count = vyk_ptrarray_count(d_->children);
    for (int i = 0; i < count; ++i) {
        IUnknown* child = static_cast<IUnknown*>(vyk_ptrarray_get(d_->children, i));
        // A child that outlives this node must not keep a link to it.
        if (CTree* node = dynamic_cast<CTree*>(child); node && node->d_->parent == self)
            node->d_->parent = nullptr;
        // The children array holds one reference per child (taken in addChild).
        child->Release();
    }
    vyk_ptrarray_free_plain(d_->children);
    delete d_;
}

bool CTree::QueryInterface(const GUID& interfaceId, void** out)
{
    if (guidEquals(interfaceId, IID_IUnknown))
        return offerInterface(static_cast<IUnknown*>(this), out);
    if (guidEquals(interfaceId, IID_ITree))
        return offerInterface(static_cast<ITree*>(this), out);
    return refuseInterface(out);
}

const char* CTree::className()
{
    return "CTree";
}

const GUID* CTree::classId()
{
    return &CLSID_CTree;
}

ITree* CTree::getParent()
{
    // Hands out a reference (the interface's contract).
    if (d_->parent)
        d_->parent->AddRef();
    return d_->parent;
}

IIterator* CTree::createChildIterator()
{
    Ref<IUnknown> self = query<IUnknown>(this, IID_IUnknown);
    if (!self)
        return nullptr;
    VykPtrArrayIterator* iterator = new VykPtrArrayIterator;
    d_->insertedIndex.connect(iterator, &VykPtrArrayIterator::onInserted);
    d_->removedIndex.connect(iterator, &VykPtrArrayIterator::onRemoved);
    iterator->setArray(self.get(), d_->children);
    // The new iterator's creation reference goes to the caller.
    return iterator;
}

void CTree::setParent(ITree* parent)
{
    if (parent == d_->parent)
        return;
    IUnknown* self = this;
    if (d_->parent)
        d_->parent->removeChild(self);
    d_->parent = parent;
    if (parent)
        parent->addChild(self);
}

bool CTree::addChild(IUnknown* child)
{
    if (!child || indexOf(d_->children, child) >= 0)
        return false;
    if (!vyk_ptrarray_append(d_->children, child))
        return false;
    d_->insertedIndex.emitSignal(vyk_ptrarray_count(d_->children) - 1);
    // The children array's reference, given back in removeChild or the destructor.
    child->AddRef();
    if (Ref<ITree> node = query<ITree>(child, IID_ITree))
        node->setParent(this);
    d_->childAdded.emitSignal(child);
    return true;
}

bool CTree::removeChild(IUnknown* child)
{
    const int index = child ? indexOf(d_->children, child) : -1;
    if (index < 0)
        return false;
    vyk_ptrarray_remove(d_->children, index);
    d_->removedIndex.emitSignal(index);
    if (Ref<ITree> node = query<ITree>(child, IID_ITree))
        node->setParent(nullptr);
    d_->childRemoved.emitSignal(child);
    // The children array's reference, taken in addChild.
    child->Release();
    return true;
}

void CTree::removeAllChildren()
{
    ITree* self = this;
    Ref<IIterator> iterator = Ref<IIterator>::adopt(self->createChildIterator());
    if (!iterator)
        return;
    // The iterator follows removedIndex, so after each removal it stands before the next
    // remaining child: the children go from first to last.
    for (iterator->reset(); !iterator->atEnd(); iterator->next())
        self->removeChild(iterator->current());
}

Signal<IUnknown*>* CTree::childAddedSignal()
{
    return &d_->childAdded;
}

Signal<IUnknown*>* CTree::childRemovedSignal()
{
    return &d_->childRemoved;
}

IIterator* createTreeIterator(ITree* root, int kind)
{
    CTreeIteratorDefaultImpl* iterator = nullptr;
    if (kind == 0)
        iterator = new CTreeIteratorDefaultImpl;
    else if (kind == 1)
        iterator = new CTreeIteratorPrefixDefaultImpl;
    else
        return nullptr;
    iterator->setRoot(root);
    return iterator;
}

} // namespace Vcom

using Vcom::ITree;
using Vcom::IUnknown;

CTreeIteratorDefaultImpl::CTreeIteratorDefaultImpl() = default;

CTreeIteratorDefaultImpl::~CTreeIteratorDefaultImpl()
{
    CTreeIteratorDefaultImpl::clear();
}

bool CTreeIteratorDefaultImpl::QueryInterface(const GUID& interfaceId, void** out)
{
    if (Vcom::guidEquals(interfaceId, Vcom::IID_IUnknown))
        return offerInterface(static_cast<IUnknown*>(this), out);
    if (Vcom::guidEquals(interfaceId, Vcom::IID_IIterator))
        return offerInterface(static_cast<Vcom::IIterator*>(this), out);
    return refuseInterface(out);
}

const char* CTreeIteratorDefaultImpl::className()
{
    return "CTreeIteratorDefaultImpl";
}

const GUID* CTreeIteratorDefaultImpl::classId()
{
    return &Vcom::CLSID_CTreeIteratorDefaultImpl;
}

void CTreeIteratorDefaultImpl::reset()
{
    clear();
    // The queried reference stays with pending_.
    if (IUnknown* root = Vcom::detail::query<IUnknown>(root_.get(), Vcom::IID_IUnknown))
        pending_.push_back(root);
}

bool CTreeIteratorDefaultImpl::atEnd()
{
    return pending_.empty();
}

void CTreeIteratorDefaultImpl::next()
{
    // pending_ held a reference on the node; it passes to this Ref.
    Vcom::Ref<IUnknown> node = Vcom::Ref<IUnknown>::adopt(takeCurrent());
    if (!node)
        return;
    collectChildren(node.get(), pending_);
}

IUnknown* CTreeIteratorDefaultImpl::current()
{
    return pending_.empty() ? nullptr : pending_.back();
}

void CTreeIteratorDefaultImpl::clear()
{
    // pending_ holds one reference per node (taken in reset and collectChildren).
    for (IUnknown* node : pending_)
        node->Release();
    pending_.clear();
}

void CTreeIteratorDefaultImpl::setRoot(ITree* root)
{
    clear();
    root_ = Vcom::Ref<ITree>::share(root);
}

IUnknown* CTreeIteratorDefaultImpl::takeCurrent()
{
    if (pending_.empty())
        return nullptr;
    IUnknown* node = pending_.back();
    pending_.pop_back();
    return node;
}

void CTreeIteratorDefaultImpl::collectChildren(IUnknown* node, std::deque<IUnknown*>& children)
{
    Vcom::Ref<ITree> tree = Vcom::query<ITree>(node, Vcom::IID_ITree);
    if (!tree)
        return;
    auto iterator = Vcom::Ref<Vcom::IIterator>::adopt(tree->createChildIterator());
    if (!iterator)
        return;
    for (iterator->reset(); !iterator->atEnd(); iterator->next()) {
        // children holds one reference per node, like pending_.
        IUnknown* child = iterator->current();
        child->AddRef();
        children.push_back(child);
    }
}

bool CTreeIteratorPrefixDefaultImpl::QueryInterface(const GUID& interfaceId, void** out)
{
    return CTreeIteratorDefaultImpl::QueryInterface(interfaceId, out);
}

const char* CTreeIteratorPrefixDefaultImpl::className()
{
    return "CTreeIteratorPrefixDefaultImpl";
}

const GUID* CTreeIteratorPrefixDefaultImpl::classId()
{
    return &Vcom::CLSID_CTreeIteratorPrefixDefaultImpl;
}

void CTreeIteratorPrefixDefaultImpl::next()
{
    // pending_ held a reference on the node; it passes to this Ref.
    Vcom::Ref<IUnknown> node = Vcom::Ref<IUnknown>::adopt(takeCurrent());
    if (!node)
        return;
    std::deque<IUnknown*> children;
    collectChildren(node.get(), children);
    // Reversed, so that the first child ends up last and is visited next.
    pending_.insert(pending_.end(), children.rbegin(), children.rend());
}
