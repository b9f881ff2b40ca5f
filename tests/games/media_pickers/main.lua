-- Pickers over the --photos folder, answered by the events file's pick lines.
local function T(...)
    local t = {}
    for i = 1, select("#", ...) do t[i] = tostring((select(i, ...))) end
    print("T: " .. table.concat(t, "\t"))
end

local function signature(name)
    local f = io.open(system.pathForFile(name, system.DocumentsDirectory), "rb")
    if not f then return "no file" end
    local head = f:read(4)
    f:close()
    if head:sub(2, 4) == "PNG" then return "png" end
    if head:byte(1) == 0xFF and head:byte(2) == 0xD8 then return "jpeg" end
    return "other"
end

local function onImage(label, file)
    return function(event)
        local size = event.target and (event.target.width .. "x" .. event.target.height)
        T(label, event.name, event.completed, size, file and signature(file))
        if event.target then event.target:removeSelf() end
    end
end

local function dest(name) return {filename = name, baseDir = system.DocumentsDirectory} end

local probe = display.newImage("red.png")
T("newImage", probe.width .. "x" .. probe.height)
probe:removeSelf()
T("hasSource", media.hasSource(media.PhotoLibrary))
T("hasSource camera", media.hasSource(media.Camera))
T("hasSource album", media.hasSource(media.SavedPhotosAlbum))

local openers = {
    function() media.show(media.PhotoLibrary, onImage("show")) end,
    function() media.selectPhoto({listener = onImage("png dest", "a.png"), destination = dest("a.png")}) end,
    function() media.selectPhoto({listener = onImage("jpg dest", "b.jpg"), destination = dest("b.jpg")}) end,
    function()
        media.selectPhoto({mediaSource = media.SavedPhotosAlbum, listener = onImage("JPEG dest", "c.JPEG"),
                           destination = dest("c.JPEG")})
    end,
    function() media.selectPhoto({listener = onImage("gif dest", "d.gif"), destination = dest("d.gif")}) end,
    function() media.selectPhoto({listener = onImage("cancel")}) end,
    function() media.selectPhoto({listener = onImage("not an image")}) end,
    function()
        media.selectVideo({listener = function(event)
            T("video", event.completed, event.url and event.url:match("[^/]*$"), event.duration,
              event.fileSize and event.fileSize > 1000)
        end})
    end,
    function()
        media.capturePhoto({listener = onImage("camera")})
        media.captureVideo({listener = onImage("video camera"), preferredQuality = "best"})
        media.save("red.png")
        media.save("missing.png")
        media.save("notes.txt")
        local saved = io.open(system.pathForFile("Picture 1.png"), "rb")
        T("saved", saved ~= nil)
        if saved then saved:close() end
    end,
    function() media.selectPhoto({listener = onImage("no pick line")}) end,
}

local frame = 0
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame % 4 == 1 then
        local open = openers[(frame - 1) / 4 + 1]
        if open then open() end
    end
end)
