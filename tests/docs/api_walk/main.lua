-- Lists the API the engine gives a game, one name a line:
--   LIB <library> <key> <type>     every key of every library table
--   PROP <kind> <key>              the properties an object of a kind lists
--   WIDGET <widget> <key>          the public keys of each kind of widget
--   METHOD <kind> <name> yes|no    whether each method named in methods.txt
--                                  (lines "kind name") exists on that kind;
--                                  for a kind "lib:<library>", the key's type
local json = require("json")
local physics = require("physics")
local composer = require("composer")
local widget = require("widget")
local store = require("store")

local function sorted(t)
    local keys = {}
    for k in pairs(t) do
        if type(k) == "string" then keys[#keys + 1] = k end
    end
    table.sort(keys)
    return keys
end

local libraries = {
    display = display, graphics = graphics, native = native, system = system, timer = timer,
    transition = transition, easing = easing, media = media, audio = audio, al = al, network = network,
    crypto = crypto, json = json, physics = physics, composer = composer, widget = widget, store = store,
}
for _, name in ipairs(sorted(libraries)) do
    for _, key in ipairs(sorted(libraries[name])) do
        if key:sub(1, 1) ~= "_" then
            print(("LIB %s %s %s"):format(name, key, type(libraries[name][key])))
        end
    end
end
-- Runtime's methods live in its class table.
for _, key in ipairs({ "addEventListener", "removeEventListener", "hasEventListener", "dispatchEvent" }) do
    print(("LIB Runtime %s %s"):format(key, type(Runtime[key])))
end

-- Representative objects of each kind a reference can name.
physics.start()
local sheet = graphics.newImageSheet("sheet.png", { width = 8, height = 8, numFrames = 4 })
local kinds = {
    object = display.newRect(10, 10, 10, 10),
    rect = display.newRect(10, 10, 10, 10),
    circle = display.newCircle(10, 10, 5),
    roundedRect = display.newRoundedRect(10, 10, 10, 10, 2),
    line = display.newLine(0, 0, 10, 10),
    polygon = display.newPolygon(10, 10, { 0, 0, 10, 0, 5, 8 }),
    mesh = display.newMesh({ vertices = { 0, 0, 10, 0, 5, 8 } }),
    text = display.newText("walk", 10, 10, native.systemFont, 12),
    embossedText = display.newEmbossedText("walk", 10, 10, native.systemFont, 12),
    image = display.newImage("sheet.png"),
    imageRect = display.newImageRect("sheet.png", 16, 16),
    group = display.newGroup(),
    container = display.newContainer(20, 20),
    snapshot = display.newSnapshot(20, 20),
    sprite = display.newSprite(sheet, { name = "walk", start = 1, count = 4 }),
    emitter = display.newEmitter({ maxParticles = 4, particleLifespan = 1, textureFileName = "sheet.png" }),
    textField = native.newTextField(100, 100, 100, 30),
    textBox = native.newTextBox(100, 200, 100, 60),
    stage = display.getCurrentStage(),
    scene = composer.newScene(),
    imageSheet = sheet,
    Runtime = Runtime,
}
kinds.body = display.newRect(100, 100, 10, 10)
physics.addBody(kinds.body, "dynamic")
local other = display.newRect(120, 100, 10, 10)
physics.addBody(other, "dynamic")
kinds.joint = physics.newJoint("pivot", kinds.body, other, 110, 100)

for _, kind in ipairs(sorted(kinds)) do
    local ok, listing = pcall(function() return kinds[kind]._properties end)
    local properties = ok and type(listing) == "string" and json.decode(listing)
    if type(properties) == "table" then
        for _, key in ipairs(sorted(properties)) do
            print(("PROP %s %s"):format(kind, key))
        end
    end
end

local widgets = {
    button = { "newButton", {} }, slider = { "newSlider", {} }, switch = { "newSwitch", {} },
    stepper = { "newStepper", {} }, progressView = { "newProgressView", { width = 100 } },
    segmentedControl = { "newSegmentedControl", {} }, spinner = { "newSpinner", {} },
    tabBar = { "newTabBar", {} }, pickerWheel = { "newPickerWheel", {} },
    scrollView = { "newScrollView", {} }, tableView = { "newTableView", {} },
}
for _, name in ipairs(sorted(widgets)) do
    local object = widget[widgets[name][1]](widgets[name][2])
    kinds[name] = object
    for _, key in ipairs(sorted(object)) do
        if key:sub(1, 1) ~= "_" then
            print(("WIDGET %s %s"):format(name, key))
        end
    end
end

local file = io.open(system.pathForFile("methods.txt", system.ResourceDirectory) or "", "r")
if file then
    for line in file:lines() do
        local kind, name = line:match("^(%S+)%s+(%S+)$")
        local lib = kind and kind:match("^lib:(.*)$")
        if lib then
            -- A library key named by a reference heading: its type when indexed.
            local ok, value = pcall(function() return libraries[lib][name] end)
            print(("METHOD %s %s %s"):format(kind, name, ok and type(value) or "nil"))
        elseif kind then
            local object = kinds[kind]
            local found = "unknown-kind"
            if object ~= nil then
                local ok, value = pcall(function() return object[name] end)
                found = (ok and type(value) == "function") and "yes" or "no"
            end
            print(("METHOD %s %s %s"):format(kind, name, found))
        end
    end
    file:close()
end
print("WALK DONE")
