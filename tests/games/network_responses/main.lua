-- Response decoding (charsets by protocol, content and implication, binary
-- bodies), redirects followed and refused, error statuses with their bodies,
-- a stalled response that times out and a slow steady one that completes.
local base = os.getenv("PS_HTTP")
local results = require("results")

local function hex(s)
	return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end))
end

local function get(name, path, params, describe, method)
	results.expect()
	params = params or {}
	local started = system.getTimer()
	network.request(base .. path, method or "GET", function(e)
		if e.phase == "ended" then
			results.add("T: " .. name .. " " .. describe(e, system.getTimer() - started))
			results.finish()
		end
	end, params)
end

-- Charsets: name, path, then what the debug table and the text say.
local charsetCases = {
	{ "protocol", "/latin1" },
	{ "meta", "/html-meta" },
	{ "equiv", "/html-equiv" },
	{ "implicit", "/html-plain" },
	{ "xml", "/xml" },
	{ "json", "/json" },
	{ "unknown", "/unknown-charset" },
}
for _, case in ipairs(charsetCases) do
	get(case[1], case[2], { debug = true }, function(e)
		local text = e.response:match("<body>(.-)</body>") or e.response:match("<a>(.-)</a>") or e.response
		return e.responseType .. " " .. tostring(e.debug.charset) .. "/" .. tostring(e.debug.charsetSource) ..
			" " .. text
	end)
end
get("undecodable", "/bad-utf8", { debug = true }, function(e)
	return e.responseType .. " " .. tostring(e.debug.charset) .. " " .. hex(e.response:sub(1, 3))
end)
get("binary", "/binary", { debug = true }, function(e)
	return e.responseType .. " charset=" .. tostring(e.debug.charset) .. " bytes=" .. #e.response ..
		" first=" .. hex(e.response:sub(1, 2)) .. " last=" .. hex(e.response:sub(-1))
end)

-- Redirects, error statuses, HEAD.
get("redirect followed", "/redirect", nil, function(e)
	return e.status .. " " .. e.response
end)
get("redirect refused", "/redirect", { handleRedirects = false }, function(e)
	return e.status .. " " .. e.response .. " location=" .. e.responseHeaders.Location .. " isError=" .. tostring(e.isError)
end)
get("status 404", "/status/404", nil, function(e)
	return e.status .. " " .. e.response .. " isError=" .. tostring(e.isError)
end)
get("status 500", "/status/500", nil, function(e)
	return e.status .. " " .. e.response .. " isError=" .. tostring(e.isError)
end)
get("not http", "/not-http", nil, function(e)
	return "isError=" .. tostring(e.isError) .. " status=" .. e.status .. " " .. e.response
end)
get("head", "/hello", nil, function(e)
	return e.status .. " length=" .. e.responseHeaders["Content-Length"] .. " body=[" .. tostring(e.response) .. "]"
end, "HEAD")

-- A response that stops sending times out after its interval; a slow steady
-- one with the same interval completes.
get("stall", "/stall", { timeout = 2, debug = true }, function(e, ms)
	return "isError=" .. tostring(e.isError) .. " status=" .. e.status .. " " .. e.response ..
		" errorMessage=" .. tostring(e.debug.errorMessage) .. " after2s=" .. tostring(ms >= 1900 and ms < 6000)
end)
get("slow", "/slow", { timeout = 2 }, function(e, ms)
	return "isError=" .. tostring(e.isError) .. " status=" .. e.status .. " bytes=" .. #e.response ..
		" tookOver4s=" .. tostring(ms > 4000)
end)
-- Nothing listens there: a connection failure.
local closed = "http://127.0.0.1:9"
results.expect()
network.request(closed .. "/hello", function(e)
	results.add("T: refused isError=" .. tostring(e.isError) .. " status=" .. e.status .. " type=" .. e.responseType)
	results.finish()
end)
local _ = (function(e)
	return "isError=" .. tostring(e.isError) .. " status=" .. e.status .. " type=" .. e.responseType
end)
