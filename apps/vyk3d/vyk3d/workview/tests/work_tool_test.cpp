// The tool framework: enabling of a tool's actions by step and current tool, the context menu's
// separator, the cursor helpers and the 3-D step's tool base.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/workview/mesh_tool.h"
#include "apps/vyk3d/vyk3d/workview/work_tool.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {

// A mask-step tool with a main action and, on request, two extra actions.
class StubTool : public VWorkTool
{
public:
    // Step 2 goes to the base and comes back from step(); the actions are parented to the member
    // owner, so they are deleted with the tool.
    StubTool(VWorkView* view, bool extras)
        : VWorkTool(view, 2)
    {
        action_ = new QAction(QStringLiteral("main"), &owner);
        if (extras) {
            extraActions_ = new QActionGroup(&owner);
            extraActions_->addAction(QStringLiteral("one"));
            extraActions_->addAction(QStringLiteral("two"));
        }
    }
    // Returns how many actions were added to the target, 0 for a tool built without extras.
    int addToolActions(QWidget* target) override
    {
        if (!extraActions_)
            return 0;
        target->addActions(extraActions_->actions());
        return int(extraActions_->actions().size());
    }
    // Counting each call lets the tests check that every updateActions calls this hook exactly
    // once.
    void actionsChanged() override { ++hooks; }

    QObject owner;
    int hooks = 0;
};

class StubMeshTool : public VMeshTool
{
public:
    StubMeshTool()
        : VMeshTool(nullptr)
    {
    }
    int addToolActions(QWidget*) override { return 0; }
};

TEST(WorkTool, ActionsFollowTheStepAndTheCurrentTool)
{
    StubTool tool(nullptr, true), other(nullptr, true);
    // The main action is enabled only in step 2; the extras also need this tool to be the current
    // one, so another tool or none leaves them disabled.
    struct Case {
        int step;
        VToolIfce* current;
        bool main, extras;
    } cases[] = {
        {1, &tool, false, false},
        {2, &other, true, false},
        {2, nullptr, true, false},
        {2, &tool, true, true},
        {0, nullptr, false, false},
    };
    int hooks = 0;
    for (const Case& c : cases) {
        tool.updateActions(c.step, c.current);
        EXPECT_EQ(tool.action()->isEnabled(), c.main) << c.step;
        EXPECT_EQ(tool.actionGroup()->isEnabled(), c.extras) << c.step;
        // The hook fires on every call, even when the enabling stays the same, as from the first
        // case to nothing in the last.
        EXPECT_EQ(tool.hooks, ++hooks);
    }

    // refresh of the base changes nothing.
    tool.refresh(1, nullptr);
    EXPECT_TRUE(tool.action()->isEnabled() == false && tool.actionGroup()->isEnabled() == false);
    // An unchanged count shows the base refresh calls neither updateActions nor the hook.
    EXPECT_EQ(tool.hooks, hooks);
}

TEST(WorkTool, ContextMenuGetsTheExtrasAndASeparatorOnlyWithExtras)
{
    StubTool plain(nullptr, false), rich(nullptr, true);
    QMenu a, b;
    // contextMenu answers true even with nothing to add; the tool with extras adds its two actions
    // followed by one separator, three entries in all.
    EXPECT_TRUE(plain.contextMenu(&a));
    EXPECT_TRUE(a.actions().isEmpty());
    EXPECT_TRUE(rich.contextMenu(&b));
    ASSERT_EQ(b.actions().size(), 3);
    EXPECT_EQ(b.actions()[0]->text(), "one");
    EXPECT_TRUE(b.actions()[2]->isSeparator());
}

TEST(WorkTool, FieldsAndCursorHelpers)
{
    VDocument doc;
    VWorkView view(&doc);
    StubTool tool(&view, false);
    EXPECT_EQ(tool.view(), &view);
    EXPECT_EQ(tool.step(), 2);
    // The tool gets the view but is not made its child: parent() stays null.
    EXPECT_EQ(tool.parent(), nullptr);
    EXPECT_FALSE(tool.isActive());
    tool.setActive(true);
    EXPECT_TRUE(tool.isActive());
    // The int overload takes a Qt::CursorShape value; both overloads set the cursor on the view's
    // viewport.
    tool.setCursor(int(Qt::CrossCursor));
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::CrossCursor);
    tool.setCursor(QCursor(Qt::PointingHandCursor));
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(qobject_cast<VWorkTool*>(&tool));
}

TEST(MeshTool, StepThreeAndOnlyTheMainAction)
{
    // Built without a view, the 3-D step's tool reports step 3 and starts with no action, no group
    // and no 3-D tool.
    StubMeshTool tool;
    EXPECT_EQ(tool.step(), 3);
    EXPECT_EQ(tool.action(), nullptr);
    EXPECT_EQ(tool.actionGroup(), nullptr);
    EXPECT_EQ(tool.tool3d(), nullptr);
    EXPECT_EQ(tool.view(), nullptr);
    tool.updateActions(3, nullptr); // without actions nothing happens
    QAction action(QStringLiteral("mesh"));
    tool.setAction(&action);
    EXPECT_EQ(tool.action(), &action);
    // Once an action is set, it follows the step: disabled in step 2 even while this tool is
    // current, enabled in step 3 with no current tool.
    tool.updateActions(2, &tool);
    EXPECT_FALSE(action.isEnabled());
    tool.updateActions(3, nullptr);
    EXPECT_TRUE(action.isEnabled());
}

} // namespace
