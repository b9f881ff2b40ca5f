// Content scaling end to end: config.lua's "content" table read by the
// display of a running Runtime on screens of given pixel sizes; alignment,
// orientation changes, image suffixes and the display defaults.
#include "test_display_support.h"

#include "Vex_DisplayDefaults.h"
#include "Vex_RenderingStream.h"
#include "Vex_String.h"

using namespace vexdisplaytest;
using Vex::Rect;

namespace {

// Content units per pixel when the height of 480 units fills 1136 pixels, about 0.4225.
const float kZoom = 480.0f / 1136.0f;

// One configuration and screen with everything the display should derive from them. The rows of
// kCases fill the fields by position, so a new field has to be added at the same place in each
// row.
struct ScaleCase {
    const char* name;
    // Pasted into a Lua table constructor by ConfigFor, so it must be a valid field list.
    const char* content;  // fields of application.content ("" for no config)
    SurfaceSpec surface;
    int orientation;
    // As the rows show: 0 without a content table, 1 zoomEven, 2 zoomStretch, 3 letterbox, 4
    // adaptive. A missing or unknown scale name falls back to 2.
    int mode;
    // Content units per pixel, not the reverse: 320 units over 640 pixels is 0.5.
    float sx, sy;
    int windowWidth, windowHeight;
    // Subtracted from a scaled screen position, so it is positive when the screen shows more than
    // the content and negative when the content is cropped.
    float originX, originY;
    Rect bounds;
    float actualWidth, actualHeight;
    int contentWidth, contentHeight;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScaleCase. Without it a failure would dump the struct as raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* os)
{
    *os << c.name;
}

// The size in points matters for "adaptive", so the other cases leave it at 0.
SurfaceSpec Screen(int w, int h, int pw = 0, int ph = 0)
{
    SurfaceSpec s;
    s.width = w;
    s.height = h;
    s.pointWidth = pw;
    s.pointHeight = ph;
    return s;
}

// The candidates on 640 x 1136 are 320 / 640 = 0.5 and 480 / 1136 = 0.4225. Letterbox takes the
// larger for both axes so that all content fits: 1136 x 0.5 = 568 units, and the 88 spare ones are
// split into an origin of 44. zoomEven takes the smaller and crops: 640 x 0.4225 is 270 whole
// units, so the origin is (270 - 320) / 2 = -25. Alignment moves the entire difference to one
// side, giving 0 or 88, and 0 or -50.
const ScaleCase kCases[] = {
    {"letterbox", "width = 320, height = 480, scale = 'letterbox'", Screen(640, 1136), 1, 3, 0.5f, 0.5f, 320, 568,
     0, 44, Rect(0, -44, 320, 524), 320, 568, 320, 480},
    {"zoomEven", "width = 320, height = 480, scale = 'zoomEven'", Screen(640, 1136), 1, 1, kZoom, kZoom, 270, 480,
     -25, 0, Rect(25, 0, 295, 480), 270, 480, 320, 480},
    {"zoomStretch", "width = 320, height = 480, scale = 'zoomStretch'", Screen(640, 1136), 1, 2, 0.5f, kZoom, 320,
     480, 0, 0, Rect(0, 0, 320, 480), 320, 480, 320, 480},
    {"scaleMissing", "width = 320, height = 480", Screen(640, 1136), 1, 2, 0.5f, kZoom, 320, 480, 0, 0,
     Rect(0, 0, 320, 480), 320, 480, 320, 480},
    {"unknownScaleName", "width = 320, height = 480, scale = 'bogus'", Screen(640, 1136), 1, 2, 0.5f, kZoom, 320,
     480, 0, 0, Rect(0, 0, 320, 480), 320, 480, 320, 480},
    // "adaptive" takes the view's size in points and ignores width and height.
    {"adaptive", "width = 100, height = 100, scale = 'adaptive'", Screen(640, 1136, 320, 568), 1, 4, 0.5f, 0.5f,
     320, 568, 0, 0, Rect(0, 0, 320, 568), 320, 568, 320, 568},
    // 1920 pixels are 568.9 units: the window content, the origin and the
    // actual content height all take the whole 568.
    {"letterboxFractional", "width = 320, height = 480, scale = 'letterbox'", Screen(1080, 1920), 1, 3,
     320.0f / 1080.0f, 320.0f / 1080.0f, 320, 568, 0, 44, Rect(0, -44, 320, 524), 320, 568, 320, 480},
    {"letterboxTop", "width = 320, height = 480, scale = 'letterbox', yAlign = 'top'", Screen(640, 1136), 1, 3, 0.5f,
     0.5f, 320, 568, 0, 0, Rect(0, 0, 320, 568), 320, 568, 320, 480},
    {"letterboxBottom", "width = 320, height = 480, scale = 'letterbox', yAlign = 'bottom'", Screen(640, 1136), 1, 3,
     0.5f, 0.5f, 320, 568, 0, 88, Rect(0, -88, 320, 480), 320, 568, 320, 480},
    {"zoomEvenLeft", "width = 320, height = 480, scale = 'zoomEven', xAlign = 'left'", Screen(640, 1136), 1, 1,
     kZoom, kZoom, 270, 480, 0, 0, Rect(0, 0, 270, 480), 270, 480, 320, 480},
    {"zoomEvenRight", "width = 320, height = 480, scale = 'zoomEven', xAlign = 'right'", Screen(640, 1136), 1, 1,
     kZoom, kZoom, 270, 480, -50, 0, Rect(50, 0, 320, 480), 270, 480, 320, 480},
    // No content table: the window is the content, one pixel per unit.
    {"noContent", "", Screen(640, 1136), 1, 0, 1.0f, 1.0f, 640, 1136, 0, 0, Rect(0, 0, 640, 1136), 640, 1136, 640,
     1136},
    // Launched in landscape: the content and the window content swap.
    {"landscapeLetterbox", "width = 320, height = 480, scale = 'letterbox'", Screen(640, 1136), 2, 3, 0.5f, 0.5f, 568,
     320, 44, 0, Rect(-44, 0, 524, 320), 568, 320, 480, 320},
};

class DisplayScaling : public ::testing::TestWithParam<ScaleCase> {};

// An empty string gives no configuration text at all, rather than an application table with empty
// content.
std::string ConfigFor(const char* content)
{
    if (!*content) {
        return "";
    }
    return std::string("application = { content = { ") + content + " } }\n";
}

} // namespace

