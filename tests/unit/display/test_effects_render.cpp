// Effects drawn headless through the whole engine (Lua, paints, shader
// factory, graph passes, renderer) into the 64 x 64 GL test surface and read
// back: filter formulas, the composite blend table, gradient directions, a
// two-pass blur, custom effects, embossed text and a clipping container.
#include "test_display_support.h"

#include "Vex_LinuxBitmap.h"
#include "Vex_PlatformBitmap.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using vexdisplaytest::DisplayRuntime;

// The content area is as large as the GL test surface, so one content unit is one pixel and the
// coordinates in the scripts can be probed directly with PixelAt. Changing the size here would
// break both the probes and the row flip in PixelAt.
const char kConfig[] = "application = { content = { width = 64, height = 64 } }\n";

// Three channels from 0 to 255 in the order r, g, b. Comparing two of these with EXPECT_EQ is an
// exact match; Near is the comparison that allows a tolerance.
typedef std::vector<int> Rgb;

// RGB of the pixel at (x, y) from the top-left corner.
Rgb PixelAt(int x, int y)
{
    U8 p[4] = {0, 0, 0, 0};
    // GL counts rows from the bottom, so the row is flipped: y = 0, the top row, reads GL row 63.
    vextest::GLTestContext::ReadPixel(x, 63 - y, p);
    return {p[0], p[1], p[2]};
}

// The tolerance applies to each channel on its own and is inclusive: with 2, a channel of 57
// accepts 55 to 59. One channel outside it fails the whole colour.
bool Near(const Rgb& a, const Rgb& b, int tolerance)
{
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > tolerance) {
            return false;
        }
    }
    return true;
}

