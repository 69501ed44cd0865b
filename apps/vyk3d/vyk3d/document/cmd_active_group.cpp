#include "cmd_active_group.h"

#include "document.h"
#include "icons.h"
#include "image_group.h"
#include "scene.h"

#include "component/transform.h"
#include "libvqt/vqtcore/vqt_string.h"

#include <QCoreApplication>

VCmdActiveGroup::Placement VCmdActiveGroup::placementOf(VDocument* document)
{
    Placement placement;
    VScene* scene = document->scene();
    placement.active = scene->activeGroup() ? vdoc_group_name(scene->activeGroup()) : QString();
    for (int i = 0; i < scene->groupCount(); ++i) {
        const auto group = scene->groupAt(i);
        auto* transform = dynamic_cast<Vcom::ITransform*>(group.get());
        if (!transform)
            continue;
        Placement::Group entry;
        entry.name = vdoc_group_name(group.get());
        entry.registered = transform->hasParentTransform();
        transform->getMatrix(&entry.local);
        placement.groups.push_back(entry);
    }
    return placement;
}

VCmdActiveGroup::VCmdActiveGroup(VDocument* document, const Placement& before, const Placement& after)
    : VCmdChoice(document,
        QCoreApplication::translate("VCmdActiveGroup", "Make %1 the active group", "CMD_Group:ActiveDesc")
            .arg(after.active),
        true)
    , before_(before)
    , after_(after)
{
    setIcon(vdoc_icon("libvyk3d", "step_voxel"));
}

VCmdActiveGroup::~VCmdActiveGroup() = default;

void VCmdActiveGroup::apply(bool forward)
{
    place(document_, forward ? after_ : before_);
}

void VCmdActiveGroup::place(VDocument* document, const Placement& to)
{
    VScene* scene = document->scene();
    // Which groups take part and where they stand is what the model and texture steps read.
    VChangeBracket change(document, VChangeGroups);
    scene->setActiveGroup(VqtString(to.active).handle());
    // Switching moved the groups anew: each gets back exactly where it stood.
    for (const Placement::Group& entry : to.groups) {
        const auto group = scene->findGroup(entry.name);
        auto* transform = dynamic_cast<Vcom::ITransform*>(group.get());
        if (!transform)
            continue;
        group->setRegistered(entry.registered);
        transform->setMatrix(&entry.local);
    }
    scene->updateSceneSize();
}

std::optional<VCmdActiveGroup::Placement> VCmdActiveGroup::handOnFromEmpty(VDocument* document)
{
    // An active group without photographs gives the model nothing to start from. A project read
    // from a file keeps only groups with photographs and makes the first of them active when the
    // active one had none; the same group takes the role here (the registered groups keep their
    // placement to each other).
    VScene* scene = document->scene();
    Vyk3dApp::IImageGroup* active = scene->activeGroup();
    if (!active || !active->images().isEmpty())
        return std::nullopt;
    for (int i = 0; i < scene->groupCount(); ++i) {
        const auto group = scene->groupAt(i);
        if (!group || group->images().isEmpty())
            continue;
        Placement before = placementOf(document);
        VChangeBracket change(document, VChangeGroups);
        scene->setActiveGroup(VqtString(vdoc_group_name(group.get())).handle());
        return before;
    }
    return std::nullopt;
}
