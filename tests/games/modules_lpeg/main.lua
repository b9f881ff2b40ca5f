-- LPeg and re, preloaded: patterns, captures, grammars and their errors.
local lpeg = require("lpeg")
local re = require("re")
print("T: version " .. lpeg.version())

local P, R, S, C, Ct, V = lpeg.P, lpeg.R, lpeg.S, lpeg.C, lpeg.Ct, lpeg.V
local number = C(R("09") ^ 1) / tonumber
local list = Ct(number * ("," * number) ^ 0) * -1
print("T: list " .. table.concat(list:match("1,22,333"), "+"))
print("T: list rejects " .. tostring(list:match("1,,2")))

-- An arithmetic grammar.
local space = S(" ") ^ 0
local expr = P({
	"sum",
	sum = Ct(V("term") * (C(S("+-")) * space * V("term")) ^ 0) / function(t)
		local value = t[1]
		for i = 2, #t, 2 do
			value = t[i] == "+" and value + t[i + 1] or value - t[i + 1]
		end
		return value
	end,
	term = number * space + "(" * space * V("sum") * ")" * space,
})
print("T: grammar " .. expr:match("10 - (2 + 3) + 1"))

-- re: find, gsub, compile with named definitions.
print("T: re.find " .. re.find("the quick fox", "[a-z]+ ' fox'"))
print("T: re.gsub " .. re.gsub("hello world", "%w+", "<%0>"))
local pair = re.compile([[ pair <- {:key: %a+ :} '=' {:value: %d+ :} ]])
local t = lpeg.Ct(pair):match("x=42")
print("T: re.compile " .. t.key .. " " .. t.value)
print("T: re.match " .. tostring(re.match("abc", "{%a+}")))

-- Errors: left recursion, a bad re pattern, a wrong argument.
print("T: left recursion " .. tostring((pcall(P, { "a", a = V("a") * "x" }))))
local ok, message = pcall(re.compile, "[a-")
print("T: bad pattern " .. tostring(ok))
print("T: bad argument " .. tostring((pcall(lpeg.match, {}, "x"))))
