// The Lua face of shapes, lines, paints and paths in a running Runtime:
// colours packed from every accepted argument form and read back, stroke
// widths, the constructors' error texts, method and adapter argument checks,
// the paint and path adapters' keys.
#include "test_display_support.h"

using namespace vexdisplaytest;

namespace {

// Without graphicsCompatibility, colour components are numbers from 0 to 1 and newRect takes the
// centre of the rectangle. The expected bytes in the tests using this config rest on that scale.
const char kConfig[] = "application = { content = { width = 64, height = 64 } }\n";
// With graphicsCompatibility at 1, setFillColor and setDefault take components from 0 to 255, and
// newRect takes the top-left corner: newRect(0, 0, 10, 10) ends up at x 5, y 5.
const char kByteConfig[] = "application = { content = { width = 64, height = 64, graphicsCompatibility = 1 } }\n";

// Lua helpers shared by the snippets.
const char kPrelude[] =
    "function bytes(p) return math.floor(p.r * 255 + 0.5), math.floor(p.g * 255 + 0.5),\n"
    "  math.floor(p.b * 255 + 0.5), math.floor(p.a * 255 + 0.5) end\n"
    "function expectBytes(p, r, g, b, a, what)\n"
    "  local R, G, B, A = bytes(p)\n"
    "  assert(R == r and G == g and B == b and A == a, string.format('%s: %d %d %d %d', what or '?', R, G, B, A))\n"
    "end\n"
    "function expectError(f, text, ...)\n"
    "  local ok, message = pcall(f, ...)\n"
    "  assert(not ok, 'no error; expected ' .. text)\n"
    "  assert(string.find(message, text, 1, true), message)\n"
    "end\n";

} // namespace

