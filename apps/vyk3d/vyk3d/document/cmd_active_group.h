// VCmdActiveGroup: the undo command of making another image group the active one (the world
// frame). Making a group active moves the registered groups into its frame, or leaves it the only
// registered group, and the voxel model is made anew; undo and redo put back where every group
// stood, which was registered and which was active, with the model made for that (VCmdChoice).
//
// Ownership: the undo stack owns the command; the document outlives it. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/document/cmd_choice.h"

#include "libvyk/mat4.h"

#include <QString>

#include <optional>
#include <vector>

class VCmdActiveGroup : public VCmdChoice
{
    Q_OBJECT

public:
    // The placement of the scene's groups: which is active, and each one's registration and
    // local transform, by name.
    struct Placement {
        QString active;
        struct Group {
            QString name;
            bool registered = false;
            VykMat4 local;
        };
        std::vector<Group> groups;
    };
    static Placement placementOf(VDocument* document);
    // Puts every group of the placement back where it stood and makes its active group active.
    static void place(VDocument* document, const Placement& placement);
    // An active group left without photographs hands the role on, as a project read from a file
    // does: to the first group that has photographs, switched as the user switches. Returns where
    // the groups stood before, or nothing when the active group keeps its role.
    static std::optional<Placement> handOnFromEmpty(VDocument* document);

    // The scene already stands as after.
    VCmdActiveGroup(VDocument* document, const Placement& before, const Placement& after);
    ~VCmdActiveGroup() override;

private:
    void apply(bool forward) override;

    Placement before_;
    Placement after_;
};
