-- The crypto module against digests and HMACs computed outside the engine
-- (vectors.lua, written by vectors.py beside this file), and its failures.

print("T: global before require " .. tostring(crypto))
local module = require("crypto")
print("T: global after require " .. tostring(crypto == module) .. ", same table twice "
	.. tostring(require("crypto") == module))

local vectors = require("vectors")

local all = {}
for i = 0, 255 do
	all[#all + 1] = string.char(i)
end
local inputs = {
	empty = "",
	abc = "abc",
	zeros = "a\0b\0\0c\0",
	bytes256 = table.concat(all),
	million = string.rep("a", 1000000),
	number = 12345,
}
local longKey = {}
for i = 0, 199 do
	longKey[#longKey + 1] = string.char((i * 7) % 256)
end
local keys = { empty = "", key = "key", long = table.concat(longKey) }
local algorithms = { "md4", "md5", "sha1", "sha224", "sha256", "sha384", "sha512" }

local function hex(bytes)
	return (bytes:gsub(".", function(c) return string.format("%02x", c:byte()) end))
end

local checked, wrong = 0, 0
local function check(what, got, expected)
	checked = checked + 1
	if got ~= expected then
		wrong = wrong + 1
		print("T: wrong " .. what .. ": " .. tostring(got) .. " expected " .. tostring(expected))
	end
end

for _, name in ipairs(algorithms) do
	for input, data in pairs(inputs) do
		local expected = vectors.digests[name][input]
		check(name .. " " .. input, crypto.digest(crypto[name], data), expected)
		local raw = crypto.digest(crypto[name], data, true)
		check(name .. " " .. input .. " raw", hex(raw), expected)
		if name ~= "md4" then
			for keyName, key in pairs(keys) do
				local expectedHmac = vectors.hmacs[name][input][keyName]
				check("hmac " .. name .. " " .. input .. " " .. keyName, crypto.hmac(crypto[name], data, key), expectedHmac)
				check("hmac raw " .. name .. " " .. input .. " " .. keyName,
					hex(crypto.hmac(crypto[name], data, key, true)), expectedHmac)
			end
		end
	end
end
print("T: checked " .. checked .. ", wrong " .. wrong)

-- Failures: a message and no value at all.
print("T: string algorithm gives " .. select("#", crypto.digest("md5", "abc")))
print("T: other family gives " .. select("#", crypto.digest(system.DocumentsDirectory, "abc")))
print("T: hmac string algorithm gives " .. select("#", crypto.hmac("sha1", "abc", "key")))
print("T: hmac md4 gives " .. select("#", crypto.hmac(crypto.md4, "abc", "key")))
print("T: missing data " .. select(2, pcall(crypto.digest, crypto.md5)))
print("T: missing key " .. select(2, pcall(crypto.hmac, crypto.sha1, "abc")))
print("T: table as data " .. select(2, pcall(crypto.digest, crypto.sha1, {})))