// A component is clamped to 0..1, multiplied by 255 and cut, not rounded: 0.5 gives 127.5 and is
// stored as 127, 0.25 gives 63.75 and is stored as 63. Infinities clamp like other large numbers
// and NaN counts as 0. One number is a gray, two are gray and alpha, three are a colour, four add
// its alpha; an alpha that is not passed is 255.
TEST(ShapesLua, ColoursPackFromOneToFourNumbersAndReadBack)
{
    // The snippets of one test share the Lua state of r. Globals set by one Run are there for the
    // next, while locals end with their chunk.
    DisplayRuntime r("shapes-lua-colors", kConfig);
    // ASSERT leaves the test here when the runtime did not come up, so no snippet runs without a
    // display. The streamed text gives the GL context's reason.
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    // Run returns the Lua error text, so an empty string means that the chunk ran to its end. The
    // prelude has to come first: it defines bytes, expectBytes and expectError as globals, and a
    // later snippet calling them without it would stop on a nil value.
    ASSERT_EQ("", r.Run(kPrelude));
    // The number of arguments decides the form, not their values: setFillColor(0.5) leaves alpha
    // at 255, but setFillColor(0.5, nil) passes two arguments and the nil is read as 0. Reading a
    // key returns the stored byte divided by 255, so writing 0.5 to f.g reads back as 127 / 255
    // and not as 0.5. The helper bytes rounds when it scales back, which keeps a small float error
    // from turning 127 into 126. Once the fill is nil, setFillColor has to make a new paint
    // instead of changing one.
    EXPECT_EQ("", r.Run("local o = display.newRect(10, 10, 10, 10)\n"
                        "expectBytes(o.fill, 255, 255, 255, 255, 'default fill')\n"
                        "local cases = {\n"
                        "  {{0.5}, 127, 127, 127, 255},\n"
                        "  {{0.5, 0.5}, 127, 127, 127, 127},\n"
                        "  {{1, 0, 0}, 255, 0, 0, 255},\n"
                        "  {{2, -1, 0.5, 0.25}, 255, 0, 127, 63},\n"
                        "  {{0/0, 1e300, -1e300}, 0, 255, 0, 255},\n"
                        "  {{1/0, -1/0, 0/0, 0/0}, 255, 0, 0, 0},\n"
                        "}\n"
                        "for i, c in ipairs(cases) do\n"
                        "  o:setFillColor(unpack(c[1]))\n"
                        "  expectBytes(o.fill, c[2], c[3], c[4], c[5], 'case ' .. i)\n"
                        "end\n"
                        // A gray followed by an explicit nil alpha: alpha 0.
                        "o:setFillColor(0.5, nil) expectBytes(o.fill, 127, 127, 127, 0, 'nil alpha')\n"
                        // Paint values: arrays, numbers, an empty array.
                        "o.fill = {1, 0, 0} expectBytes(o.fill, 255, 0, 0, 255, 'array')\n"
                        "o.fill = {0.2} expectBytes(o.fill, 51, 51, 51, 255, 'gray array')\n"
                        "o.fill = {1, 0, 0, 1, 0.5, 0.5} expectBytes(o.fill, 255, 0, 0, 255, 'six elements')\n"
                        "o.fill = 0.5 expectBytes(o.fill, 127, 127, 127, 255, 'number')\n"
                        "o.fill = {} expectBytes(o.fill, 255, 255, 255, 255, 'empty array')\n"
                        "o.fill = nil assert(o.fill == nil)\n"
                        "o:setFillColor(0, 0, 1) expectBytes(o.fill, 0, 0, 255, 255, 'new fill')\n"
                        // Component keys: clamped, truncated, NaN as 0.
                        "local f = o.fill\n"
                        "f.r = 1.5 assert(f.r == 1)\n"
                        "f.g = 0.5 assert(f.g == 127 / 255)\n"
                        "f.b = 0/0 assert(f.b == 0)\n"
                        "f.a = -3 assert(f.a == 0)\n"
                        // Object alpha: clamped, NaN as 0.
                        "o.alpha = 0/0 assert(o.alpha == 0)\n"
                        "o.alpha = 1e300 assert(o.alpha == 1)\n"
                        "o.alpha = -1/0 assert(o.alpha == 0)\n"
                        // Defaults read back through the colour writer.
                        "display.setDefault('fillColor', 1, 0, 0, 0.5)\n"
                        "local r, g, b, a = display.getDefault('fillColor')\n"
                        "assert(r == 1 and g == 0 and b == 0 and math.abs(a - 127 / 255) < 1e-6)\n"
                        "expectBytes(display.newCircle(0, 0, 5).fill, 255, 0, 0, 127, 'default fill colour')\n"
                        "display.setDefault('fillColor', 0/0, 2, 1e300)\n"
                        "r, g, b, a = display.getDefault('fillColor')\n"
                        "assert(r == 0 and g == 1 and b == 1 and a == 1)\n"));
}

TEST(ShapesLua, ByteModeTakesTheLowEightBits)
{
    DisplayRuntime r("shapes-lua-bytes", kByteConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run(kPrelude));
    // The scale belongs to the call, not to the paint. setDefault and getDefault speak in bytes
    // here, so 10, 20, 30 comes back unchanged with alpha 255, but a table assigned to o.fill
    // keeps the 0..1 scale: {1, 0, 0} is full red, where setFillColor(1, 0, 0) would store a red
    // of 1.
    EXPECT_EQ("", r.Run("assert(display.getDefault('graphicsCompatibility') == 1)\n"
                        "local o = display.newRect(0, 0, 10, 10)\n"
                        "assert(o.x == 5 and o.y == 5)\n"
                        "local cases = {\n"
                        "  {{255, 0, 0}, 255, 0, 0, 255},\n"
                        "  {{300}, 44, 44, 44, 255},\n"
                        "  {{128, 64}, 128, 128, 128, 64},\n"
                        "  {{-1, 256, 511, 1.9}, 255, 0, 255, 1},\n"
                        "  {{0/0, 1e300, -1e300, 1/0}, 0, 0, 0, 0},\n"
                        "}\n"
                        "for i, c in ipairs(cases) do\n"
                        "  o:setFillColor(unpack(c[1]))\n"
                        "  expectBytes(o.fill, c[2], c[3], c[4], c[5], 'case ' .. i)\n"
                        "end\n"
                        "display.setDefault('lineColor', 10, 20, 30)\n"
                        "local r, g, b, a = display.getDefault('lineColor')\n"
                        "assert(r == 10 and g == 20 and b == 30 and a == 255)\n"
                        "expectBytes(display.newLine(0, 0, 5, 5).stroke, 10, 20, 30, 255, 'line colour')\n"
                        // Paint values are always read as numbers 0..1.
                        "o.fill = {1, 0, 0} expectBytes(o.fill, 255, 0, 0, 255, 'array')\n"));
}

