// Poses of two real rigs whose joints ignore their parents' scale (inherit type 2), through the
// animation import (so per-frame sampling and its evaluation cache are what is checked). The first
// frame's numbers are the reference reader's (fixtures README); the later frame's are worked out by
// hand from the file's keys.
#include "ImporterTestSupport.h"

#include <cmath>
#include <string>

using VelaTest::ImporterTest;

namespace
{
    struct Point
    {
        double x, y, z;
    };

    Point Position(const VelaFBX::AnimationFrame& aFrame, const std::string& aBone)
    {
        const auto found = aFrame.globalTransforms.find(aBone);
        if (found == aFrame.globalTransforms.end())
        {
            ADD_FAILURE() << "no bone " << aBone;
            return {0, 0, 0};
        }
        return {found->second[12], found->second[13], found->second[14]};
    }

    double Distance(const VelaFBX::AnimationFrame& aFrame, const std::string& aFirst, const std::string& aSecond)
    {
        const Point a = Position(aFrame, aFirst), b = Position(aFrame, aSecond);
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }

    // The length of the image of axis aAxis (0..2): row aAxis + 1 of the global matrix.
    double AxisLength(const VelaFBX::AnimationFrame& aFrame, const std::string& aBone, size_t aAxis)
    {
        const VelaFBX::Matrix4x4f& matrix = aFrame.globalTransforms.at(aBone);
        const size_t row = aAxis + 1;
        return std::sqrt(matrix(row, 1) * matrix(row, 1) + matrix(row, 2) * matrix(row, 2) + matrix(row, 3) * matrix(row, 3));
    }

    void ExpectAt(const VelaFBX::AnimationFrame& aFrame, const std::string& aBone, const Point& aExpected, double aTolerance)
    {
        const Point actual = Position(aFrame, aBone);
        EXPECT_NEAR(actual.x, aExpected.x, aTolerance) << aBone;
        EXPECT_NEAR(actual.y, aExpected.y, aTolerance) << aBone;
        EXPECT_NEAR(actual.z, aExpected.z, aTolerance) << aBone;
    }

    VelaFBX::ImportedAnimation LoadFixtureAnimation(const std::string& aName)
    {
        VelaFBX::ImportedAnimation animation;
        EXPECT_TRUE(VelaFBX::LoadAnimation(VelaTest::FixturePath("fbx/" + aName).string(), animation)) << VelaFBX::GetLastError();
        return animation;
    }

    constexpr size_t LATER_FRAME = 60;  // 2.5 s into the 24 fps takes, after every key of both files
}

TEST_F(ImporterTest, FourJointsThatIgnoreTheirParentsScaleStandWhereTheReferenceReaderPutsThem)
{
    // joint1 (scale 0.03, turned 90 degrees about z) > joint2 at (2, 0, 0) > joint3 at 2.828 along
    // joint2's turned x, scale keyed from 0.01 (frame 1) to (0.003, 0.006, 0.009) (1 s) > joint4 at
    // (2, 0, 0), scale (0.015, 0.025, 0.035); all of inherit type 2, none under a scaled node.
    const VelaFBX::ImportedAnimation animation = LoadFixtureAnimation("maya_scale_no_inherit_7700_ascii.fbx");
    ASSERT_GT(animation.frames.size(), LATER_FRAME);

    // First frame: joint2 is 2 x 0.03 from joint1; joint1's 0.03 stops there, so joint3 is 2.828 x 1
    // from joint2, and joint4 2 x 0.01 from joint3. Positions as the reference reader gives them (the
    // file's axes; the Direct3D conversion only turns z, which is 0 here).
    const VelaFBX::AnimationFrame& first = animation.frames.front();
    EXPECT_NEAR(Distance(first, "joint1", "joint2"), 0.06, 1e-5);
    EXPECT_NEAR(Distance(first, "joint2", "joint3"), 2.8284, 1e-4);
    EXPECT_NEAR(Distance(first, "joint3", "joint4"), 0.02, 1e-5);
    ExpectAt(first, "joint1", {0, 0, 0}, 1e-5);
    ExpectAt(first, "joint2", {0, 0.06, 0}, 1e-5);
    ExpectAt(first, "joint3", {2, 2.06, 0}, 1e-4);
    ExpectAt(first, "joint4", {2, 2.08, 0}, 1e-4);

    // Later: joint3's scale holds at (0.003, 0.006, 0.009), so joint4 lies 2 x 0.003 along joint3's
    // x (world +y) from it; the others stay.
    const VelaFBX::AnimationFrame& later = animation.frames[LATER_FRAME];
    EXPECT_NEAR(Distance(later, "joint2", "joint3"), 2.8284, 1e-4);
    EXPECT_NEAR(Distance(later, "joint3", "joint4"), 0.006, 1e-5);
    ExpectAt(later, "joint3", {2, 2.06, 0}, 1e-4);
    ExpectAt(later, "joint4", {2, 2.066, 0}, 1e-4);
    // joint3's own scale changes its axes; joint4 drops it and keeps only its own, in both frames.
    for (const VelaFBX::AnimationFrame* frame : {&first, &later})
    {
        const double own[3] = {0.015, 0.025, 0.035};
        for (size_t axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(AxisLength(*frame, "joint4", axis), own[axis], 1e-6) << axis;
    }
    EXPECT_NEAR(AxisLength(first, "joint3", 0), 0.01, 1e-6);
    EXPECT_NEAR(AxisLength(later, "joint3", 1), 0.006, 1e-6);
}

TEST_F(ImporterTest, AHumanRigWhoseJointsIgnoreTheirParentsScaleKeepsItsProportions)
{
    // Character1_Reference (scale 0.01, type 1) over 62 joints of type 2, every one scaled 0.01: each
    // joint drops its parent's 0.01, so bone lengths are the file's translations x 0.01 once.
    const VelaFBX::ImportedAnimation animation = LoadFixtureAnimation("maya_human_ik_7400_binary.fbx");
    ASSERT_GT(animation.frames.size(), LATER_FRAME);
    for (const size_t index : {size_t(0), LATER_FRAME})
    {
        SCOPED_TRACE(index);
        const VelaFBX::AnimationFrame& frame = animation.frames[index];
        EXPECT_NEAR(Position(frame, "Character1_Hips").y, 1.0, 1e-4);
        EXPECT_NEAR(Distance(frame, "Character1_LeftUpLeg", "Character1_LeftLeg"), 0.4488, 1e-4);
        EXPECT_NEAR(Distance(frame, "Character1_LeftLeg", "Character1_LeftFoot"), 0.4070, 1e-4);
        EXPECT_NEAR(Distance(frame, "Character1_LeftFoot", "Character1_LeftToeBase"), 0.1439, 1e-4);
        // The right leg mirrors the left.
        EXPECT_NEAR(Distance(frame, "Character1_RightUpLeg", "Character1_RightLeg"), 0.4488, 1e-4);
        EXPECT_NEAR(Distance(frame, "Character1_RightLeg", "Character1_RightFoot"), 0.4070, 1e-4);
        EXPECT_NEAR(Position(frame, "Character1_Spine").y, 1.07, 1e-4);
        EXPECT_NEAR(Position(frame, "Character1_Head").y, 1.65, 1e-4);
        // Every joint's axes carry its own 0.01 and nothing of the 0.01s above it.
        for (const char* bone : {"Character1_Hips", "Character1_LeftFoot", "Character1_Head", "Character1_LeftHandMiddle4"})
            EXPECT_NEAR(AxisLength(frame, bone, 0), 0.01, 1e-6) << bone;
    }
}
