-- Argument errors raised at the game's call, parameter failures logged with
-- nothing started, the nonstandard-method warning once per method, the
-- library's own answers, and the social popup that this system cannot show.
local base = "http://127.0.0.1:9"
local function try(label, f, ...)
	local ok, message = pcall(f, ...)
	print("T: " .. label .. " -> " .. (ok and "ok" or tostring(message)))
end

-- Errors raised by the library's checks (the position is this file's).
local cases = {
	{ "url", function() network.request(5) end },
	{ "method", function() network.request(base, 5) end },
	{ "listener", function() network.request(base, "GET", 5) end },
	{ "params", function() network.request(base, "GET", nil, 5) end },
	{ "download filename", function() network.download(base, "GET", nil, {}, 5) end },
	{ "download directory", function() network.download(base, "GET", nil, {}, "a.txt", "docs") end },
	{ "upload content type", function() network.upload(base, "POST", nil, {}, "a.txt", system.DocumentsDirectory, 7) end },
}
for _, case in ipairs(cases) do
	try(case[1], case[2])
end

-- Parameter failures: logged, nothing returned.
local function failure(label, ...)
	print("T: " .. label .. " returns " .. select("#", network.request(...)))
end
failure("malformed url", "x")
failure("bad headers", base, "GET", nil, { headers = 5 })
failure("bad bodyType", base, "POST", nil, { bodyType = "xml" })
failure("bodyType not a string", base, "POST", nil, { bodyType = 1 })
failure("bad body", base, "POST", nil, { body = 5 })
failure("body file without name", base, "POST", nil, { body = {}, headers = { ["Content-Type"] = "a/b" } })
failure("bad progress", base, "GET", nil, { progress = "sideways" })
failure("progress not a string", base, "GET", nil, { progress = 2 })
failure("bad response", base, "GET", nil, { response = "file" })
failure("response without name", base, "GET", nil, { response = {} })
failure("bad timeout", base, "GET", nil, { timeout = "soon" })
failure("bad handleRedirects", base, "GET", nil, { handleRedirects = "no" })
failure("several problems", base, "GET", nil, { timeout = "soon", progress = 2 })
print("T: cancel(5) returns " .. select("#", network.cancel(5)))
print("T: cancel() returns " .. select("#", network.cancel()))
network.setStatusListener(5)
network.setStatusListener("127.0.0.1", 5)

-- The nonstandard-method warning comes once per method; lower case is sent upper-cased.
local id1 = network.request(base, "propfind")
local id2 = network.request(base, "PROPFIND")
local id3 = network.request(base, "post")
network.cancel(id1)
network.cancel(id2)
network.cancel(id3)

print("T: canDetectNetworkStatusChanges " .. tostring(network.canDetectNetworkStatusChanges))
print("T: unknown key " .. tostring(network.noSuchKey))
local status = network.getConnectionStatus()
print("T: connection status " .. type(status.isConnected) .. " " .. type(status.isMobile))

-- No post composer here: a warning and no answer.
print("T: canShowPopup social returns " .. select("#", native.canShowPopup("social", "twitter")))
print("T: showPopup social " .. tostring(native.showPopup("social", { service = "twitter", message = "hi" })))
os.exit(0)
