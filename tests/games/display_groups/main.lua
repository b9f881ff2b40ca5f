-- Groups from Lua: insertion at positions, reordering, the out-of-range
-- warning, removal, the refusals, regrouping with display.newGroup, the
-- numeric keys and the group's own keys.
local stage = display.getCurrentStage()

local function names(group)
    local t = {}
    for i = 1, group.numChildren do
        t[#t + 1] = group[i].name
    end
    return table.concat(t, " ")
end

local function newNamed(name, parent)
    local g = display.newGroup()
    g.name = name
    if parent then
        parent:insert(g)
    end
    return g
end

local g = newNamed("g")
local a, b, c = newNamed("a", g), newNamed("b", g), newNamed("c", g)
print("T: children " .. names(g) .. " numChildren " .. g.numChildren)
print("T: g[0] " .. tostring(g[0]) .. " g[4] " .. tostring(g[4]) .. " g[1] is a " .. tostring(g[1] == a))

-- Index 1 is the bottom; n + 1 appends silently; n + 2 appends with a warning.
local d = newNamed("d")
g:insert(1, d)
print("T: insert 1 " .. names(g))
local e = newNamed("e")
g:insert(5, e)
print("T: insert n+1 " .. names(g))
local f = newNamed("f")
g:insert(8, f)
print("T: insert n+2 " .. names(g))
-- Reordering keeps one copy.
g:insert(2, c)
print("T: reorder " .. names(g) .. " numChildren " .. g.numChildren)
g:insert(-3, a)
print("T: insert -3 " .. names(g))
a:toBack()
print("T: toBack " .. names(g))
a:toFront()
print("T: toFront " .. names(g))

-- Index 0 is read as no index: 0 is then the object.
print("T: insert 0 " .. select(2, pcall(g.insert, g, 0, a)))
-- A group into itself, and an ancestor into its descendant, are refused alike.
print("T: into itself " .. select(2, pcall(g.insert, g, g)))
local inner = newNamed("inner", a)
print("T: ancestor into descendant " .. select(2, pcall(inner.insert, inner, g)))
print("T: stage into a group " .. select(2, pcall(inner.insert, inner, stage)))
print("T: after refusals " .. names(g) .. " / a holds " .. names(a) .. " / g parent is stage " .. tostring(g.parent == stage))
-- The stage cannot be regrouped under a group of its own.
local before = stage.numChildren
print("T: newGroup(stage) " .. select(2, pcall(display.newGroup, stage)))
print("T: stage children unchanged " .. tostring(stage.numChildren == before))
-- A plain table is not a display object: nothing is inserted.
g:insert({})
print("T: plain table " .. names(g))

-- remove by object, by index, and misses.
print("T: remove(e) " .. g:remove(e).name .. " -> " .. names(g))
print("T: remove(1) " .. g:remove(1).name .. " -> " .. names(g))
print("T: remove(99) " .. tostring(g:remove(99)) .. " remove(other) " .. tostring(g:remove(e)))
print("T: removed parent " .. tostring(e.parent) .. " stage " .. tostring(e.stage))
-- Back before the collector came: same table, same fields.
e.score = 7
g:insert(e)
print("T: reinserted " .. names(g) .. " score " .. e.score .. " parent is g " .. tostring(e.parent == g))
local x = newNamed("x", g)
x:removeSelf()
print("T: removeSelf " .. names(g) .. " x.parent " .. tostring(x.parent))

-- Regrouping: a and b keep their place on the screen.
local r = display.newGroup()
local p, q, other = newNamed("p", r), newNamed("q", r), newNamed("other")
p.x, p.y = 10, 20
q.x, q.y = 30, 5
local grouped = display.newGroup(p, q, other)
print(string.format("T: regrouped parent is r %s at %g,%g holding %s; p at %g,%g q at %g,%g; other in stage %s",
    tostring(grouped.parent == r), grouped.x, grouped.y, names(grouped), p.x, p.y, q.x, q.y,
    tostring(other.parent == stage)))

-- The group's own keys.
print("T: anchorChildren " .. tostring(g.anchorChildren))
g.anchorChildren = true
print("T: anchorChildren set " .. tostring(g.anchorChildren) .. " length " .. g.length .. " numChildren " .. g.numChildren)
print("T: _type " .. g._type .. " stage _type " .. stage._type)
print("T: _properties " .. g._properties)
print("T: stage setFocus is a function " .. type(stage.setFocus) .. " group setFocus " .. tostring(g.setFocus))
print("T: same translate " .. tostring(g.translate == stage.translate))
