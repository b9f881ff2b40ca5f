-- plugin.utf8, found by symbol: a table of cases, each a call and its results.
local utf8 = require("plugin.utf8")
local s = "h\195\169llo w\195\182rld \226\130\172"  -- "héllo wörld €"
local cases = {
	{ "len", utf8.len(s) },
	{ "len of bytes 2..3", utf8.len(s, 2, 3) },
	{ "len invalid", utf8.len("a\255b") },
	{ "len invalid lax", utf8.len("a\255b", 1, -1, true) },
	{ "sub 2,5", utf8.sub(s, 2, 5) },
	{ "sub -1", utf8.sub(s, -1) },
	{ "sub 5,2", utf8.sub(s, 5, 2) },
	{ "sub -100,1", utf8.sub(s, -100, 1) },
	{ "char", utf8.char(72, 233, 8364, 128512) },
	{ "byte 2", utf8.byte(s, 2) },
	{ "byte -1", utf8.byte(s, -1) },
	{ "codepoint 2", utf8.codepoint(s, 2) },
	{ "offset 3", utf8.offset(s, 3) },
	{ "offset -1", utf8.offset(s, -1) },
	{ "offset 99", utf8.offset(s, 99) },
	{ "reverse", utf8.reverse("a\195\169\226\130\172") },
	{ "upper", utf8.upper(s) },
	{ "lower", utf8.lower("\195\137T\195\137 \206\163") },
	{ "upper of a code", utf8.upper(255) },
	{ "width", utf8.width("a\228\184\173\230\150\135") },
	{ "width of a code", utf8.width(0x4E2D) },
	{ "width of a combining mark", utf8.width(0x0301) },
	{ "ncasecmp equal", utf8.ncasecmp("\195\137t\195\169", "\195\169T\195\137") },
	{ "ncasecmp less", utf8.ncasecmp("abc", "abd") },
	{ "charpos 3", utf8.charpos(s, 3) },
	{ "next", utf8.next(s) },
	{ "next after 2", utf8.next(s, 2) },
	{ "insert", utf8.insert("h\195\169o", 3, "ll") },
	{ "insert at end", utf8.insert("h\195\169", "!") },
	{ "remove 2,2", utf8.remove("h\195\169llo", 2, 2) },
	{ "remove last", utf8.remove("h\195\169") },
}
for _, case in ipairs(cases) do
	local values = {}
	for i = 2, table.maxn(case) do
		values[#values + 1] = tostring(case[i])
	end
	print("T: " .. case[1] .. " = " .. table.concat(values, " "))
end

local codes = {}
for position, code in utf8.codes("a\195\169\226\130\172") do
	codes[#codes + 1] = position .. ":" .. code
end
print("T: codes " .. table.concat(codes, " "))
print("T: codes of invalid text " .. tostring((pcall(function()
	for _ in utf8.codes("a\255") do end
end))))
print("T: char out of range " .. tostring((pcall(utf8.char, 0x110000))))
print("T: charpattern " .. #("h\195\169\226\130\172"):gsub(utf8.charpattern, "x"))