// The total width is held as an inner and an outer part. Setting strokeWidth gives the inner part
// half, rounded down, and the outer part the rest: 3 splits into 1 and 2, and 1 splits into 0 and
// 1. Setting innerStrokeWidth replaces only the inner part, so 5 on top of an outer 1 makes a
// total of 6.
TEST(ShapesLua, StrokeWidthSplitsIntoInnerAndOuter)
{
    DisplayRuntime r("shapes-lua-stroke", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run(kPrelude));
    // The inner width is written as innerStrokeWidth but read as innerstrokeWidth; the written
    // spelling reads as nil. A width keeps its low eight bits, so 300 becomes 44 with 22 inside.
    // There is no stroke until a width is set, and the new one takes the default stroke colour of
    // that moment. A stroke has two vertices for each outline point and two more: 34 for 16
    // points, 66 once the width of 12 raises the circle to 32 points, and 10 for the four corners
    // of a rectangle.
    EXPECT_EQ("", r.Run("local s = display.newCircle(20, 20, 10)\n"
                        "assert(s.stroke == nil and s.strokeWidth == 0)\n"
                        "s.strokeWidth = 3\n"
                        "assert(s.strokeWidth == 3 and s.innerstrokeWidth == 1)\n"
                        "expectBytes(s.stroke, 255, 255, 255, 255, 'default stroke')\n"
                        "assert(s.innerStrokeWidth == nil)\n"
                        "assert(s.fillVertexCount == 50 and s.strokeVertexCount == 34, s.strokeVertexCount)\n"
                        "s.strokeWidth = 12\n"
                        "assert(s.strokeVertexCount == 66, s.strokeVertexCount)\n"
                        "s.strokeWidth = 1\n"
                        "assert(s.strokeWidth == 1 and s.innerstrokeWidth == 0)\n"
                        "s.innerStrokeWidth = 5\n"
                        "assert(s.innerstrokeWidth == 5 and s.strokeWidth == 6)\n"
                        "s.strokeWidth = 300\n"
                        "assert(s.strokeWidth == 44 and s.innerstrokeWidth == 22)\n"
                        "s.strokeWidth = 0/0\n"
                        "assert(s.strokeWidth == 0)\n"
                        "display.setDefault('strokeColor', 0, 1, 0)\n"
                        "local t = display.newRect(0, 0, 4, 4)\n"
                        "t.innerStrokeWidth = 2\n"
                        "expectBytes(t.stroke, 0, 255, 0, 255, 'default stroke colour')\n"
                        "assert(t.fillVertexCount == 4 and t.strokeVertexCount == 10)\n"
                        "t:setStrokeColor(1, 0, 0) expectBytes(t.stroke, 255, 0, 0, 255, 'stroke colour')\n"
                        "t.stroke = nil assert(t.stroke == nil)\n"
                        "t:setStrokeColor(0, 0, 1) expectBytes(t.stroke, 0, 0, 255, 255, 'new stroke')\n"));
}

