-- File names are decomposed (NFKD) when they become paths; the backup flag of
-- system.setSync and system.getSync.
local docs = system.DocumentsDirectory
local function path(name)
    return system.pathForFile(name, docs)
end

local precomposed, decomposed = "caf\195\169.txt", "cafe\204\129.txt"
print("T: both forms give one path " .. tostring(path(precomposed) == path(decomposed))
    .. ", the decomposed one " .. tostring(path(precomposed):sub(-#decomposed) == decomposed))
local file = io.open(path(precomposed), "w")
file:write("written under the precomposed name")
file:close()
file = io.open(path(decomposed), "r")
print("T: read through the decomposed name: " .. file:read("*a"))
file:close()
print("T: a ligature decomposes " .. tostring(path("\239\172\129le.txt") == path("file.txt")))
print("T: full-width dots do not become .. " .. tostring(path("\239\188\142\239\188\142/x.txt"):find("/%.%./") == nil))
local invalid = "bad\255name.txt"
print("T: a name that is not UTF-8 stays as given " .. tostring(path(invalid):sub(-#invalid) == invalid))
-- A file made under the precomposed name outside the game stays reachable.
local outside = "na\195\175ve.txt"
file = io.open(system.pathForFile(nil, docs) .. "/" .. outside, "w")
file:write("made outside")
file:close()
file = io.open(path(outside), "r")
print("T: a precomposed name made outside: " .. tostring(file and file:read("*a")))
if file then
    file:close()
end

local function show(label, ...)
    local values = {}
    for i = 1, select("#", ...) do
        values[i] = tostring((select(i, ...)))
    end
    print("T: " .. label .. ": [" .. table.concat(values, " ") .. "]")
end
io.open(path("save.dat"), "w"):close()
show("never marked", system.getSync("save.dat", { key = "iCloudBackup" }))
show("exclude", system.setSync("save.dat", { iCloudBackup = false }))
show("after exclude", system.getSync("save.dat", docs, { key = "iCloudBackup" }))
show("include", system.setSync("save.dat", docs, { iCloudBackup = true }))
show("after include", system.getSync("save.dat", { key = "iCloudBackup" }))
show("exclude under the other form", system.setSync(decomposed, { iCloudBackup = false }))
show("read under the first form", system.getSync(precomposed, { key = "iCloudBackup" }))
show("no params", system.setSync("save.dat"))
show("iCloudBackup not a boolean", system.setSync("save.dat", { iCloudBackup = "no" }))
show("another key", system.getSync("save.dat", { key = "other" }))
show("missing file", system.setSync("missing.dat", { iCloudBackup = false }))
show("missing file read", system.getSync("missing.dat", { key = "iCloudBackup" }))
show("setSync without a name", pcall(function()
    return system.setSync(nil, { iCloudBackup = false })
end))
show("getSync with a table name", pcall(function()
    return system.getSync({}, { key = "iCloudBackup" })
end))
