// The factories of the generic components, registered before main in this order. The property
// container shares its class ID with the transform and is registered after it, so creation by
// that ID yields a property container.
#include "component/iterator.h"
#include "component/lock.h"
#include "component/name.h"
#include "component/properties.h"
#include "component/registry.h"
#include "component/transform.h"
#include "component/tree.h"

namespace {

using Vcom::classFactory;
using Vcom::CRegistrar;

const CRegistrar nameRegistrar(Vcom::CLSID_CName, &classFactory<Vcom::CName>);
const CRegistrar transformRegistrar(Vcom::CLSID_CTransform, &classFactory<Vcom::CTransform>);
const CRegistrar lockRegistrar(Vcom::CLSID_CLock, &classFactory<Vcom::CLock>);
const CRegistrar ptrArrayIteratorRegistrar(
    Vcom::CLSID_VykPtrArrayIterator, &classFactory<VykPtrArrayIterator>);
const CRegistrar treeRegistrar(Vcom::CLSID_CTree, &classFactory<Vcom::CTree>);
const CRegistrar propertiesRegistrar(Vcom::CLSID_CProperties, &classFactory<Vcom::CProperties>);
const CRegistrar treeIteratorRegistrar(
    Vcom::CLSID_CTreeIteratorDefaultImpl, &classFactory<CTreeIteratorDefaultImpl>);
const CRegistrar prefixTreeIteratorRegistrar(
    Vcom::CLSID_CTreeIteratorPrefixDefaultImpl, &classFactory<CTreeIteratorPrefixDefaultImpl>);
const CRegistrar containerIteratorRegistrar(
    Vcom::CLSID_CSTLContainerIteratorBase, &classFactory<CSTLContainerIteratorBase>);

} // namespace