std::string Show(const Rgb& c)
{
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

// A 64 x 64 image whose top-left quarter is white and the rest black.
void WriteCorner(const std::string& path)
{
    Vex::BufferBitmap b(nullptr, 64, 64, Vex::PlatformBitmap::kRGBA, Vex::PlatformBitmap::kUp);
    U8* p = b.WriteAccess();
    for (U32 y = 0; y < 64; ++y) {
        for (U32 x = 0; x < 64; ++x) {
            const U8 v = (x < 32 && y < 32) ? 255 : 0;
            // Rows lie one after the other without padding, four bytes to a pixel: pixel (1, 2)
            // starts at byte 4 * (2 * 64 + 1) = 516. The edges fall between pixels 31 and 32 both
            // ways, and the tests place their probes around that.
            U8* q = p + 4 * (y * 64 + x);
            q[0] = q[1] = q[2] = v;
            q[3] = 255;
        }
    }
    // A fatal assertion returns from the function it stands in, so it works only in a function
    // returning void; this helper therefore reports through the test and returns nothing.
    ASSERT_TRUE(Vex::LinuxSaveBitmap(b, nullptr, path.c_str(), 1.0f));
}

// A full-screen rectangle whose fill is a solid gradient of (r, g, b).
std::string SolidRect(const char* name, const char* rgb)
{
    // Both ends of the gradient have the same colour, so each point of the fill has it whatever
    // the direction, and a single probe in the middle is enough. The name becomes a Lua global,
    // and rgb is the inside of a Lua table without its braces.
    return std::string(name) + " = display.newRect(32, 32, 64, 64)\n" + name + ".fill = graphics.newGradient({" + rgb
        + "}, {" + rgb + "}, 'down')\n";
}

// Red, green, blue, alpha, where 1.0 is full. Values outside 0 to 1 may occur between steps;
// ToBytes clamps them at the end.
struct Color4 {
    double v[4];
};

// The colour is opaque, which matters to Lum because it adds the alpha: Bytes(153, 102, 51) is
// (0.6, 0.4, 0.2, 1).
Color4 Bytes(int r, int g, int b)
{
    return Color4{{r / 255.0, g / 255.0, b / 255.0, 1.0}};
}

// Clamps before scaling and rounds to the nearest byte, so 1.3 becomes 255 and 0.375 becomes 96.
// The alpha is dropped, since a probe compares only r, g and b.
Rgb ToBytes(const Color4& c)
{
    Rgb out(3);
    for (int i = 0; i < 3; ++i) {
        out[i] = (int)std::lround(std::min(1.0, std::max(0.0, c.v[i])) * 255.0);
    }
    return out;
}

// The blend table: lum includes alpha; a formula pair splits at lum 0.5.
double Lum(const Color4& x)
{
    // The three colour weights add up to 1, so the result runs from 0 to 2, and an opaque colour
    // has at least 1. The blend colour of the composite test gives about 0.449 + 1 = 1.449, far
    // above a split at 0.5.
    return 0.2125 * x.v[0] + 0.7154 * x.v[1] + 0.0721 * x.v[2] + x.v[3];
}

// Runs f on the alpha channel too. The first argument of f comes from b and the second from l, an
// order that matters to formulas such as Burn and Dodge that are not symmetric.
Color4 Each(const Color4& b, const Color4& l, const std::function<double(double, double)>& f)
{
    Color4 out;
    for (int i = 0; i < 4; ++i) {
        out.v[i] = f(b.v[i], l.v[i]);
    }
    return out;
}

// The small floor keeps a black l from dividing by zero, and the cap keeps the result at 0 or
// above. With b = 0.6 and l = 0.2: 0.4 / 0.2 = 2, capped to 1, gives 0.
double Burn(double b, double l)
{
    return 1.0 - std::min((1.0 - b) / std::max(l, 0.00001), 1.0);
}

// The mirror of Burn: a full l would divide by zero without the floor, and the result is capped at
// 1. With b = 0.6 and l = 0.2: 0.6 / 0.8 = 0.75. A negative l, which Vivid can pass, only makes
// the divisor larger.
double Dodge(double b, double l)
{
    return std::min(b / std::max(1.0 - l, 0.00001), 1.0);
}

Color4 Reflect(const Color4& b, const Color4& l)
{
    // For an opaque colour the alpha alone gives 1, so of the opaque colours only black is
    // returned unchanged here.
    if (Lum(l) <= 1.0) {
        return l;
    }
    return Each(b, l, [](double x, double y) { return std::min(x * x / std::max(1.0 - y, 0.00001), 1.0); });
}

// One choice for the whole colour, taken from the lum of l and not channel by channel. The opaque
// test colours take the Dodge half: b = 0.6 and l = 0.2 give 0.6 / (1 + 0.6) = 0.375.
Color4 Vivid(const Color4& b, const Color4& l)
{
    const bool low = Lum(l) <= 0.5;
    return Each(b, l, [low](double x, double y) { return low ? Burn(x, 2.0 * y) : Dodge(x, 2.0 * (y - 0.5)); });
}

// Non-separable modes over r, g, b; the base keeps its alpha.
double Luminosity(const double* c)
{
    // These weights differ from those of Lum and leave the alpha out. They add up to 1, so adding
    // the same amount to r, g and b raises the result by just that amount; SetLum depends on this.
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

// Brings the channels back into 0 to 1 by pulling them towards their luminosity, which keeps that
// luminosity where a plain clamp would change it. For (-0.2, 0.4, 0.8), l is 0.264 and the red
// becomes 0.264 - 0.464 * 0.264 / 0.464 = 0.
void Clip(double* c)
{
    // All three are measured once, before a channel changes, because both loops scale each channel
    // by the same ratio. Measuring again inside a loop would give later channels a different
    // ratio.
    const double l = Luminosity(c);
    const double n = std::min({c[0], c[1], c[2]});
    const double x = std::max({c[0], c[1], c[2]});
    for (int i = 0; i < 3; ++i) {
        if (n < 0.0) {
            c[i] = l + (c[i] - l) * l / std::max(l - n, 0.00001);
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (x > 1.0) {
            c[i] = l + (c[i] - l) * (1.0 - l) / std::max(x - l, 0.00001);
        }
    }
}

// Shifts r, g and b by the same amount to reach luminosity l, then lets Clip repair what the shift
// pushed out of range, so Clip has to come after it. The colour is passed by value and the
// caller's stays as it was.
Color4 SetLum(Color4 c, double l, double alpha)
{
    const double d = l - Luminosity(c.v);
    for (int i = 0; i < 3; ++i) {
        c.v[i] += d;
    }
    Clip(c.v);
    c.v[3] = alpha;
    return c;
}

// The spread between the largest and the smallest channel: 0.6 - 0.2 = 0.4 for the base of the
// composite test and about 0.498 for its blend colour.
double Sat(const double* c)
{
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}

// Stretches the channels so that the smallest becomes 0, the largest becomes s and the middle one
// keeps its relative place: (0.2, 0.498, 0.698) with s = 0.4 becomes about (0, 0.239, 0.4). This
// changes the luminosity, so the callers pass the result on to SetLum.
Color4 SetSat(Color4 c, double s)
{
    const double n = std::min({c.v[0], c.v[1], c.v[2]});
    const double x = std::max({c.v[0], c.v[1], c.v[2]});
    for (int i = 0; i < 3; ++i) {
        // A grey has no spread to stretch; it becomes black instead of dividing by zero.
        c.v[i] = x > n ? (c.v[i] - n) * s / (x - n) : 0.0;
    }
    return c;
}

} // namespace

TEST(EffectsRender, FilterFormulas)
{
    DisplayRuntime r("effects-filters", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run(SolidRect("o", "0.2, 0.4, 0.6")));
    struct Case {
        const char* code;
        Rgb expected;
    } cases[] = {
        // No effect: the texture itself.
        {"o.fill.effect = nil", {51, 102, 153}},
        // brightness adds intensity x alpha to r, g, b.
        {"o.fill.effect = 'filter.brightness' o.fill.effect.intensity = 0.25", {115, 166, 217}},
        {"o.fill.effect = 'filter.brightness'", {51, 102, 153}},
        // colorMatrix: each output channel is the dot product with a column.
        {"o.fill.effect = 'filter.colorMatrix'", {51, 102, 153}},
        {"o.fill.effect = 'filter.colorMatrix' o.fill.effect.coefficients = {0,0,1,0, 0,1,0,0, 1,0,0,0, 0,0,0,1}",
            {153, 102, 51}},
        {"o.fill.effect = 'filter.colorMatrix' o.fill.effect.bias = {0.1, 0, -0.2, 0}", {77, 102, 102}},
        // The vertex colour still scales the result.
        {"o.fill.effect = 'filter.brightness' o:setFillColor(0.5) o.fill.effect.intensity = 0.25",
            {57, 83, 108}},
    };
    // The cases share one rectangle, so the fill colour is reset first; otherwise the 0.5 tint of
    // one case would carry over to a case placed after it. The expected bytes follow from the fill
    // (51, 102, 153): an intensity of 0.25 adds 63.75 and gives 115 for red, and the tint then
    // halves that to 57. A bias of -0.2 takes 51 from the green.
    for (const Case& c : cases) {
        ASSERT_EQ("", r.Run(std::string("o:setFillColor(1) ") + c.code));
        // The script only changes properties; the new effect reaches the surface with this frame,
        // so the probe has to come after it.
        r.Frame();
        const Rgb seen = PixelAt(32, 32);
        EXPECT_TRUE(Near(c.expected, seen, 2)) << c.code << ": " << Show(seen);
    }
}

TEST(EffectsRender, CompositeBlendTableOverTwoSolidImages)
{
    DisplayRuntime r("effects-composites", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run("o = display.newRect(32, 32, 64, 64)\n"
                        "o.fill = {type = 'composite',\n"
                        "    paint1 = graphics.newGradient({0.6, 0.4, 0.2}, {0.6, 0.4, 0.2}, 'down'),\n"
                        "    paint2 = graphics.newGradient({0.2, 0.5, 0.7}, {0.2, 0.5, 0.7}, 'down')}\n"));
    // These repeat paint1 and paint2 of the script in bytes, B the base and L the blend colour.
    // 0.5 and 0.7 fall halfway between two bytes, at 127.5 and 178.5, and the lower byte is used.
    const Color4 B = Bytes(153, 102, 51);
    const Color4 L = Bytes(51, 127, 178);
    typedef std::function<Color4(const Color4&, const Color4&)> Blend;
    // Turns a formula for one channel into one for a whole colour. It takes a plain function
    // pointer, so the lambdas handed to it must not capture anything.
    auto each = [](double (*f)(double, double)) {
        return Blend([f](const Color4& b, const Color4& l) { return Each(b, l, f); });
    };
    // Chooses one of two channel formulas for the whole colour, by the lum of the base or of the
    // blend colour. Overlay is hardLight with the test moved to the base. Both test images are
    // opaque, so their lum is above 0.5 and the second formula is the one compared with the
    // screen.
    auto split = [](bool onBase, double (*low)(double, double), double (*high)(double, double)) {
        return Blend([=](const Color4& b, const Color4& l) {
            return Each(b, l, Lum(onBase ? b : l) <= 0.5 ? low : high);
        });
    };
    struct Case {
        const char* name;
        Blend blend;
    } cases[] = {
        {"add", each([](double b, double l) { return b + l; })},
        {"average", each([](double b, double l) { return 0.5 * (b + l); })},
        {"colorBurn", each(Burn)},
        {"colorDodge", each(Dodge)},
        {"darken", each([](double b, double l) { return std::min(b, l); })},
        {"difference", each([](double b, double l) { return std::fabs(l - b); })},
        {"exclusion", each([](double b, double l) { return b + l - 2.0 * b * l; })},
        {"glow", [](const Color4& b, const Color4& l) { return Reflect(l, b); }},
        {"hardLight", split(false, [](double b, double l) { return 2.0 * b * l; },
                          [](double b, double l) { return 1.0 - 2.0 * (1.0 - l) * (1.0 - b); })},
        {"hardMix", [](const Color4& b, const Color4& l) {
             // Each needs two colours, but the threshold looks only at the vividLight result; l
             // just fills the second place. Red is 0.375 there, so it becomes 0.
             return Each(Vivid(b, l), l, [](double v, double) { return v >= 0.5 ? 1.0 : 0.0; });
         }},
        {"lighten", each([](double b, double l) { return std::max(b, l); })},
        {"linearLight", split(false, [](double b, double l) { return std::max(b + 2.0 * l - 1.0, 0.0); },
                            [](double b, double l) { return b + 2.0 * (l - 0.5); })},
        {"multiply", each([](double b, double l) { return b * l; })},
        {"negation", each([](double b, double l) { return 1.0 - std::fabs(1.0 - b - l); })},
        {"overlay", split(true, [](double b, double l) { return 2.0 * b * l; },
                        [](double b, double l) { return 1.0 - 2.0 * (1.0 - l) * (1.0 - b); })},
        {"phoenix", each([](double b, double l) { return std::min(b, l) - std::max(b, l) + 1.0; })},
        {"pinLight", split(false, [](double b, double l) { return std::min(b, 2.0 * l); },
                         [](double b, double l) { return std::max(b, 2.0 * (l - 0.5)); })},
        {"reflect", Reflect},
        {"screen", each([](double b, double l) { return 1.0 - (1.0 - b) * (1.0 - l); })},
        {"softLight", split(false, [](double b, double l) { return 2.0 * b * l + b * b * (1.0 - 2.0 * l); },
                          [](double b, double l) { return std::sqrt(b) * (2.0 * l - 1.0) + 2.0 * b * (1.0 - l); })},
        {"subtract", each([](double b, double l) { return std::max(b + l - 1.0, 0.0); })},
        {"vividLight", Vivid},
        {"color", [](const Color4& b, const Color4& l) { return SetLum(l, Luminosity(b.v), b.v[3]); }},
        {"luminosity", [](const Color4& b, const Color4& l) { return SetLum(b, Luminosity(l.v), b.v[3]); }},
        {"hue", [](const Color4& b, const Color4& l) {
             // The saturation has to be set before the luminosity, since SetSat moves the
             // luminosity and SetLum then restores that of the base. The result is about (64, 125,
             // 166): the hue of L with the spread and the lightness of B.
             return SetLum(SetSat(l, Sat(b.v)), Luminosity(b.v), b.v[3]);
         }},
        {"saturation", [](const Color4& b, const Color4& l) {
             // The same two steps with the roles changed: the base is stretched to the spread of
             // L, then returned to its own luminosity, about (163, 100, 36).
             return SetLum(SetSat(b, Sat(l.v)), Luminosity(b.v), b.v[3]);
         }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ("", r.Run(std::string("o.fill.effect = 'composite.") + c.name + "'"));
        r.Frame();
        const Rgb expected = ToBytes(c.blend(B, L));
        const Rgb seen = PixelAt(32, 32);
        // The inputs are already rounded to bytes on both sides, and formulas that double or
        // divide magnify that error, so the margin is wider than for the plain filters.
        EXPECT_TRUE(Near(expected, seen, 4)) << c.name << ": expected " << Show(expected) << ", saw " << Show(seen);

        // Alpha 0 leaves the base.
        ASSERT_EQ("", r.Run("o.fill.effect.alpha = 0"));
        // The alpha stays at 0 when the loop goes on. The next case expects a full blend again, so
        // it relies on a newly assigned effect starting with its default alpha.
        r.Frame();
        EXPECT_TRUE(Near({153, 102, 51}, PixelAt(32, 32), 2)) << c.name << " with alpha 0: " << Show(PixelAt(32, 32));
    }
}

TEST(EffectsRender, GradientDirectionsAndAngle)
{
    DisplayRuntime r("effects-gradients", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run("o = display.newRect(32, 32, 64, 64)"));
    // Where the start colour (red) and the end colour (blue) lie.
    struct Case {
        // Lua source text pasted into the script, which is why the names carry their own quotes
        // while the angle is a bare number.
        const char* direction;
        int redX, redY, blueX, blueY;
    } cases[] = {
        {"'down'", 32, 1, 32, 62},
        {"'up'", 32, 62, 32, 1},
        {"'right'", 1, 32, 62, 32},
        {"'left'", 62, 32, 1, 32},
        {"'sideways'", 32, 1, 32, 62},
        // Down turned a quarter turn.
        {"90", 62, 32, 1, 32},
    };
    for (const Case& c : cases) {
        ASSERT_EQ("", r.Run(std::string("o.fill = graphics.newGradient({1, 0, 0}, {0, 0, 1}, 'down') "
                                        "o.fill = {type = 'gradient', color1 = {1, 0, 0}, color2 = {0, 0, 1}, "
                                        "direction = ") + c.direction + "}"));
        // The script assigns the fill twice; the table form comes last, so its colours and
        // direction are what this frame draws.
        r.Frame();
        const Rgb red = PixelAt(c.redX, c.redY);
        const Rgb blue = PixelAt(c.blueX, c.blueY);
        // The probes lie one pixel inside the edge, where the ramp may already have left the pure
        // colour a little, so these are bounds and not exact values.
        EXPECT_TRUE(red[0] > 230 && red[2] < 25) << c.direction << ": " << Show(red);
        EXPECT_TRUE(blue[2] > 230 && blue[0] < 25) << c.direction << ": " << Show(blue);
        const Rgb middle = PixelAt(32, 32);
        // Across 64 pixels the ramp changes by about 4 levels a pixel, so a tolerance of 12 allows
        // the middle to be off by about three pixels.
        EXPECT_TRUE(Near({127, 0, 127}, middle, 12)) << c.direction << ": " << Show(middle);
    }
    // r1 changes the start colour only.
    ASSERT_EQ("", r.Run("o.fill = graphics.newGradient({1, 0, 0}, {0, 0, 1}, 'down') o.fill.g1 = 1 "
                        "assert(o.fill.g1 == 1 and o.fill.r1 == 1 and o.fill.b2 == 1 and o.fill.r2 == 0)"));
    r.Frame();
    // The ramp between keeps its pixels: only the top rows turn yellow.
    const Rgb top = PixelAt(32, 0);
    // With g1 = 1 the start colour is yellow. The bound for green is loose because green has to be
    // gone again by row 8, so it may already be falling in row 0.
    EXPECT_TRUE(top[0] > 240 && top[1] > 150 && top[2] < 12) << Show(top);
    EXPECT_TRUE(PixelAt(32, 8)[1] < 12) << Show(PixelAt(32, 8));
    EXPECT_TRUE(Near({0, 0, 255}, PixelAt(32, 63), 12)) << Show(PixelAt(32, 63));
}

TEST(EffectsRender, TwoPassBlurSpreadsEdgesAndFollowsItsObject)
{
    DisplayRuntime r("effects-blur", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    // The picture has to be in the game folder before the script asks for it.
    WriteCorner(r.Dir() + "/corner.png");
    ASSERT_EQ("", r.Run("o = display.newImageRect('corner.png', 64, 64) o.x, o.y = 32, 32"));
    r.Frame();
    // The unblurred picture is checked first: two pixels either side of the edge the colours are
    // still pure, so the mixed values further down can only come from the effect.
    EXPECT_EQ(Rgb({255, 255, 255}), PixelAt(30, 10));
    EXPECT_EQ(Rgb({0, 0, 0}), PixelAt(34, 10));

    ASSERT_EQ("", r.Run("o.fill.effect = 'filter.blurGaussian'\n"
                        "o.fill.effect.horizontal.blurSize = 16 o.fill.effect.vertical.blurSize = 16"));
    r.Frame();
    // The horizontal pass spreads the vertical edge, the vertical pass the
    // horizontal one; far from the edges nothing changes.
    for (const auto& p : {std::make_pair(30, 10), std::make_pair(34, 10), std::make_pair(10, 30),
                          std::make_pair(10, 34)}) {
        const Rgb c = PixelAt(p.first, p.second);
        // A value well away from both 0 and 255 shows that white and black were mixed here. The
        // pairs at y = 10 sit on the vertical edge and those at x = 10 on the horizontal one, so a
        // pass that did nothing would leave one pair pure.
        EXPECT_TRUE(c[0] > 40 && c[0] < 215) << p.first << ", " << p.second << ": " << Show(c);
    }
    // Both probes are 24 pixels or more away from each edge, out of reach of the blur.
    EXPECT_TRUE(Near({255, 255, 255}, PixelAt(8, 8), 3)) << Show(PixelAt(8, 8));
    EXPECT_TRUE(Near({0, 0, 0}, PixelAt(56, 56), 3)) << Show(PixelAt(56, 56));

    // Drawn small first, then grown: the passes follow the object's size.
    ASSERT_EQ("", r.Run("o:removeSelf() o = display.newImageRect('corner.png', 16, 16) o.x, o.y = 32, 32\n"
                        "o.fill.effect = 'filter.blurGaussian' o.fill.effect.horizontal.blurSize = 2"));
    // This frame draws the effect at 16 x 16 before the object grows. Without it the object would
    // be drawn only at its final size and the change of size would not be tested.
    r.Frame();
    ASSERT_EQ("", r.Run("o.width, o.height = 64, 64"));
    r.Frame();
    EXPECT_TRUE(Near({255, 255, 255}, PixelAt(8, 8), 3)) << Show(PixelAt(8, 8));
    EXPECT_TRUE(Near({0, 0, 0}, PixelAt(56, 56), 3)) << Show(PixelAt(56, 56));
    // The top-right quarter is black as well, which a picture placed or scaled wrongly in the
    // grown object would not keep.
    EXPECT_TRUE(Near({0, 0, 0}, PixelAt(56, 8), 3)) << Show(PixelAt(56, 8));
}

// The graph's passes are 16 x 16 (the object's own size); the object is
// drawn four times as large, so the final draw magnifies the last pass's
// texture: filtered, the glow falls off pixel by pixel, not in 4-pixel steps.
TEST(EffectsRender, BloomMagnifiedStaysSmooth)
{
    DisplayRuntime r("effects-bloom", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    WriteCorner(r.Dir() + "/corner.png");
    ASSERT_EQ("", r.Run("o = display.newImageRect('corner.png', 16, 16) o.x, o.y = 32, 32 o.xScale, o.yScale = 4, 4\n"
                        "o.fill.effect = 'filter.bloom'"));
    r.Frame();
    // Left of the edge the white image saturates; right of it the glow alone.
    EXPECT_EQ(Rgb({255, 255, 255}), PixelAt(28, 10));
    std::vector<int> glow;
    // One pixel of the 16 x 16 pass covers four screen pixels, so this row of nine samples,
    // starting just right of the edge at x = 32, touches three of them.
    for (int x = 34; x <= 42; ++x) {
        glow.push_back(PixelAt(x, 10)[0]);
    }
    int steps = 0;
    for (size_t i = 1; i < glow.size(); ++i) {
        // The glow may stay level from one pixel to the next but must not rise again while moving
        // away from the edge.
        EXPECT_LE(glow[i], glow[i - 1]) << "x " << 34 + i;
        steps += glow[i] < glow[i - 1] ? 1 : 0;
    }
    // A row that is black throughout would satisfy the order check above, so the glow must also be
    // visible next to the edge.
    EXPECT_GT(glow.front(), 30);
    // Nine samples have eight neighbouring pairs. Unfiltered, they would show at most two falls,
    // at x = 36 and x = 40; six or more need a value interpolated for nearly each pixel. Show is
    // used here for three samples of the glow, not for a colour.
    EXPECT_GE(steps, 6) << Show({glow[0], glow[4], glow[8]});
}

TEST(EffectsRender, CustomEffectsFromUniformsAndVertexValues)
{
    DisplayRuntime r("effects-custom", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run(
        "assert(graphics.defineEffect{category = 'filter', name = 'paint',\n"
        "    uniformData = {{name = 'color', type = 'vec4', default = {0, 1, 0, 1}, index = 0}},\n"
        "    fragment = 'uniform P_COLOR vec4 u_UserData0;\\n'\n"
        "        .. 'P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord ) { return u_UserData0; }\\n'})\n"
        "assert(graphics.defineEffect{category = 'filter', name = 'level',\n"
        "    vertexData = {{name = 'level', default = 0.5, index = 0}},\n"
        "    fragment = 'P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord ) { return vec4( v_UserData.x, 0.0, 0.0, 1.0 ); }'})\n"
        "o = display.newRect(16, 32, 32, 64) o.fill.effect = 'filter.custom.paint'\n"
        "c = display.newCircle(48, 32, 8) c.fill.effect = 'filter.custom.level'\n"));
    r.Frame();
    // No parameter has been set yet, so both probes show the declared defaults: green from the
    // uniform, and a red of 0.5, which is 127.5 in bytes, from the vertex value.
    EXPECT_EQ(Rgb({0, 255, 0}), PixelAt(16, 32));
    EXPECT_TRUE(Near({128, 0, 0}, PixelAt(48, 32), 2)) << Show(PixelAt(48, 32));

    ASSERT_EQ("", r.Run("o.fill.effect.color = {0, 0, 1} c.fill.effect.level = 1"));
    r.Frame();
    // The alpha is padded with 0: premultiplied blue adds to the black screen.
    EXPECT_EQ(Rgb({0, 0, 255}), PixelAt(16, 32));
    EXPECT_EQ(Rgb({255, 0, 0}), PixelAt(48, 32));

    // A larger radius re-tessellates the circle: the new vertices carry the value.
    ASSERT_EQ("", r.Run("o.fill.effect.color = 1 c.path.radius = 15"));
    r.Frame();
    // A single number is accepted for the vec4 parameter and fills its colour channels, so the
    // rectangle turns white.
    EXPECT_EQ(Rgb({255, 255, 255}), PixelAt(16, 32));
    EXPECT_EQ(Rgb({255, 0, 0}), PixelAt(48, 32));
    // 13 pixels from the centre is outside the first radius of 8 and inside the new one of 15, so
    // this pixel can only be red if the new vertices exist and carry level = 1.
    EXPECT_EQ(Rgb({255, 0, 0}), PixelAt(48 + 13, 32));
    EXPECT_EQ(Rgb({255, 0, 0}), PixelAt(48, 32 - 13));
}

TEST(EffectsRender, EmbossedTextCopiesGoThroughTheFillEffect)
{
    DisplayRuntime r("effects-emboss", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run(
        "graphics.defineEffect{category = 'filter', name = 'ticking', isTimeDependent = true}\n"
        "t = display.newEmbossedText('Hi', 32, 32, native.systemFont, 24)\n"
        "plain = display.newText('Hi', 32, 32, native.systemFont, 24)\n"));
    r.Frame();
    Vex::Renderer* renderer = r.Display().GetRenderer();
    ASSERT_NE(nullptr, renderer);
    // Baseline with the text objects on the screen but no effect on them: the counter must start
    // from nothing for the numbers below to mean draws through the time-dependent effect.
    EXPECT_EQ(0, renderer->GetTimeDependencyCount());
    // The highlight, the shadow and the text each draw through the effect;
    // a plain text draws once.
    ASSERT_EQ("", r.Run("t.fill.effect = 'filter.custom.ticking'"));
    r.Frame();
    EXPECT_EQ(3, renderer->GetTimeDependencyCount());
    ASSERT_EQ("", r.Run("plain.fill.effect = 'filter.custom.ticking'"));
    r.Frame();
    // Three draws for the embossed text and one for the plain text. The number stands for the
    // latest frame: a running total would be at least 3 + 4 = 7 by now.
    EXPECT_EQ(4, renderer->GetTimeDependencyCount());
}

TEST(EffectsRender, AContainerClipsAnEffectDrawnChild)
{
    DisplayRuntime r("effects-container", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run("k = display.newContainer(32, 32) k.x, k.y = 32, 32\n"
                        "o = display.newRect(0, 0, 64, 64) k:insert(o)\n"
                        "o.fill = graphics.newGradient({1, 0, 0}, {1, 0, 0}, 'down')\n"
                        "o.fill.effect = 'filter.blurGaussian'\n"
                        "p = display.newRect(0, 0, 64, 64) k:insert(p) p.alpha = 0.5\n"
                        "p.fill.effect = 'filter.invert'\n"));
    // The container covers 16 to 48 both ways, and its children are placed from its centre, so
    // both 64 x 64 rectangles would fill the whole surface if they were not clipped. The blur runs
    // over a single colour and leaves the red as it is inside.
    r.Frame();
    // Inside: red under half-transparent black (the inverted white); outside: nothing.
    EXPECT_TRUE(Near({128, 0, 0}, PixelAt(32, 32), 3)) << Show(PixelAt(32, 32));
    EXPECT_TRUE(Near({128, 0, 0}, PixelAt(20, 20), 3)) << Show(PixelAt(20, 20));
    // The three outside probes lie left of the container, below it and diagonally off its corner,
    // so clipping along one axis only would not pass.
    EXPECT_EQ(Rgb({0, 0, 0}), PixelAt(10, 32));
    EXPECT_EQ(Rgb({0, 0, 0}), PixelAt(32, 54));
    EXPECT_EQ(Rgb({0, 0, 0}), PixelAt(4, 4));
}