TEST_P(DisplayScaling, ContentTableGivesScaleOriginAndBounds)
{
    const ScaleCase& c = GetParam();
    DisplayRuntime r(std::string("scale-") + c.name, ConfigFor(c.content), c.surface, c.orientation);
    // Fatal, because everything below reads from the display of a running game.
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    const Vex::Display& d = r.Display();

    EXPECT_EQ(c.mode, d.GetScaleMode());
    EXPECT_FLOAT_EQ(c.sx, d.GetSx());
    EXPECT_FLOAT_EQ(c.sy, d.GetSy());
    EXPECT_EQ(c.contentWidth, d.GetContentWidth());
    EXPECT_EQ(c.contentHeight, d.GetContentHeight());
    EXPECT_EQ(c.windowWidth, d.GetWindowWidth());
    EXPECT_EQ(c.windowHeight, d.GetWindowHeight());
    EXPECT_FLOAT_EQ(c.originX, d.GetOriginX());
    EXPECT_FLOAT_EQ(c.originY, d.GetOriginY());
    EXPECT_EQ(c.bounds, d.GetScreenContentBounds());
    EXPECT_FLOAT_EQ(c.actualWidth, d.GetActualContentWidth());
    EXPECT_FLOAT_EQ(c.actualHeight, d.GetActualContentHeight());
    // The viewable size is the smaller of window and content on each axis: letterbox shows
    // min(568, 480) = 480 units of content height, zoomEven min(270, 320) = 270 of its width.
    EXPECT_EQ(std::min(c.windowWidth, c.contentWidth), d.GetViewableContentWidth());
    EXPECT_EQ(std::min(c.windowHeight, c.contentHeight), d.GetViewableContentHeight());
    EXPECT_EQ(c.orientation, d.GetLaunchOrientation());
    // The pixel width stays that of the surface; the landscape case still expects 640 here
    // although its content sizes are swapped.
    EXPECT_EQ(c.surface.width, d.GetPixelWidth());

    // Touch conversion: screen x scale - origin lands on the window's corner.
    EXPECT_FLOAT_EQ(c.bounds.xMin, 0 * d.GetSx() - d.GetOriginX());
    // For the centered letterbox, pixel row 0 gives 0 x 0.5 - 44 = -44, the top of the bounds. A
    // change to the sign of the origin has to be made in both places.
    EXPECT_FLOAT_EQ(c.bounds.yMin, 0 * d.GetSy() - d.GetOriginY());

    // A second initialisation changes nothing.
    EXPECT_FALSE(r.Display().Initialize(r.L, 0, 1));
}