// Bad arguments end in one of two ways: most constructors raise a Lua error, while the listed
// newMesh calls return nil and let the script go on. Neither may leave a half-made object on the
// stage. The second snippet checks parents: a parent or x in the mesh table wins over the leading
// arguments, while y, absent from the table, stays at 6.
TEST(ShapesLua, ConstructorsReportBadArguments)
{
    DisplayRuntime r("shapes-lua-errors", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run(kPrelude));
    // Taken before the snippet makes rect. The snippet removes rect again at its end, so any
    // difference afterwards comes from a constructor that failed.
    const int children = r.Stage().NumChildren();
    // Each case holds the function, the expected text and then the arguments, which unpack(c, 3)
    // passes on. The texts say '?' because pcall calls the function directly and Lua has no name
    // for it. Order of checks matters: three numbers to newLine are both odd and too few, and the
    // odd count is reported. A rect as first argument is not a group, so it is not taken as the
    // parent and is reported as argument #1.
    EXPECT_EQ("", r.Run(
        "local rect = display.newRect(0, 0, 1, 1)\n"
        "local cases = {\n"
        "  {display.newLine, 'ERROR: display.newLine() requires an even number of vertices (got 3)', 1, 2, 3},\n"
        "  {display.newLine, 'ERROR: display.newLine() requires at least 4 vertices (got 2)', 1, 2},\n"
        "  {display.newLine, 'ERROR: display.newLine() requires at least 4 vertices (got 0)'},\n"
        "  {display.newLine, \"bad argument #3 to '?' (number expected, got string)\", 1, 2, 'a', 4},\n"
        "  {display.newPolygon, 'ERROR: display.newPolygon() expected an array of vertices', 0, 0, 5},\n"
        "  {display.newPolygon, \"bad argument #2 to '?' (number expected, got nil)\", 0, nil, {}},\n"
        "  {display.newCircle, \"bad argument #3 to '?' (number expected, got no value)\", 0, 0},\n"
        "  {display.newRect, \"bad argument #1 to '?' (number expected, got table)\", rect, 0, 0, 1, 1},\n"
        "  {display.newRoundedRect, \"bad argument #5 to '?' (number expected, got no value)\", 0, 0, 1, 1},\n"
        "  {display.newContainer, \"bad argument #1 to '?' (number expected, got string)\", 'w', 1},\n"
        "  {display._newContainer, \"bad argument #2 to '?' (number expected, got no value)\", 1},\n"
        "}\n"
        "for _, c in ipairs(cases) do expectError(c[1], c[2], unpack(c, 3)) end\n"
        // Reported without raising: nothing is returned.
        "assert(display.newMesh(5) == nil)\n"
        "assert(display.newMesh(0, 0) == nil)\n"
        "assert(display.newMesh{vertices = {0, 0, 1, 1}} == nil)\n"
        "assert(display.newMesh{vertices = {0, 0, 1, 1, 2, 'x'}} == nil)\n"
        "rect:removeSelf()\n"));
    // This has to come before the next snippet, which leaves its group and other objects on the
    // stage.
    EXPECT_EQ(children, r.Stage().NumChildren());

    // Constructors take a leading group as the parent.
    EXPECT_EQ("", r.Run("local g = display.newGroup()\n"
                        "local c = display.newCircle(g, 1, 2, 3)\n"
                        "assert(c.parent == g and g.numChildren == 1 and c.x == 1 and c.y == 2)\n"
                        "local l = display.newLine(g, 10, 10, 50, 50)\n"
                        "assert(l.x == 10 and l.y == 10 and g[2] == l)\n"
                        "local m = display.newMesh(g, 5, 6, {parent = display.getCurrentStage(), x = 7,\n"
                        "  vertices = {0, 0, 1, 0, 0, 1}})\n"
                        "assert(m.parent == display.getCurrentStage() and m.x == 7 and m.y == 6)\n"
                        "local k = display.newContainer(g, 30, 20)\n"
                        "assert(k.parent == g and k.width == 30 and k.height == 20 and k._type == 'ContainerObject')\n"
                        "assert(c._type == 'ShapeObject' and l._type == 'LineObject')\n"));
}

