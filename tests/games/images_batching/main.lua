-- Batching: a thousand images of one sheet draw in one call once the renderer
-- has seen a frame of them; another texture in the middle splits the batch
-- into three; thousands of images of one sheet stay in a handful of calls.
local function T(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
    print("T: " .. table.concat(parts, " "))
end

display.enableStatistics(true)
local sheet = graphics.newImageSheet("sheet.png", { width = 32, height = 32, numFrames = 4 })
local group = display.newGroup()
for i = 1, 1000 do
    display.newImage(group, sheet, (i - 1) % 4 + 1, (i * 7) % 320, (i * 13) % 480)
end

local stats, frame = {}, 0
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    group.x = frame % 2  -- a change, so every frame is drawn
    display.getStatistics(stats)
    -- The statistics read here are the previous frame's.
    if frame == 3 then
        T("1000 of one sheet", stats.drawCallCount)
        local other = display.newRect(group, 10, 10, 20, 20)
        other:setFillColor(1, 0, 0)
        group:insert(500, other)
    elseif frame == 6 then
        T("a rectangle between them", stats.drawCallCount)
        group[500]:removeSelf()
        for i = 1, 9000 do
            display.newImage(group, sheet, (i - 1) % 4 + 1, (i * 7) % 320, (i * 13) % 480)
        end
    elseif frame == 9 then
        T("10000 of one sheet at most", stats.drawCallCount <= 3)
    end
end)
