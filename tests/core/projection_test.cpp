/*
 * Checks the way from map coordinates to the screen and back. toView reorders and flips axes by
 * orientation, so that u and v span the screen and w is the depth; projectPoint then applies one
 * of four projection kinds, and unprojectPoint reverses it when given the depth. Both projection
 * directions remember a divisor between calls, cleared by resetProjection and resetUnprojection,
 * so tests reset it where a fresh computation matters. ViewProjector does the same work for many
 * points of one view and is held to projectPoint bit for bit.
 */
#include "view/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace zd {
namespace {

// Every field not passed in stays as in defaultView, including the oblique factors that the
// oblique cases rely on. The base defaults to 1.001 rather than the template's 1.0, since a base
// of 1 would make the exponential kind shrink nothing.
View makeView(int32_t projection, int32_t orientation, Vec3 eye, double scale = 1.0, double base = 1.001) {
    View view = defaultView;
    view.projection = projection;
    view.orientation = orientation;
    view.eye = eye;
    view.scale = scale;
    view.perspectiveBase = base;
    return view;
}

TEST(ViewTemplate, HoldsTheStartValues) {
    const View view = defaultView;
    EXPECT_EQ(view.eye, (Vec3{0, 0, 0}));
    EXPECT_EQ(view.perspectiveBase, 1.0);
    EXPECT_EQ(view.gridSnap, 16);
    EXPECT_EQ(view.drawContext, nullptr);
    EXPECT_EQ(view.scale, 1.0);
    EXPECT_EQ(view.projection, 3);
    EXPECT_EQ(view.orientation, 3);
    EXPECT_EQ(view.obliqueX, -0.2);
    EXPECT_EQ(view.obliqueY, 0.2);
}

struct AxisCase {
    int32_t orientation;
    Vec3 expected;  // toView of (1, 2, 3)
};

// Three different coordinates reveal any swapped axis or lost sign. Orientation 1 is a cycle, not
// a swap: applying toView twice turns (1, 2, 3) into (3, 1, 2), so toMap needs its own reverse
// order. Both orders of the round trip are checked, also for 0 and 7, which act like 3.
TEST(ToView, PermutesEveryOrientationAndToMapUndoesIt) {
    const AxisCase cases[] = {
        {1, {2, 3, 1}}, {2, {-1, 3, 2}}, {3, {1, 2, 3}},  {4, {-2, 3, -1}},
        {5, {1, 3, -2}}, {6, {1, -2, -3}}, {0, {1, 2, 3}}, {7, {1, 2, 3}},
    };
    const Vec3 point{1, 2, 3};
    for (const AxisCase& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));
        const View view = makeView(1, c.orientation, {0, 0, 0});
        const Vec3 permuted = toView(point, view);
        EXPECT_EQ(permuted, c.expected);
        EXPECT_EQ(toMap(permuted, view), point);
        EXPECT_EQ(toView(toMap(point, view), view), point);
    }
}

// One map point with its expected screen place; sx and sy count only when visible is true.
struct ForwardCase {
    const char* name;
    View view;
    Vec3 mapPoint;
    bool visible;
    double sx;
    double sy;
};

