-- Files the engine opens on the game's behalf, named inside its directories
-- but linked to a file or folder elsewhere (the data folder itself is none of
-- the game's directories): uploads, request bodies, downloads, display.save
-- and media sounds refuse them and leave what they point to as it was; a
-- plain file in the same folder still uploads.
local lfs = require("lfs")

local function T(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
    print("T: " .. table.concat(parts, " "))
end

local function writeFile(path, data)
    local f = assert(io.open(path, "wb"))
    f:write(data)
    f:close()
end

local function readFile(path)
    local f = io.open(path, "rb")
    if not f then return nil end
    local data = f:read("*a")
    f:close()
    return data
end

-- A short silent mono 8-bit WAV.
local function wav()
    local function u32(n) return string.char(n % 256, math.floor(n / 256) % 256, math.floor(n / 65536) % 256, 0) end
    local samples = string.rep(string.char(128), 800)
    return "RIFF" .. u32(36 + #samples) .. "WAVEfmt " .. u32(16) .. string.char(1, 0, 1, 0) .. u32(8000) ..
        u32(8000) .. string.char(1, 0, 8, 0) .. "data" .. u32(#samples) .. samples
end

local base = os.getenv("PS_HTTP")
local docs = system.pathForFile(nil, system.DocumentsDirectory)
local outside = docs:match("^(.*)/Documents$") .. "/outside"
lfs.mkdir(outside)
writeFile(outside .. "/secret.txt", "kept")
writeFile(outside .. "/picture.png", "kept")
writeFile(outside .. "/sound.wav", wav())
for _, link in ipairs({ { "secret.txt", "link.txt" }, { "picture.png", "link.png" }, { "sound.wav", "link.wav" },
    { "", "linkdir" } }) do
    local to = link[1] == "" and outside or (outside .. "/" .. link[1])
    assert(lfs.link(to, docs .. "/" .. link[2], true))
end
writeFile(docs .. "/plain.txt", "inside")
writeFile(docs .. "/plain.wav", wav())

local function listener() end
local D = system.DocumentsDirectory
T("upload link", network.upload(base .. "/echo", "POST", listener, "link.txt", D, "text/plain"))
T("upload through linked folder", network.upload(base .. "/echo", "POST", listener, "linkdir/secret.txt", D, "text/plain"))
T("body link", network.request(base .. "/echo", "POST", listener,
    { headers = { ["Content-Type"] = "text/plain" }, body = { filename = "link.txt", baseDirectory = D } }))
T("download onto link", network.download(base .. "/hello", "GET", listener, "link.txt", D))
T("download into linked folder", network.download(base .. "/hello", "GET", listener, "linkdir/new.txt", D))
local id = network.upload(base .. "/echo", "POST", listener, "plain.txt", D, "text/plain")
T("upload plain started", id ~= nil)
network.cancel(id)

local rect = display.newRect(10, 10, 20, 20)
display.save(rect, { filename = "link.png", baseDir = D })
display.save(rect, { filename = "linkdir/shot.png", baseDir = D })
display.save(rect, { filename = "plain.png", baseDir = D })
T("saved plain", readFile(docs .. "/plain.png") ~= nil)

T("event sound link", media.newEventSound("link.wav", D))
T("event sound plain", media.newEventSound("plain.wav", D) ~= nil)
media.playSound("link.wav", D)
media.stopSound()

T("outside", readFile(outside .. "/secret.txt"), readFile(outside .. "/picture.png"), #readFile(outside .. "/sound.wav"),
    readFile(outside .. "/new.txt"), readFile(outside .. "/shot.png"))
T("links", lfs.symlinkattributes(docs .. "/link.txt", "mode"), lfs.symlinkattributes(docs .. "/link.png", "mode"))
