#include "component/transform.h"

#include "component/tree.h"
#include "libvyk/mat4.h"

#include <gtest/gtest.h>

namespace {

// A tree node with a transform, as the document's classes combine them.
class Node : public Vcom::CTree, public Vcom::CTransform
{
public:
    explicit Node(bool answersForItself = false)
        : answersForItself_(answersForItself)
    {
    }
    bool QueryInterface(const GUID& interfaceId, void** out) override
    {
        return Vcom::CTree::QueryInterface(interfaceId, out)
            || Vcom::CTransform::QueryInterface(interfaceId, out);
    }
    const char* className() override { return "Node"; }
    const GUID* classId() override { return Vcom::CTree::classId(); }
    bool hasParentTransform() override { return answersForItself_ || Vcom::CTransform::hasParentTransform(); }

private:
    bool answersForItself_;
};

VykMat4 matrix(std::initializer_list<double> byColumns)
{
    VykMat4 m {};
    int i = 0;
    for (double v : byColumns)
        m.m[i++] = v;
    return m;
}

// Three levels with translations, a rotation and a scale, so that the order of the product shows.
TEST(Transform, WorldMatrixIsLocalTimesParentsWorld)
{
    Node* root = new Node;
    Node* middle = new Node;
    Node* leaf = new Node;
    // Root: translate (1, 2, 3).
    VykMat4 r = matrix({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1 });
    // Middle: rotate 90 degrees about z, then translate (10, 0, 0).
    VykMat4 m = matrix({ 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1 });
    // Leaf: scale 2 with translation (0, 0, 5).
    VykMat4 l = matrix({ 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 5, 1 });
    root->setMatrix(&r);
    middle->setMatrix(&m);
    leaf->setMatrix(&l);
    root->addChild(static_cast<Vcom::CTree*>(middle));
    middle->addChild(static_cast<Vcom::CTree*>(leaf));

    // leaf · middle · root, worked out by hand.
    const VykMat4 expected = matrix({ 0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 16, 2, 11, 1 });
    VykMat4 world;
    leaf->worldMatrix(&world);
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(world.m[i], expected.m[i]) << "element " << i;

    root->worldMatrix(&world);
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(world.m[i], r.m[i]);

    middle->Release();
    leaf->Release();
    root->Release();
}

TEST(Transform, ParentTransformIsAnsweredByTheNearestAncestorThatAnswersForItself)
{
    struct Case {
        const char* what;
        bool middleAnswers;
        bool leaf, middle, root;
    };
    const Case cases[] = {
        { "generic chain", false, false, false, false },
        { "middle stands for a transform", true, true, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* root = new Node;
        Node* middle = new Node(c.middleAnswers);
        Node* leaf = new Node;
        root->addChild(static_cast<Vcom::CTree*>(middle));
        middle->addChild(static_cast<Vcom::CTree*>(leaf));
        EXPECT_EQ(leaf->hasParentTransform(), c.leaf);
        EXPECT_EQ(middle->Vcom::CTransform::hasParentTransform(), c.middle);
        EXPECT_EQ(root->hasParentTransform(), c.root);
        middle->Release();
        leaf->Release();
        root->Release();
    }
}

TEST(Transform, ParentWithoutTransformCountsAsNoParent)
{
    Vcom::CTree* plainParent = new Vcom::CTree;
    Node* child = new Node;
    VykMat4 local = matrix({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1 });
    child->setMatrix(&local);
    plainParent->addChild(static_cast<Vcom::CTree*>(child));
    VykMat4 world;
    child->worldMatrix(&world);
    EXPECT_EQ(world.m[12], 4);
    EXPECT_EQ(world.m[14], 6);
    EXPECT_FALSE(child->hasParentTransform());
    child->Release();
    plainParent->Release();

    Vcom::CTransform* alone = new Vcom::CTransform;
    alone->getMatrix(&world);
    VykMat4 identity;
    vyk_mat4_identity(&identity);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(world.m[i], identity.m[i]);
    EXPECT_FALSE(alone->hasParentTransform());
    alone->Release();
}

} // namespace
