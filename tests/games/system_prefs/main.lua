local show = require("show")

-- Which start of the program this is (kept in the preferences themselves).
local run = (system.getPreference("app", "run", "number") or 0) + 1
system.setPreferences("app", { run = run })
show("run", run)

local function read(key, typeName)
	local value = system.getPreference("app", key, typeName)
	if type(value) == "string" then
		return (value:gsub("%z", "\\0"))
	end
	return value
end

if run == 1 then
	show("before writing", system.getPreference("app", "score", "number"))
	show("write", system.setPreferences("app", {
		score = 42, ratio = 0.5, big = 2 ^ 40, tiny = 0.00001, name = "Ada", answer = "yes",
		text300 = "300", bytes = "a\0b", empty = "", sound = true, quiet = false,
	}))
	-- Typed reads of what was written.
	for _, key in ipairs({ "score", "ratio", "big", "tiny", "name", "answer", "text300", "bytes", "empty",
		"sound", "quiet" }) do
		show(key, read(key), read(key, "number"), read(key, "boolean"))
	end
	show("delete", system.deletePreferences("app", { "ratio", 5, "tiny" }))
	show("deleted", read("ratio"), read("tiny"))
elseif run == 2 then
	-- Everything written by the first run survived the restart.
	for _, key in ipairs({ "score", "ratio", "big", "tiny", "name", "bytes", "empty", "sound", "quiet" }) do
		show(key, read(key), read(key, "number"))
	end
	show("replace", system.setPreferences("app", { score = 7, name = "Grace" }))
	show("delete", system.deletePreferences("app", { "bytes", "never written" }))
elseif run == 3 then
	for _, key in ipairs({ "score", "name", "bytes", "big" }) do
		show(key, read(key))
	end
end

if run == 1 then
	-- Misuse: each reports in the system's own words and changes nothing.
	show("setPreference", system.setPreference("app", "k", 1))
	show("deletePreference", system.deletePreference("app", "k"))
	show("write ui", system.setPreferences("ui", { language = "fr" }))
	show("write locale", system.setPreferences("locale", { country = "FR" }))
	show("delete locale", system.deletePreferences("locale", { "country" }))
	show("empty table", system.setPreferences("app", {}))
	show("array only", system.setPreferences("app", { 1, 2 }))
	show("table value", system.setPreferences("app", { t = {} }))
	show("no category", system.setPreferences("", { a = 1 }))
	show("not a table", system.setPreferences("app", "a"))
	show("delete nothing", system.deletePreferences("app", {}))
	show("delete not a table", system.deletePreferences("app", "a"))
	show("unknown type", system.getPreference("app", "score", "date"))
	show("type not a string", system.getPreference("app", "score", 5))
	show("no key", system.getPreference("app", ""))
	show("no category", system.getPreference(nil, "score"))
	show("other category", system.getPreference("App", "score"))
	show("write other category", system.setPreferences("App", { a = 1 }))
	show("locale without type", type(system.getPreference("locale", "country")))
	show("unknown locale key", system.getPreference("locale", "currency"))
end