TEST(ProjectPoint, KnownResultsOfEveryKind) {
    const Vec3 eye{0, 0, 384};
    const double shrink = 1.467863772561998;  // 1.001 ^ 384
    // Perspective divides the offset from the eye by depth / 256, so x = 64 stays 64 at depth 256
    // and doubles at depth 128. The oblique kind shifts by the point's own w times the oblique
    // factors, then takes off the eye's w: for the raised point, 10 - 0.2 * 100 - 384 = -394
    // across and 0.2 * 100 - 384 = -364 up. In orientation 6 the eye's w becomes -384, so a point
    // at w = 0 lies behind it.
    const ForwardCase cases[] = {
        {"orthographic", makeView(1, 3, eye), {10, 20, 0}, true, 10, 20},
        {"orthographic at scale 2", makeView(1, 3, eye, 2.0), {10, 20, 0}, true, 20, 40},
        {"orthographic off-centre eye", makeView(1, 3, {5, -5, 384}), {10, 20, 0}, true, 5, 25},
        {"orthographic looking up sees nothing below", makeView(1, 6, eye), {10, 20, 0}, false, 0, 0},
        {"orthographic orientation 1", makeView(1, 1, {384, 0, 0}), {0, 10, 20}, true, 10, 20},
        {"orthographic orientation 4 mirrors y", makeView(1, 4, {-384, 0, 0}), {0, 10, 20}, true, -10, 20},
        {"orientation 0 acts as 3", makeView(1, 0, eye), {10, 20, 0}, true, 10, 20},
        {"orientation 7 acts as 3", makeView(1, 7, eye), {10, 20, 0}, true, 10, 20},
        {"perspective at depth 256", makeView(3, 3, eye), {64, 0, 128}, true, 64, 0},
        {"perspective at depth 128", makeView(3, 3, eye), {64, 0, 256}, true, 128, 0},
        {"perspective at depth 256, scale 2", makeView(3, 3, eye, 2.0), {64, 0, 128}, true, 128, 0},
        {"oblique subtracts the eye's w after scaling", makeView(2, 3, eye), {0, 0, 0}, true, -384, -384},
        {"oblique of a raised point", makeView(2, 3, eye), {10, 0, 100}, true, -20 - 384 + 10, 20 - 384},
        {"exponential with base 1 is orthographic", makeView(4, 3, eye, 1.0, 1.0), {10, 20, 0}, true, 10, 20},
        {"exponential shrinks by base ^ depth", makeView(4, 3, eye, 1.0, 1.001), {100, 0, 0}, true,
         100 / shrink, 0},
    };
    for (const ForwardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the remembered divisor so that no case depends on the one before it.
        resetProjection();
        // The sevens are a marker: a refused point must leave the output untouched, while a
        // visible one gets z set to 0.
        Vec3 out{7, 7, 7};
        ASSERT_EQ(projectPoint(toView(c.mapPoint, c.view), c.view, out), c.visible);
        if (c.visible) {
            EXPECT_NEAR(out.x, c.sx, 1e-9);
            EXPECT_NEAR(out.y, c.sy, 1e-9);
            EXPECT_EQ(out.z, 0.0);
        } else {
            EXPECT_EQ(out, (Vec3{7, 7, 7}));
        }
    }
}

// The eye's own depth already counts as hidden in every kind.
TEST(ProjectPoint, NothingAtOrBeyondTheEyeDepthIsVisible) {
    for (int32_t kind = 1; kind <= 4; ++kind) {
        SCOPED_TRACE("projection " + std::to_string(kind));
        const View view = makeView(kind, 3, {0, 0, 384});
        resetProjection();
        Vec3 out{7, 7, 7};
        EXPECT_FALSE(projectPoint({10, 10, 384}, view, out));
        EXPECT_FALSE(projectPoint({10, 10, 500}, view, out));
        EXPECT_EQ(out, (Vec3{7, 7, 7}));
        // The two parallel kinds divide by no depth, so any gap in front of the eye is enough. The
        // other kinds also have a limit on the divisor, and nothing is claimed for them this
        // close.
        const bool expectVisible = kind == 1 || kind == 2;
        if (expectVisible) {
            EXPECT_TRUE(projectPoint({10, 10, 384 - 1e-9}, view, out));
        }
    }
}

TEST(ProjectPoint, RejectsADivisorAtOrBelowTheLimit) {
    resetProjection();
    Vec3 out{7, 7, 7};
    // Perspective: 1e-10 units in front of the eye gives a divisor of about 4e-13.
    EXPECT_FALSE(projectPoint({1, 1, 384 - 1e-10}, makeView(3, 3, {0, 0, 384}), out));
    // Exponential with a base below 1 underflows far away.
    EXPECT_FALSE(projectPoint({1, 1, -5000}, makeView(4, 3, {0, 0, 384}, 1.0, 0.5), out));
    EXPECT_EQ(out, (Vec3{7, 7, 7}));
    // At the eye's depth the perspective divisor is 0, so the way back is refused as well.
    EXPECT_FALSE(unprojectPoint({1, 1, 384}, makeView(3, 3, {0, 0, 384}), out));
    EXPECT_EQ(out, (Vec3{7, 7, 7}));
}