// A script can take a method from one object and call it with another, so each method must check
// its first argument before using it as its own kind. Display objects are tables in Lua and paints
// and paths are userdata, which is why the texts differ in what they got.
TEST(ShapesLua, MethodsAndAdaptersCheckTheKindOfTheirObject)
{
    DisplayRuntime r("shapes-lua-kinds", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run(kPrelude));
    // io.stdout is a userdata that does not come from the display library, so checking for
    // userdata alone would not be enough. Mesh indices start at 1: with three vertices, 0 and 4
    // raise in the setters, while getVertex(0) returns nil. The final count shows two things: the
    // append that failed on 'x' added no point, and append(10, 20, 30) added one point and ignored
    // the unpaired 30. Two points plus one give 2 * 3 + 2 = 8 vertices.
    EXPECT_EQ("", r.Run(
        "local rect = display.newRect(0, 0, 10, 10)\n"
        "local line = display.newLine(0, 0, 10, 10)\n"
        "local group = display.newGroup()\n"
        "local mesh = display.newMesh{vertices = {0, 0, 10, 0, 0, 10}}\n"
        "local circle = display.newCircle(0, 0, 5)\n"
        "expectError(line.setStrokeColor, 'LineObject expected, got table', rect, 1)\n"
        "expectError(line.append, 'LineObject expected, got table', group, 1, 2)\n"
        "expectError(rect.setFillColor, 'ShapeObject expected, got table', line, 1)\n"
        "expectError(rect.setStrokeVertexColor, 'ShapeObject expected, got table', group, 1, 1)\n"
        "expectError(rect.setFillColor, 'table expected', 5)\n"
        "local path = mesh.path\n"
        "expectError(path.setVertex, 'mesh path expected, got userdata', rect.fill, 1, 0, 0)\n"
        "expectError(path.getVertex, 'mesh path expected, got userdata', circle.path, 1)\n"
        "expectError(path.update, 'mesh path expected, got userdata', io.stdout, {})\n"
        "expectError(path.getUV, 'mesh path expected, got table', rect, 1)\n"
        "expectError(path.setVertex, 'index is out of bounds', path, 4, 0, 0)\n"
        "expectError(path.setUV, 'index is out of bounds', path, 0, 0, 0)\n"
        "expectError(line.append, 'number expected, got string', line, 1, 'x')\n"
        // Methods of the right kind still work.
        "circle:setFillColor(1, 0, 0) expectBytes(circle.fill, 255, 0, 0, 255, 'circle')\n"
        "assert(path:getVertex(0) == nil)\n"
        "line:append(10, 20, 30)\n"
        "assert(line.strokeVertexCount == 2 * 3 + 2)\n"));
}

