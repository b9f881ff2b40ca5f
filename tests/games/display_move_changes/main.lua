-- Objects that move every frame and, in one of those frames, also change
-- what they draw (fill, size, sprite frame, colour, blend, effect, anchor,
-- corner offset, stroke, a child of a moving group): the change must reach
-- the screen although the move alone only rewrites their vertices.
display.setDefault("background", 0, 0, 0)
local sheet = graphics.newImageSheet("sheet.png", { width = 8, height = 8, numFrames = 2 })

local function rect(x, y, r, g, b)
    local o = display.newRect(x, y, 8, 8)
    o:setFillColor(r, g, b)
    return o
end

-- Each case: its object (made at the start), the change (made in frame 3
-- together with a move) and the point sampled afterwards, relative to the
-- object's position.
local cases = {
    { "move only", function() return rect(90, 50, 1, 0, 0) end, function() end, 3.5, 0 },
    { "group move", function()
          local g = display.newGroup()
          g.x, g.y = 10, 70
          g:insert(rect(0, 0, 1, 0, 0))
          return g
      end,
      function() end, 3.5, 0 },
    { "fill color", function() return rect(10, 10, 1, 0, 0) end,
      function(o) o:setFillColor(0, 0, 1) end, 0, 0 },
    { "fill paint", function() return rect(30, 10, 1, 0, 0) end,
      function(o) o.fill = { type = "gradient", color1 = { 0, 1, 0 }, color2 = { 0, 1, 0 } } end, 0, 0 },
    { "width", function() return rect(50, 10, 1, 0, 0) end,
      function(o) o.width = 16 end, 6, 0 },
    { "sprite frame", function()
          local s = display.newSprite(sheet, { start = 1, count = 2 })
          s.x, s.y = 70, 10
          return s
      end,
      function(o) o:setFrame(2) end, 0, 0 },
    { "image frame fill", function()
          local o = display.newRect(90, 10, 8, 8)
          o.fill = { type = "image", sheet = sheet, frame = 1 }
          return o
      end,
      function(o) o.fill = { type = "image", sheet = sheet, frame = 2 } end, 0, 0 },
    { "blend mode", function()
          local under = display.newRect(15, 30, 20, 10)
          under:setFillColor(0, 0, 1)
          return rect(10, 30, 0, 0.5, 0)
      end,
      function(o) o.blendMode = "add" end, 0, 0 },
    { "effect", function() return rect(30, 30, 1, 0, 0) end,
      function(o) o.fill.effect = "filter.invert" end, 0, 0 },
    { "anchor", function() return rect(50, 30, 1, 0, 0) end,
      function(o) o.anchorX = 1 end, -6, 0 },
    { "corner offset", function() return rect(70, 30, 1, 0, 0) end,
      function(o) o.path.x4 = 6; o.path.x3 = 6 end, 7, 0 },
    { "stroke", function() return rect(90, 30, 1, 0, 0) end,
      function(o) o.strokeWidth = 2; o:setStrokeColor(0, 1, 0) end, 4.5, 0 },
    { "group child", function()
          local g = display.newGroup()
          g.x, g.y = 10, 50
          local c = rect(0, 0, 1, 0, 0)
          g:insert(c)
          g.child = c
          return g
      end,
      function(g) g.child:setFillColor(0, 1, 0) end, 0, 0 },
    { "scale", function() return rect(30, 50, 1, 0, 0) end,
      function(o) o.xScale = 2 end, 6, 0 },
    { "rotation", function() return rect(50, 50, 1, 0, 0) end,
      function(o) o.width = 4; o.rotation = 90 end, 0, 3 },
    { "hidden then shown", function() return rect(70, 50, 1, 0, 0) end,
      function(o) o.isVisible = true; o:setFillColor(0, 0, 1) end, 0, 0 },
}

local objects = {}
for i, case in ipairs(cases) do
    objects[i] = case[2]()
end
objects[16].isVisible = false

local function hex(event)
    return string.format("%d %d %d", math.floor(event.r * 255 + 0.5), math.floor(event.g * 255 + 0.5),
        math.floor(event.b * 255 + 0.5))
end

local frame = 0
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame <= 3 then
        for i, o in ipairs(objects) do
            o.x = o.x + 1
            if frame == 3 then
                cases[i][3](o)
            end
        end
    elseif frame == 5 then
        for i, case in ipairs(cases) do
            local o = objects[i]
            local x, y = o.x + case[4], o.y + case[5]
            if case[1] == "group child" then
                x, y = o.x + o.child.x, o.y + o.child.y
            end
            display.colorSample(x, y, function(event) print("T: " .. case[1] .. " " .. hex(event)) end)
        end
    end
end)