// The remembered divisor must never show: a view change between two resets, or another kind, still gives what
// a fresh computation gives.
TEST(ProjectPoint, TheMemoNeverChangesAResult) {
    // With the eye at w = 384 this point has depth 284. At that depth the divisor is 284 / 256 =
    // 1.109 in perspective, but 1.001 ^ 284 = 1.328 in the exponential kind, so a divisor taken
    // over from the wrong kind would show.
    const Vec3 p{30, -40, 100};
    for (int32_t kind : {3, 4}) {
        SCOPED_TRACE("projection " + std::to_string(kind));
        View first = makeView(kind, 3, {0, 0, 384}, 1.0, 1.001);
        View second = first;
        second.scale = 2.0;
        // For the exponential kind this raises the divisor at the same depth from about 1.33 to
        // about 3.11.
        second.perspectiveBase = 1.004;
        View third = first;
        third.projection = kind == 3 ? 4 : 3;

        for (const View* next : {&second, &third}) {
            resetProjection();
            Vec3 fresh;
            ASSERT_TRUE(projectPoint(p, *next, fresh));
            // From here the divisor is remembered for the first view, and no reset comes before
            // the second call. The depth is the same in both, so matching on depth alone would
            // reuse the wrong divisor.
            resetProjection();
            Vec3 warmed;
            Vec3 out;
            ASSERT_TRUE(projectPoint(p, first, warmed));
            ASSERT_TRUE(projectPoint(p, *next, out));
            EXPECT_EQ(out, fresh);

            // The way back has a memory of its own and goes through the same three steps; its
            // input carries depth 100 to match the point above.
            resetUnprojection();
            Vec3 freshBack;
            ASSERT_TRUE(unprojectPoint({5, 6, 100}, *next, freshBack));
            resetUnprojection();
            ASSERT_TRUE(unprojectPoint({5, 6, 100}, first, warmed));
            ASSERT_TRUE(unprojectPoint({5, 6, 100}, *next, out));
            EXPECT_EQ(out, freshBack);
        }
    }
}

TEST(ViewProjector, GivesBitForBitWhatProjectPointGivesForRandomPoints) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The fixed seed gives the same generator sequence on every run, so a failure can be repeated.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(-20000, 20000);
    // The second point is the last double below 384, while 384 - 1e-14 is closer to 384 than to
    // that neighbour and rounds to 384 itself. Together they test both sides of the eye's depth in
    // orientation 3.
    std::vector<Vec3> points = {{0, 0, 384}, {0, 0, 383.99999999999994}, {nan, 0, 0}, {0, nan, 0}, {0, 0, nan},
                                {1e300, -1e300, -1e300}, {5, 5, 384 - 1e-14}, {3, 4, -1e6},
                                // Points that share a depth in some orientation, as faces of one brush do.
                                {10, 20, 100}, {-30, 40, 100}, {100, 10, 20}, {100, -30, 40}, {20, 100, 10},
                                {40, 100, -30}};
    for (int i = 0; i < 2000; ++i) points.push_back({coordinate(random), coordinate(random), coordinate(random)});
    // Kinds 0 and 5 lie outside the four projections, so the projector must also agree on how
    // unknown kinds are handled.
    for (int32_t kind : {0, 1, 2, 3, 4, 5})
        for (int32_t orientation = 1; orientation <= 6; ++orientation)
            for (double scale : {0.2, 1.0, 1.7})
                for (double base : {1.0, 1.001, 1.005}) {
                    View view = makeView(kind, orientation, {16.5, -32, 384}, scale, base);
                    // Built once per view and used for all points, so that anything it keeps from
                    // one point to the next is put to the test.
                    ViewProjector projector(view);
                    for (const Vec3& map : points) {
                        const Vec3 p = toView(map, view);
                        Vec3 expected{7, 7, 7};
                        // The reference value is computed afresh for each point, so it cannot
                        // share a stale divisor with the projector.
                        resetProjection();
                        const bool visible = projectPoint(p, view, expected);
                        double sx = 7, sy = 7;
                        ASSERT_EQ(projector.project(p, sx, sy), visible) << kind << " " << orientation;
                        if (!visible) continue;
                        // Bytes are compared because == would let -0.0 pass for 0.0 and would fail
                        // on equal NaN results, which the NaN points can produce.
                        ASSERT_EQ(std::memcmp(&sx, &expected.x, sizeof sx), 0) << kind << " " << orientation;
                        ASSERT_EQ(std::memcmp(&sy, &expected.y, sizeof sy), 0) << kind << " " << orientation;
                    }
                }
}

