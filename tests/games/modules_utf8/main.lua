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
	-- Titlecase, not uppercase: U+01C6 (dz with caron) gives U+01C5, Georgian
	-- letters stay as they are; other letters as in upper.
	{ "title", utf8.title("\199\134emal \225\131\144 \195\169") },
	{ "title of a code", utf8.title(0x01C6) },
	{ "upper of the same", utf8.upper("\199\134 \225\131\144") },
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

-- Patterns over characters: "." and the classes take whole characters, and
-- positions count characters.
local function all(...)
	local values = {}
	for i = 1, select("#", ...) do
		values[#values + 1] = tostring((select(i, ...)))
	end
	return table.concat(values, " ")
end
local function words(s, pattern)
	local found = {}
	for a, b in utf8.gmatch(s, pattern) do
		found[#found + 1] = b and (a .. "=" .. b) or a
	end
	return table.concat(found, ",")
end
local function failure(f, ...)
	local ok, message = pcall(f, ...)
	return tostring(ok) .. " " .. tostring(message)
end
local patternCases = {
	{ "find without specials", all(utf8.find("héllo wörld", "wö")) },
	{ "find repetition", all(utf8.find("héllo", "l+")) },
	{ "find plain", all(utf8.find("a.é.b", ".é.", 1, true)) },
	{ "find from the end", all(utf8.find("été", "é", -1)) },
	{ "find past the end", all(utf8.find("abc", "a", 10)) },
	{ "find empty pattern", all(utf8.find("été", "", 2)) },
	{ "find with captures", all(utf8.find("clé=valeur", "(%a+)=(%a+)")) },
	{ "match any character", all(utf8.match("prix: 12€!", "(%d+)(.)")) },
	{ "match letters", all(utf8.match("naïve café", "(%a+) (%a+)")) },
	{ "match upper and lower", all(utf8.match("ÉTÉ été", "(%u+) (%l+)")) },
	{ "match positions", all(utf8.match("ééb", "()b()")) },
	{ "match anchored", all(utf8.match("日本語", "^日(.)")) },
	{ "match anchored fails", all(utf8.match("日本語", "^本")) },
	{ "match lazy", all(utf8.match("[ü][ö]", "%[(.-)%]")) },
	{ "match range of code points", all(utf8.match("x=ü", "[ü-ÿ]")) },
	{ "match negated set", all(utf8.match("aéb", "[^a]")) },
	{ "match balanced", all(utf8.match("f(ü(x))y", "%b()")) },
	{ "match back reference", all(utf8.match('dit "héé" et', '(["\'])(.-)%1')) },
	{ "match invalid byte", all(utf8.match("a\255b", "a(.)b") == "\255", utf8.find("a\255b", "\255"), utf8.match("\255b", "%a+")) },
	{ "gsub string", all(utf8.gsub("héllo", "l", "L")) },
	{ "gsub whole match", all(utf8.gsub("hé", ".", "%0-")) },
	{ "gsub empty matches", all(utf8.gsub("aé", "", "-")) },
	{ "gsub table", all(utf8.gsub("ça va", "%a+", { ["ça"] = "it", va = "goes" })) },
	{ "gsub function", all(utf8.gsub("日本", ".", function(c) return "<" .. c .. ">" end)) },
	{ "gsub kept by nil", all(utf8.gsub("ab", ".", function() return nil end)) },
	{ "gsub limited", all(utf8.gsub("héllo", "l", "L", 1)) },
	{ "gsub frontier", all(utf8.gsub("über élan", "%f[%w]%w+", "X")) },
	{ "gmatch words", words("un été à Paris", "%a+") },
	{ "gmatch pairs", words("k1=v1, ké=vé", "(%w+)=(%w+)") },
	{ "missing bracket", failure(utf8.match, "x", "[a") },
	{ "ends with escape", failure(utf8.match, "x", "%") },
	{ "unfinished capture", failure(utf8.find, "x", "(x") },
	{ "invalid capture index", failure(utf8.gsub, "x", "x", "%2") },
	{ "bad replacement", failure(utf8.gsub, "x", "x", function() return {} end) },
	{ "too complex", failure(utf8.match, string.rep("a", 300), string.rep("a?", 300) .. string.rep("a", 300)) },
}
for _, case in ipairs(patternCases) do
	print("T: " .. case[1] .. " = " .. case[2])
end

-- On ASCII text the results are string's own.
local same, checked = 0, 0
for _, case in ipairs({
	{ "hello world from Lua", "(%w+) (%w+)" }, { "  trim me  ", "^%s*(.-)%s*$" }, { "a,b,,c", "([^,]*)" },
	{ "key = value", "(%w+)%s*=%s*(%w+)" }, { "THE (quick) fox", "%f[%a]%a+" }, { "f(a(b)c)d", "%b()" },
	{ "x = 0x1F;", "%x+" }, { "aaa", "a-b" }, { "aaab", "a-b" }, { "abc", "()b()" }, { "abcabc", "(abc)%1" },
	{ "tab\tnew\nline", "%c" }, { "1.5e10", "^[+-]?%d+%.?%d*[eE]?%d*$" }, { "a.b", "." }, { "", "x*" },
	{ "end$", "%$" }, { "x^y", "x^" }, { "[x]", "[]x[]+" }, { "a-b", "[a-]+" }, { "zzz", "z?z?z?z" },
}) do
	for _, f in ipairs({ "find", "match", "gsub", "gmatch" }) do
		local a, b
		if f == "gsub" then
			a, b = all(string.gsub(case[1], case[2], "<%0>")), all(utf8.gsub(case[1], case[2], "<%0>"))
		elseif f == "gmatch" then
			a, b = words(case[1], case[2]), (function()
				local found = {}
				for x, y in string.gmatch(case[1], case[2]) do found[#found + 1] = y and (x .. "=" .. y) or x end
				return table.concat(found, ",")
			end)()
		else
			a, b = all(string[f](case[1], case[2])), all(utf8[f](case[1], case[2]))
		end
		checked = checked + 1
		if a == b then
			same = same + 1
		else
			print("T: differs " .. f .. " " .. case[1] .. " " .. case[2] .. ": " .. a .. " / " .. b)
		end
	end
end
print("T: as string's " .. same .. " of " .. checked)