// The row's name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DisplayScaling, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

TEST(DisplayScalingOrientation, RotationSwapsSizesAndUsesTheOtherAxisAlignment)
{
    DisplayRuntime r("scale-rotate", ConfigFor("width = 320, height = 480, scale = 'letterbox', yAlign = 'top'"),
                     Screen(640, 1136));
    ASSERT_TRUE(r.IsReady());
    Vex::Display& d = r.Display();
    EXPECT_FLOAT_EQ(0, d.GetOriginY());

    // Content goes from 320 x 480 to 480 x 320 and the window from 320 x 568 to 568 x 320. The
    // spare 88 units are now horizontal; centered, they would give an origin of 44, so the 0 below
    // shows that yAlign moved to the x axis.
    d.SetOrientation(2);
    EXPECT_EQ(2, d.GetContentOrientation());
    EXPECT_EQ(480, d.GetContentWidth());
    EXPECT_EQ(320, d.GetContentHeight());
    EXPECT_EQ(568, d.GetWindowWidth());
    EXPECT_EQ(320, d.GetWindowHeight());
    // The x axis now follows the "top" alignment: flush left.
    EXPECT_FLOAT_EQ(0, d.GetOriginX());
    EXPECT_FLOAT_EQ(0, d.GetOriginY());
    EXPECT_EQ(Rect(0, 0, 568, 320), d.GetScreenContentBounds());
    // Rotation leaves the scene invalid, so it has to be drawn again.
    EXPECT_FALSE(d.GetScene().IsValid());

    // Turning back restores the first sizes exactly; nothing accumulates over rotations.
    d.SetOrientation(1);
    EXPECT_EQ(320, d.GetContentWidth());
    EXPECT_EQ(Rect(0, 0, 320, 568), d.GetScreenContentBounds());

    // While the lock is set the request is ignored. 4 differs from the current 1, so a change
    // would be noticed.
    r.runtime->SetProperty(Vex::Runtime::kIsOrientationLocked, true);
    d.SetOrientation(4);
    EXPECT_EQ(1, d.GetContentOrientation());
}