// The projector for many points must give what projectPoint gives, bit for bit, for every kind and
// orientation: points well in view, next to the eye's depth and the divisor limit, far off, repeated (the
// exponential divisors it keeps) and at many depths in turn (so kept divisors are replaced and met again).
TEST(ViewProjector, GivesWhatProjectPointGivesBitForBit) {
    std::vector<Vec3> points = {
        {10, 20, 30},       {-123.5, 77.25, -200}, {0, 0, 0},      {1, 1, 384 - 1e-10}, {1, 1, 384 - 1e-9},
        {5, 5, 384},        {5, 5, 385},           {1e7, -1e7, -1e6}, {3, 4, -5000},    {-0.0, 0.0, -0.0},
        {NAN, 1, 1},        {1, 1, NAN},           {INFINITY, 0, 0}, {0, 0, -INFINITY}, {2.5, -7.75, 100.125},
    };
    for (int32_t i = 0; i < 300; ++i)
        points.push_back(Vec3{i * 7.5 - 900, 450 - i * 3.25, 383.0 - i * 13.0 / 7.0});
    // 37 and 300 share no factor, so i * 37 % 300 meets each of the 300 generated points once, in
    // a scattered order: 15, 52, 89 and so on. The offset 15 skips the points written out by hand
    // above.
    for (int32_t i = 0; i < 300; ++i) points.push_back(points[static_cast<size_t>(i * 37 % 300 + 15)]);
    // Depths that differ in their last bits only.
    for (int32_t i = 0; i < 200; ++i) points.push_back(Vec3{40, -30, 100.0 + i * 0x1p-30});

    // In orientation 3 the last eye has w = -64, which puts many of the points behind it; the
    // first two leave most of them in front.
    const Vec3 eyes[] = {{0, 0, 384}, {16, -32, 384}, {-500, 250, -64}};
    for (int32_t kind = 0; kind <= 5; ++kind)
        for (int32_t orientation = 1; orientation <= 6; ++orientation)
            for (const Vec3& eye : eyes)
                for (const auto& [scale, base] : {std::pair{1.0, 1.001}, std::pair{0.3, 1.004}, std::pair{2.0, 0.5}}) {
                    const View view = makeView(kind, orientation, eye, scale, base);
                    ViewProjector projector(view);
                    EXPECT_EQ(projector.eye(), toView(eye, view));
                    for (const Vec3& mapPoint : points) {
                        const Vec3 p = projector.toViewAxes(mapPoint);
                        const Vec3 permuted = toView(mapPoint, view);
                        ASSERT_EQ(std::memcmp(&p, &permuted, sizeof p), 0);
                        Vec3 expected{7, 7, 7};
                        // No reset here, unlike in the test above: projectPoint's remembered
                        // divisor and the projector's kept ones run side by side over the same
                        // sequence.
                        const bool visible = projectPoint(p, view, expected);
                        double sx = 7, sy = 7;
                        const bool projected = projector.project(p, sx, sy);
                        const std::string where = "kind " + std::to_string(kind) + ", orientation " +
                                                  std::to_string(orientation) + ", scale " + std::to_string(scale) +
                                                  ", point " + std::to_string(mapPoint.x) + " " +
                                                  std::to_string(mapPoint.y) + " " + std::to_string(mapPoint.z);
                        ASSERT_EQ(projected, visible) << where;
                        if (!visible) {
                            // A refused point must leave the caller's value as it was.
                            EXPECT_EQ(sx, 7) << where;
                            continue;
                        }
                        EXPECT_EQ(std::memcmp(&sx, &expected.x, sizeof sx), 0) << where;
                        EXPECT_EQ(std::memcmp(&sy, &expected.y, sizeof sy), 0) << where;
                    }
                }
}

