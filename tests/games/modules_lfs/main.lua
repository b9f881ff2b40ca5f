-- LuaFileSystem in the game's Documents folder.
local lfs = require("lfs")
print("T: version " .. lfs._VERSION)

local docs = system.pathForFile("", system.DocumentsDirectory)
local root = docs .. "/lfs-game"
print("T: mkdir " .. tostring(lfs.mkdir(root)))
local ok, message = lfs.mkdir(root)
print("T: mkdir again " .. tostring(ok) .. " " .. tostring(message))

local f = assert(io.open(root .. "/a.txt", "w"))
f:write("hello")
f:close()
assert(lfs.mkdir(root .. "/sub"))

local attributes = lfs.attributes(root .. "/a.txt")
print("T: a.txt " .. attributes.mode .. " " .. attributes.size .. " bytes")
print("T: sub " .. lfs.attributes(root .. "/sub", "mode"))
print("T: missing " .. tostring(lfs.attributes(root .. "/missing")))

print("T: touch " .. tostring(lfs.touch(root .. "/a.txt", 1000000, 2000000)))
print("T: modification " .. lfs.attributes(root .. "/a.txt", "modification"))

local names = {}
for name in lfs.dir(root) do
	names[#names + 1] = name
end
table.sort(names)
print("T: dir " .. table.concat(names, " "))
print("T: dir of a missing folder " .. tostring(pcall(lfs.dir, root .. "/missing")))

local before = lfs.currentdir()
print("T: chdir " .. tostring(lfs.chdir(root)))
print("T: currentdir " .. tostring(lfs.attributes(lfs.currentdir(), "ino") == lfs.attributes(root, "ino")))
lfs.chdir(before)

os.remove(root .. "/a.txt")
print("T: rmdir " .. tostring(lfs.rmdir(root .. "/sub")) .. " " .. tostring(lfs.rmdir(root)))
print("T: gone " .. tostring(lfs.attributes(root)))