TEST(DisplayScalingStream, ContentToScreenRoundsTowardZero)
{
    SurfaceSpec spec = Screen(100, 100);
    TestSurface surface(spec);
    Vex::GLRenderingStream stream(nullptr);
    // No content size was set, so the window content equals the 100 pixels and the scale is 1.
    stream.Initialize(surface, 1);
    EXPECT_EQ(100, stream.GetWindowContentWidth());
    int x = -10, y = 20, w = 3, h = 0;
    // The arguments are references and are rewritten in place. Half a unit is added before the
    // fraction is dropped, so 20 becomes 20.5 and then 20, but -10 becomes -9, one off from
    // rounding down.
    stream.ContentToScreen(x, y, w, h);
    EXPECT_EQ(-9, x); // trunc(-9.5)
    EXPECT_EQ(20, y);
    EXPECT_EQ(3, w);

    // Letterboxed 320 x 480 on 640 x 1136: content (10, 0) is pixel (20, 88).
    Vex::GLRenderingStream letterbox(nullptr);
    TestSurface tall(Screen(640, 1136));
    letterbox.SetContentSize(320, 480);
    // The scale is 0.5 units per pixel, so positions and sizes double. The origin of 44 units adds
    // 88 pixels to y, while the width has no offset: 100 becomes 200.
    letterbox.SetScaleMode(Vex::RenderingStream::kScaleLetterbox, 640, 1136);
    letterbox.Initialize(tall, 1);
    x = 10, y = 0, w = 100, h = 100;
    letterbox.ContentToScreen(x, y, w, h);
    EXPECT_EQ(20, x);
    EXPECT_EQ(88, y);
    EXPECT_EQ(200, w);
    // The previous call overwrote all four values, so they are set again.
    x = 10, y = 0, w = 100, h = 100;
    letterbox.ContentToPixels(x, y, w, h);
    EXPECT_EQ(20, x);
    EXPECT_EQ(88, y);
    // The scaled size spans the whole screen, including the bars: the content alone would be 480 x
    // 2 = 960 pixels high.
    EXPECT_EQ(640, letterbox.GetScaledContentWidth());
    EXPECT_EQ(1136, letterbox.GetScaledContentHeight());

    // Sizes that are not positive give no scale instead of infinities.
    float sx = 0, sy = 0;
    // A width of 0 would mean dividing by zero. Both outputs start at 0, so reading 1 proves that
    // they were written.
    Vex::Display::CalculateContentToScreenScale(320, 480, Vex::RenderingStream::kScaleLetterbox, 0, 1136, sx, sy);
    EXPECT_EQ(1.0f, sx);
    EXPECT_EQ(1.0f, sy);
}

// ----------------------------------------------------------------------------
// Image suffixes

namespace {

// The third entry has a number as key and a string as value; it must be skipped without spoiling
// the two valid ones.
std::string SuffixConfig(int width, int height)
{
    return "application = { content = { width = " + std::to_string(width) + ", height = " + std::to_string(height)
        + ", scale = 'letterbox', imageSuffix = { ['@2x'] = 2, ['@4x'] = 4, [3] = 'ignored' } } }\n";
}

} // namespace

TEST(DisplayImageSuffix, LargestScaleThatTheScreenReaches)
{
    // All screens have the content's 2:3 shape, so both axes scale alike. The chosen suffix has
    // the largest scale not above 1/sx, and equality counts: 300 / 1200 is exactly 0.25, so 4 is
    // reached, while 1.67 falls short of 2.
    struct Case {
        int w, h;
        const char* suffix;  // null: none
    } cases[] = {
        {1000, 1500, "@2x"},  // 1/sx = 3.33
        {1200, 1800, "@4x"},  // 1/sx = 4
        {600, 900, "@2x"},    // 1/sx = 2
        {500, 750, nullptr},  // 1/sx = 1.67
        {300, 450, nullptr},  // sx = 1: never a suffix
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        DisplayRuntime r("suffix", SuffixConfig(300, 450), Screen(c.w, c.h));
        ASSERT_TRUE(r.IsReady());
        // Declared after the runtime, so it is destroyed before the allocator it uses.
        Vex::String suffix(r.Allocator());
        const bool found = r.Display().GetImageSuffix(suffix);
        EXPECT_EQ(c.suffix != nullptr, found);
        if (c.suffix) {
            EXPECT_STREQ(c.suffix, suffix.GetString());
        }
        // The builder function is gone from the globals.
        EXPECT_EQ("nil", r.Global("_createImageSuffixTable"));
        // The table is available even on screens too small for any suffix; it depends on the
        // configuration alone.
        ASSERT_TRUE(r.Display().PushImageSuffixTable(r.L));
        // Two entries remain because the numeric key was dropped. lua_objlen counts array
        // elements, so the table is a list and not keyed by suffix.
        EXPECT_EQ(2u, lua_objlen(r.L, -1));
        lua_pop(r.L, 1);
    }
}

