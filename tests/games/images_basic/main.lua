-- Images, image sheets and textures from Lua.
local function T(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
    print("T: " .. table.concat(parts, " "))
end

local photo = display.newImage("photo.png", 10, 20)
T("image", photo.width, photo.height, photo.x, photo.y)
local rect = display.newImageRect("photo.png", 40, 30)
T("imageRect", rect.width, rect.height, rect.x, rect.y)

-- A missing image warns and gives nil; so does an image sheet of it.
T("missing", display.newImage("nope.png"))
T("missing sheet", graphics.newImageSheet("nope.png", { width = 8, height = 8, numFrames = 1 }))
display.newImageRect("photo.png", 40)

-- Grid sheets: four 32 x 32 frames fit a 64 x 64 image, five do not.
local sheet = graphics.newImageSheet("sheet.png", { width = 32, height = 32, numFrames = 4 })
for i = 1, 4 do
    local f = display.newImage(sheet, i)
    T("frame", i, f.width, f.height)
end
local ok, err = pcall(graphics.newImageSheet, "sheet.png", { width = 32, height = 32, numFrames = 5 })
T("five frames", ok, err)
ok, err = pcall(graphics.newImageSheet, "sheet.png", { width = 0, height = 32, numFrames = 1 })
T("bad size", ok, err)
ok, err = pcall(graphics.newImageSheet, "sheet.png", { frames = { { x = 0, y = 0, width = 8, height = 8 }, 7 } })
T("bad frame list", ok, err)

-- Frame lists: each frame its own rectangle; indices beyond the last clamp.
local list = graphics.newImageSheet("sheet.png", {
    frames = { { x = 0, y = 0, width = 10, height = 12 }, { x = 32, y = 0, width = 20, height = 6 } },
})
T("list", display.newImage(list, 1).width, display.newImage(list, 2).height)
local clamped = display.newImage(list, 9)
T("clamped", clamped.width, clamped.height, clamped.fill.frame)
local low = display.newImage(list, 0)
T("low", low.width, low.fill.frame)
low.fill.frame = 1000
T("paint frame", low.fill.frame)
low.fill.frame = "1"
T("paint frame string", low.fill.frame)

-- A sheet without frames: images and sprites of it fail cleanly.
local empty = graphics.newImageSheet("sheet.png", {})
T("empty sheet image", display.newImage(empty, 1))
T("empty sheet sprite", display.newSprite(empty, { start = 1, count = 2 }))

-- Textures: one cached texture per file, kept until released.
local t1 = graphics.newTexture({ type = "image", filename = "photo.png" })
local t2 = graphics.newTexture({ type = "image", filename = "photo.png" })
T("texture", t1 == t2, t1.type, type(t1.baseDir))
t1:releaseSelf()
T("released", t1.type, t2.type)
local t3 = graphics.newTexture({ type = "image", filename = "photo.png" })
T("again", t3.type, t3 == t1)
graphics.releaseTextures("image")
T("after releaseTextures", t3.type)
local canvas = graphics.newTexture({ type = "canvas", width = 100, height = 50 })
local canvas2 = graphics.newTexture({ type = "canvas", width = 10, height = 10 })
T("canvas", canvas.type, canvas.width, canvas.pixelWidth, canvas.filename ~= canvas2.filename)
canvas.width = "100"
canvas.pixelWidth = 7
T("canvas writes", canvas.width, canvas.pixelWidth)
T("bad canvas", graphics.newTexture({ type = "canvas", width = 100, height = 0 }))
T("no type", graphics.newTexture({}))
T("mask", type(graphics.newMask("sheet.png")), graphics.newMask({}))
graphics.releaseTextures()
T("after release all", canvas.type)
