#include "libvqt/vqt/button_pair.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

TEST(ButtonPair, ButtonsEmitTheirSignalsAndFollowTheirProperties)
{
    VqtButtonPair pair(nullptr, "buttons");
    auto* accept = pair.findChild<QPushButton*>("b_accept");
    auto* reject = pair.findChild<QPushButton*>("b_reject");
    ASSERT_TRUE(accept && reject);
    EXPECT_TRUE(accept->isDefault());
    EXPECT_TRUE(accept->text().isEmpty());
    EXPECT_TRUE(pair.setProperty("acceptText", "OK"));
    EXPECT_TRUE(pair.setProperty("rejectText", "Cancel"));
    EXPECT_EQ(accept->text(), "OK");
    EXPECT_EQ(pair.property("rejectText").toString(), "Cancel");
    pair.show();
    EXPECT_LT(accept->x(), reject->x());

    QSignalSpy accepted(&pair, &VqtButtonPair::accepted);
    QSignalSpy rejected(&pair, &VqtButtonPair::rejected);
    QTest::mouseClick(accept, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(rejected.count(), 0);
    QTest::mouseClick(reject, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(rejected.count(), 1);

    pair.setButtonsEnabled(false, true);
    QTest::mouseClick(accept, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    pair.setButtonsEnabled(true, false);
    EXPECT_TRUE(accept->isEnabled());
    EXPECT_FALSE(reject->isEnabled());

    pair.setRejectVisible(false);
    EXPECT_FALSE(reject->isVisible());
    pair.setAcceptVisible(false);
    EXPECT_FALSE(accept->isVisible());
    pair.setAcceptVisible(true);
    EXPECT_TRUE(accept->isVisible());
}

} // namespace
