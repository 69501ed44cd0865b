// The test's own references on a document's images, to see whether anything else still holds them
// once the document has let them go (after New or Open).
#pragma once

#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "component/unknown.h"
#include "libvqt/vqtcore/image_interfaces.h"

#include <vector>

namespace pipeline_test {

using HeldImages = std::vector<Vcom::Ref<Vyk3dApp::IImage>>;

// A reference on every image of the document.
inline HeldImages holdImages(VDocument& doc)
{
    HeldImages held;
    for (int i = 0; i < doc.imageList()->count(); ++i)
        held.push_back(Vcom::Ref<Vyk3dApp::IImage>::share(doc.imageList()->at(i)));
    return held;
}

// How many of the held images someone besides the test still keeps.
inline int keptElsewhere(const HeldImages& held)
{
    int kept = 0;
    for (const auto& image : held)
        kept += image->refCount() > 1;
    return kept;
}

} // namespace pipeline_test
