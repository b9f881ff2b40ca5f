-- Redirected requests with and without a body, against a server that reads
-- exactly Content-Length bytes: a 303 (and a 301 or 302 after POST) is
-- followed with a GET without the body and the headers that describe it;
-- 307 and 308 (and 301 or 302 after PUT) keep the method and the body.
-- Credentials go to the first request's host only.
local base = os.getenv("PS_HTTP")
local port = base:match(":(%d+)$")
local results = require("results")

-- What the echo said: the request line, which headers came, the body.
local function describe(e)
	if e.isError then
		return "error " .. tostring(e.response)
	end
	local head, body = e.response:match("^(.-)\n\n(.*)$")
	head = head or e.response
	local seen = {}
	for name in head:gmatch("\n([^:\n]+):") do
		seen[name:lower()] = true
	end
	local kept = {}
	for _, name in ipairs({ "content-length", "content-type", "content-language", "x-note", "authorization" }) do
		if seen[name] then kept[#kept + 1] = name end
	end
	return tostring(head:match("^(%u+) ")) .. " [" .. table.concat(kept, ",") .. "] body=" .. tostring(body)
end

local function request(name, method, status, params, to, report)
	results.expect()
	params = params or {}
	params.timeout = 5
	local url = status == "loop" and base .. "/loop" or base .. "/redirect/" .. status .. "?to=" .. (to or "/echo")
	network.request(url, method, function(e)
		if e.phase == "ended" then
			results.add("T: " .. name .. " " .. (report or describe)(e))
			results.finish()
		end
	end, params)
end

local function withBody()
	return { body = "abc", headers = { ["Content-Type"] = "text/plain", ["Content-Language"] = "en", ["X-Note"] = "1" } }
end

for _, status in ipairs({ 301, 302, 303, 307, 308 }) do
	for _, method in ipairs({ "POST", "PUT", "PATCH" }) do
		request(method .. " " .. status, method, status, withBody())
	end
end
request("GET 303", "GET", 303, { headers = { ["X-Note"] = "1" } })
request("DELETE 303", "DELETE", 303)
request("HEAD 303", "HEAD", 303, nil, nil, function(e)
	return e.status .. " body=[" .. tostring(e.response) .. "]"
end)
-- Two redirects: a 307 keeps the body, the 303 after it drops it.
request("POST 307 303", "POST", 307, withBody(), "/redirect/303")
-- The body read again from its file for a 307.
local path = system.pathForFile("body.txt", system.TemporaryDirectory)
local file = io.open(path, "wb")
file:write("from a file")
file:close()
request("POST file 307", "POST", 307,
	{ body = { filename = "body.txt", baseDirectory = system.TemporaryDirectory }, headers = { ["Content-Type"] = "text/plain" } })
-- Authorization to the same host, and not to another one.
request("auth same host", "GET", 302, { headers = { Authorization = "Basic eDp5" } })
request("auth other host", "GET", 302, { headers = { Authorization = "Basic eDp5" } },
	"http://localhost:" .. port .. "/echo")
-- Only to HTTP and HTTPS.
request("to ftp", "GET", 302, nil, "ftp://127.0.0.1/file")
-- A redirect loop ends after 16 redirects.
request("loop", "GET", "loop")