TEST(DisplayImageSuffix, FilenameTriesLargerScalesFirstAndNeedsAnExistingFile)
{
    // At 4 pixels per unit both suffixes qualify, so the results below depend only on which files
    // exist.
    DisplayRuntime r("suffix-files", SuffixConfig(300, 450), Screen(1200, 1800));
    ASSERT_TRUE(r.IsReady());
    Vex::Display& d = r.Display();
    Vex::String out(r.Allocator());
    EXPECT_FALSE(d.GetImageFilename("ball.png", Vex::MPlatform::kResourceDir, out));

    // With no @4x file present, the search falls back to the next smaller scale.
    r.WriteFile("ball@2x.png", "x");
    EXPECT_TRUE(d.GetImageFilename("ball.png", Vex::MPlatform::kResourceDir, out));
    EXPECT_STREQ("ball@2x.png", out.GetString());

    r.WriteFile("ball@4x.png", "x");
    EXPECT_TRUE(d.GetImageFilename("ball.png", Vex::MPlatform::kResourceDir, out));
    EXPECT_STREQ("ball@4x.png", out.GetString());

    // The suffix goes before the last dot, so earlier dots stay part of the name.
    r.WriteFile("sprites.sheet@2x.png", "x");
    EXPECT_TRUE(d.GetImageFilename("sprites.sheet.png", Vex::MPlatform::kResourceDir, out));
    EXPECT_STREQ("sprites.sheet@2x.png", out.GetString());

    // A name without an extension and a null name are both answered with false.
    EXPECT_FALSE(d.GetImageFilename("noextension", Vex::MPlatform::kResourceDir, out));
    EXPECT_FALSE(d.GetImageFilename(nullptr, Vex::MPlatform::kResourceDir, out));
}

TEST(DisplayImageSuffix, NoTableWithoutImageSuffixOrContentSize)
{
    // The screen has 4 pixels per unit, enough for any suffix above, so the false results come
    // from the absent imageSuffix table.
    DisplayRuntime plain("suffix-none", "application = { content = { width = 300, height = 450 } }\n",
                         Screen(1200, 1800));
    ASSERT_TRUE(plain.IsReady());
    Vex::String out(plain.Allocator());
    EXPECT_FALSE(plain.Display().GetImageSuffix(out));
    EXPECT_FALSE(plain.Display().PushImageSuffixTable(plain.L));
}

TEST(DisplayDefaultsTest, StartValuesAndAnchorClamping)
{
    Vex::DisplayDefaults defaults;
    EXPECT_EQ(Vex::DisplayDefaults::PackColor(0, 0, 0, 255), defaults.GetBackgroundColor());
    EXPECT_EQ(0xffffffffu, defaults.GetFillColor());
    EXPECT_FLOAT_EQ(0.5f, defaults.GetAnchorX());
    EXPECT_TRUE(defaults.IsAnchorClamped());
    EXPECT_TRUE(defaults.ShouldPreloadTextures());
    EXPECT_FALSE(defaults.IsV1Compatibility());

    // The setters clamp to 0..1 as the value is stored. Once clamping is off, the same 1.5 is kept
    // unchanged.
    defaults.SetAnchorX(1.5f);
    EXPECT_FLOAT_EQ(1.0f, defaults.GetAnchorX());
    defaults.SetAnchorY(-2.0f);
    EXPECT_FLOAT_EQ(0.0f, defaults.GetAnchorY());
    defaults.SetAnchorClamped(false);
    defaults.SetAnchorX(1.5f);
    EXPECT_FLOAT_EQ(1.5f, defaults.GetAnchorX());
}

TEST(DisplayDefaultsTest, GraphicsCompatibilityOnePutsTheStageAnchorAtItsCorner)
{
    // The setting has to reach both the defaults and the stage. The stage's anchor is then 0, 0
    // instead of the usual default of 0.5.
    DisplayRuntime r("compat", "application = { content = { width = 64, height = 64, graphicsCompatibility = 1 } }\n");
    ASSERT_TRUE(r.IsReady());
    EXPECT_TRUE(r.Display().GetDefaults().IsV1Compatibility());
    EXPECT_TRUE(r.Stage().IsV1Compatibility());
    EXPECT_FLOAT_EQ(0.0f, r.Stage().GetAnchorX());
    EXPECT_FLOAT_EQ(0.0f, r.Stage().GetAnchorY());
}