// Adapters are views on their object: a write through a path or paint shows on the object, as when
// radius 20 makes the circle 40 wide. Writes to unknown or fixed keys are ignored without an
// error.
TEST(ShapesLua, PaintAndPathAdaptersAnswerTheirKeys)
{
    DisplayRuntime r("shapes-lua-adapters", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run(kPrelude));
    // Values out of range are fitted or skipped: a corner radius of 50 on a 100 x 40 rectangle
    // becomes 20, half the shorter side, and the unpaired ninth polygon number is dropped. A mesh
    // update with too few vertices changes nothing, and one with a wrong element raises but also
    // changes nothing. getVertex returns coordinates as they were given, while getVertexOffset
    // returns the centre of their bounds, 50, 50. The variables o, kept and keptPath are globals
    // because the last snippet, a separate chunk, reads the kept ones.
    EXPECT_EQ("", r.Run(
        "o = display.newRect(20, 20, 10, 10)\n"
        "local f = o.fill\n"
        "assert(rawequal(f, o.fill) and type(f) == 'userdata')\n"
        "assert(f.blendMode == 'normal' and f.blendEquation == 'add' and f.effect == nil)\n"
        "f.blendMode = 'add' assert(f.blendMode == 'add' and o.blendMode == 'add')\n"
        "f.blendMode = {srcColor = 'one', dstColor = 'one'} assert(f.blendMode == 'add')\n"
        "f.blendMode = {srcColor = 'zero'} assert(f.blendMode == 'add')\n"
        "f.blendEquation = 'subtract' assert(f.blendEquation == 'subtract')\n"
        "f.effect = 'filter.blur' assert(type(f.effect) == 'userdata')\n"
        "f.effect = nil assert(f.effect == nil)\n"
        "f.foo = 5 assert(f.foo == nil)\n"
        "assert(string.find(f._properties, '\"r\": 1', 1, true), f._properties)\n"
        "assert(string.sub(o._properties, 1, 2) == '{ ', o._properties)\n"
        "assert(string.find(o._properties, '\"strokeWidth\": 0', 1, true))\n"
        // Paths.
        "local c = display.newCircle(0, 0, 10)\n"
        "assert(c.path.type == 'circle' and c.path.radius == 10)\n"
        "c.path.radius = 20 assert(c.path.radius == 20 and c.width == 40)\n"
        "assert(c.path._properties == '\"radius\": 20', c.path._properties)\n"
        "local p = o.path\n"
        "assert(p.type == 'rect' and p.width == 10 and p.height == 10 and p.x1 == 0)\n"
        "p.x1 = 10 assert(p.x1 == 10)\n"
        "local tv = p.textureVertices\n"
        "assert(#tv == 8 and tv[1] == 0 and tv[2] == 0 and tv[3] == 0 and tv[4] == 1 and tv[5] == 1 and tv[8] == 1)\n"
        "local tb = p.textureBounds\n"
        "assert(tb.uMin == 0 and tb.vMin == 0 and tb.uMax == 1 and tb.vMax == 1)\n"
        "p.width = 30 assert(p.width == 30 and o.width == 30)\n"
        "local rr = display.newRoundedRect(0, 0, 100, 40, 5)\n"
        "assert(rr.path.type == 'roundedRect')\n"
        "rr.path.radius = 50 assert(rr.path.radius == 20)\n"
        "rr.path.width = 60 assert(rr.path.width == 60)\n"
        "local poly = display.newPolygon(0, 0, {0, 0, 10, 0, 10, 10, 0, 10, 5})\n"
        "assert(poly.path.type == 'polygon' and poly.width == 10 and poly.height == 10)\n"
        "poly.path.radius = 5 assert(poly.path.radius == nil and poly.path._properties == nil)\n"
        "local m = display.newMesh{vertices = {0, 0, 100, 0, 0, 100}}\n"
        "local ox, oy = m.path:getVertexOffset()\n"
        "assert(ox == 50 and oy == 50 and m.path.type == 'mesh')\n"
        "local x, y = m.path:getVertex(1) assert(x == 0 and y == 0)\n"
        "local u, v = m.path:getUV(2) assert(u == 1 and v == 0)\n"
        "m.path:setUV(2, 0.5, 0.5) u, v = m.path:getUV(2) assert(u == 0.5 and v == 0.5)\n"
        "m.path:update{vertices = {1, 2}} x, y = m.path:getVertex(2) assert(x == 100 and y == 0)\n"
        "m.path:update{uvs = {0, 0, 1, 1, 0, 1}} u, v = m.path:getUV(2) assert(u == 1 and v == 1)\n"
        "local ok = pcall(m.path.update, m.path, {vertices = {0, 0, 1, 'x', 2, 2}})\n"
        "assert(not ok) x, y = m.path:getVertex(2) assert(x == 100 and y == 0)\n"
        // Lines.
        "local l = display.newLine(10, 10, 50, 50)\n"
        "assert(l.strokeWidth == 1 and l.anchorSegments == false and type(l.append) == 'function')\n"
        "l.append = 5 assert(type(l.append) == 'function')\n"
        "l.strokeWidth = 4 assert(l.strokeWidth == 4)\n"
        "l.anchorSegments = true assert(l.anchorSegments == true)\n"
        "l.blendMode = 'multiply' assert(l.blendMode == 'multiply' and l.stroke.blendMode == 'multiply')\n"
        "l:setStroke(1, 0, 0) expectBytes(l.stroke, 255, 0, 0, 255, 'setStroke')\n"
        "assert(string.sub(l._properties, 1, 2) == '{ ')\n"
        // A paint kept after its object is gone answers nothing.
        "kept = o.fill keptPath = o.path o:removeSelf() o = nil\n"));
    // The removed object is given frames to go away, while the two globals keep its paint and path
    // adapters alive in Lua. Reading them at once would not test adapters that have outlived their
    // object.
    for (int i = 0; i < 40; ++i) {
        r.Frame();
    }
    // Every key tried here reads as nil instead of raising, and the write to kept.r is dropped, so
    // a script holding an old adapter keeps running.
    EXPECT_EQ("", r.Run("assert(kept.r == nil and kept._properties == nil and keptPath.type == nil)\n"
                        "kept.r = 1 assert(kept.r == nil)\n"));
}
