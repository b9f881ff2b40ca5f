-- The game-facing "json" module: dkjson (compiled in below) with the engine's
-- own decode, encode, decodeFile and prettify.
local dkjson = (function(...)
--@DKJSON@
end)(...)

local type, pairs, error, tostring = type, pairs, error, tostring
local open = io.open
local sort = table.sort

local json = {}
for k, v in pairs(dkjson) do
	json[k] = v
end
json.version = dkjson.version .. "-1"

local dkdecode, dkencode = dkjson.decode, dkjson.encode

function json.decode(str, pos, nullval, ...)
	if str == nil then
		error("json.decode called with nil string", 2)
	end
	return dkdecode(str, pos, nullval, ...)
end

-- The state is a table of options; anything else (such as the position that
-- decode returns beside its value) counts as none.
function json.encode(value, state)
	if type(state) ~= "table" then
		state = {}
	end
	if state.exception == nil then
		state.exception = dkjson.encodeexception
	end
	return dkencode(value, state)
end

function json.decodeFile(path, pos, nullval, ...)
	local file, err = open(path, "r")
	if not file then
		return nil, 0, "Cannot open file " .. tostring(err)
	end
	local contents = file:read("*a")
	file:close()
	local value, at, msg = dkdecode(contents or "", pos, nullval, ...)
	if msg then
		return nil, at, msg
	end
	return value, 0, nil
end

-- Orders keys of mixed types: numbers first, then strings, then the rest by
-- their text, so that sorting never fails.
local typeRank = { number = 1, string = 2 }
local function keyBefore(a, b)
	local ta, tb = type(a), type(b)
	if ta ~= tb then
		local ra, rb = typeRank[ta] or 3, typeRank[tb] or 3
		if ra ~= rb then
			return ra < rb
		end
		return ta < tb
	end
	if ta == "number" or ta == "string" then
		return a < b
	end
	return tostring(a) < tostring(b)
end

function json.prettify(value)
	if value == nil then
		error("json.prettify called with nil string", 2)
	end
	if type(value) == "string" then
		local decoded, at, msg = dkdecode(value)
		if msg then
			error("json.prettify: invalid input: " .. msg, 2)
		end
		if at < #value then
			-- The global print, looked up when called.
			print("Warning: json.prettify: extra data at end of JSON")
			return nil
		end
		value = decoded
	elseif type(value) ~= "table" then
		error("json.prettify takes a string or a table (got " .. type(value) .. ")", 2)
	end
	local state = { indent = true, exception = dkjson.encodeexception }
	if type(value) == "table" then
		local keys = {}
		for k in pairs(value) do
			keys[#keys + 1] = k
		end
		sort(keys, keyBefore)
		state.keyorder = keys
	end
	return dkencode(value, state)
end

return json