TEST(UnprojectPoint, InvertsTheProjectionOfEveryKindAndOrientation) {
    // The last point is one unit in front of the eye, where the perspective divisor is only 1 /
    // 256 and offsets grow 256 times before scaling.
    const Vec3 points[] = {{10, 20, 30}, {-123.5, 77.25, -200}, {0, 0, 0}, {500, -300, 383}};
    const Vec3 eye{16, -32, 384};
    for (int32_t kind = 1; kind <= 4; ++kind) {
        for (int32_t orientation = 1; orientation <= 6; ++orientation) {
            SCOPED_TRACE("projection " + std::to_string(kind) + ", orientation " + std::to_string(orientation));
            // Eye and points sit at the same places in view axes for every orientation, all in front of the eye.
            View view = makeView(kind, orientation, {0, 0, 0}, 1.5, 1.002);
            view.eye = toMap(eye, view);
            resetProjection();
            resetUnprojection();
            for (const Vec3& viewPoint : points) {
                const Vec3 p = toView(toMap(viewPoint, view), view);
                Vec3 screen;
                ASSERT_TRUE(projectPoint(p, view, screen));
                Vec3 back;
                // projectPoint sets the screen's z to 0, so the depth has to be handed back in
                // from p. It passes through unchanged, which is why z is compared exactly below.
                ASSERT_TRUE(unprojectPoint({screen.x, screen.y, p.z}, view, back));
                EXPECT_NEAR(back.x, p.x, 1e-9);
                EXPECT_NEAR(back.y, p.y, 1e-9);
                EXPECT_EQ(back.z, p.z);
            }
        }
    }
}

TEST(UnprojectPoint, KnownResults) {
    resetUnprojection();
    Vec3 out;
    // Scale is undone before the eye is added: 20 / 2 + 5 = 15 and 40 / 2 + 5 = 25.
    ASSERT_TRUE(unprojectPoint({20, 40, 0}, makeView(1, 3, {5, 5, 384}, 2.0), out));
    EXPECT_EQ(out, (Vec3{15, 25, 0}));
    // The eye's w is added back first, -384 + 384 = 0, and at w = 0 there is no oblique shift to
    // undo.
    ASSERT_TRUE(unprojectPoint({-384, -384, 0}, makeView(2, 3, {0, 0, 384}), out));
    EXPECT_EQ(out, (Vec3{0, 0, 0}));
    // Depth is 384 - 256 = 128, so the divisor is 0.5 and 128 * 0.5 = 64.
    ASSERT_TRUE(unprojectPoint({128, 0, 256}, makeView(3, 3, {0, 0, 384}), out));
    EXPECT_EQ(out, (Vec3{64, 0, 256}));
    // No camera-plane test on the way back: a depth behind the eye still converts in the orthographic kinds.
    ASSERT_TRUE(unprojectPoint({1, 1, 1000}, makeView(1, 3, {0, 0, 384}), out));
    EXPECT_EQ(out, (Vec3{1, 1, 1000}));
}

TEST(UnprojectPoint, AnOverflowingExponentialDivisorIsNotVisible) {
    // pow(1.005, 384 + 150000) is infinite: the offset 1 would go to infinity and the offset 0 to NaN.
    const View view = makeView(4, 3, {0, 0, 384}, 1.0, 1.005);
    // The zero offset matters because 0 times infinity is NaN, not infinity, so a check for
    // infinite results alone would miss it.
    for (const Vec3 q : {Vec3{1, 0, -150000}, Vec3{0, 0, -150000}, Vec3{0, -1, -150000}}) {
        resetUnprojection();
        Vec3 out{7, 7, 7};
        EXPECT_FALSE(unprojectPoint(q, view, out)) << q.x << " " << q.y;
        EXPECT_EQ(out, (Vec3{7, 7, 7}));
    }
    // Closer in, the divisor is large but finite and the point converts.
    Vec3 out;
    ASSERT_TRUE(unprojectPoint({1, 0, -3000}, view, out));
    EXPECT_TRUE(std::isfinite(out.x));
    // The depth is 3384 and 1.005 ^ 3384 is about 2.1e7, which is also the result for an offset of
    // 1 at scale 1.
    EXPECT_GT(out.x, 1e7);
}

}  // namespace
}  // namespace zd
