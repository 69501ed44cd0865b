// The factories of the document's component classes, registered before main in link order. The
// library is linked whole into every executable (see CMakeLists.txt), so these registrars run
// wherever the library is linked, and every class can be made by class ID.
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/cmd_image_adaptor.h"
#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/image.h"
#include "apps/vyk3d/vyk3d/document/image_group.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/document/texture_manager.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "apps/vyk3d/vyk3d/document/voxel_manager.h"
#include "component/registry.h"

namespace {

using Vcom::classFactory;
using Vcom::CRegistrar;

const CRegistrar meshRegistrar(CLSID_VMesh, &classFactory<VMesh>);
const CRegistrar imageRegistrar(CLSID_VImage, &classFactory<VImage>);
const CRegistrar groupRegistrar(CLSID_VImageGroup, &classFactory<VImageGroup>);
const CRegistrar sceneRegistrar(CLSID_VScene, &classFactory<VScene>);
const CRegistrar voxelManagerRegistrar(CLSID_VVoxelManager, &classFactory<VVoxelManager>);
const CRegistrar voxelRegistrar(CLSID_VVoxel, &classFactory<VVoxel>);
const CRegistrar textureManagerRegistrar(CLSID_VTextureManager, &classFactory<VTextureManager>);
const CRegistrar calibRegistrar(CLSID_VCalib, &classFactory<VCalib>);
const CRegistrar imageAdaptorRegistrar(CLSID_VCmdImageAdaptor, &classFactory<VCmdImageAdaptor>);

} // namespace
