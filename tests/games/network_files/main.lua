-- Downloads into the documents directory, uploads from a file, the header
-- conversions seen by an echoing server, and the mended file faults: names
-- that leave their base directory, "file:///" bodies outside the game's
-- directories, and failure lines without credentials or query.
local base = os.getenv("PS_HTTP")
local results = require("results")
local function add(line) results.add("T: " .. line) end
local finish = results.finish
local function readFile(path)
	local f = path and io.open(path, "rb")
	if not f then return nil end
	local data = f:read("*a")
	f:close()
	return data
end
local function writeFile(path, data)
	local f = assert(io.open(path, "wb"))
	f:write(data)
	f:close()
end
-- The header lines of an echoed request, in a stable order.
local function echoed(e, names)
	local found = {}
	for _, name in ipairs(names) do
		local value = e.response:match("\n" .. name:gsub("%-", "%%-") .. ": ([^\n]*)")
		found[#found + 1] = name .. "=" .. tostring(value)
	end
	return table.concat(found, " ")
end

-- Downloads: progress, then the file table; the file holds the body.
results.expect()
local phases = {}
network.download(base .. "/large?size=300000", "GET", function(e)
	if phases[#phases] ~= e.phase then phases[#phases + 1] = e.phase end
	if e.phase == "ended" then
		local data = readFile(e.response.fullPath)
		add("download phases=" .. table.concat(phases, ",") .. " type=" .. e.responseType .. " filename=" ..
			e.response.filename .. " documents=" .. tostring(e.response.baseDirectory == system.DocumentsDirectory) ..
			" size=" .. tostring(data and #data) .. " path=" .. tostring(e.response.fullPath ==
			system.pathForFile("big.bin", system.DocumentsDirectory)))
		finish()
	end
end, { progress = true }, "big.bin")

-- The short form without params or directory, and system.ResourceDirectory.
results.expect()
network.download(base .. "/hello", "GET", function(e)
	add("download to resource directory saved in documents=" ..
		tostring(readFile(system.pathForFile("res.txt", system.DocumentsDirectory)) == "hello world"))
	finish()
end, "res.txt", system.ResourceDirectory)

-- A 404 delivers the page in memory and writes no file.
results.expect()
network.download(base .. "/status/404", "GET", function(e)
	add("download 404 status=" .. e.status .. " type=" .. e.responseType .. " response=" .. tostring(e.response) ..
		" file=" .. tostring(readFile(system.pathForFile("missing.txt", system.DocumentsDirectory))))
	finish()
end, "missing.txt")

-- Upload from a file with progress; the server echoes what it got.
local uploadPath = system.pathForFile("upload.bin", system.DocumentsDirectory)
writeFile(uploadPath, string.rep("0123456789", 20000))
results.expect()
local upPhases = {}
network.upload(base .. "/echo", "POST", function(e)
	if upPhases[#upPhases] ~= e.phase then upPhases[#upPhases + 1] = e.phase end
	if e.phase == "ended" then
		add("upload phases=" .. table.concat(upPhases, ",") .. " estimated=" .. e.bytesEstimated ..
			" transferred=" .. e.bytesTransferred .. " body=" .. tostring(e.response:sub(-200000) == readFile(uploadPath)) ..
			" " .. echoed(e, { "Content-Type", "Content-Length" }))
		finish()
	end
end, { progress = true }, "upload.bin", system.DocumentsDirectory, "application/x-test")

-- Header conversions.
results.expect()
network.request(base .. "/echo", "POST", function(e)
	add("headers " .. echoed(e, { "X-Int", "X-Float", "X-Yes", "X-No", "Content-Type", "Content-Length", "X-Table", "Expect", "Accept" }))
	finish()
end, { headers = { ["X-Int"] = 2, ["X-Float"] = 1.5, ["X-Yes"] = true, ["X-No"] = false, ["content-length"] = 99,
	["Content-Type"] = "text/plain", ["X-Table"] = {} }, body = "abc" })

-- A string body with another header but no Content-Type gets the text type;
-- with no headers at all it gets none from the engine.
results.expect()
network.request(base .. "/echo", "PUT", function(e)
	add("text body with headers " .. echoed(e, { "Content-Type", "Content-Length" }))
	finish()
end, { headers = { ["X-Other"] = "1" }, body = "hello" })
results.expect()
network.request(base .. "/echo", "POST", function(e)
	add("text body without headers " .. echoed(e, { "Content-Type", "Content-Length" }))
	finish()
end, { body = "hello" })
-- A charset is added only to the textual types the engine encodes.
for _, given in ipairs({ "application/octet-stream", "image/png", "application/json", "TEXT/CSV" }) do
	results.expect()
	network.request(base .. "/echo", "POST", function(e)
		add("text body typed " .. given .. " sent as " .. echoed(e, { "Content-Type" }))
		finish()
	end, { headers = { ["Content-Type"] = given }, body = "hello" })
end
-- A text body is encoded with the charset its Content-Type names.
results.expect()
network.request(base .. "/echo", "POST", function(e)
	add("latin1 body bytes=" .. #e.response:match("\n\n(.*)$") .. " " .. echoed(e, { "Content-Type" }))
	finish()
end, { headers = { ["Content-Type"] = "text/plain; charset=ISO-8859-1" }, body = "café" })
-- Bodies of other methods are not sent.
results.expect()
network.request(base .. "/echo", "GET", function(e)
	add("get body " .. echoed(e, { "Content-Length" }) .. " empty=" .. tostring(e.response:match("\n\n(.*)$") == ""))
	finish()
end, { body = "ignored" })

-- Parameter failures: nothing starts, nothing is returned.
add("unknown charset refused id=" .. tostring((network.request(base .. "/echo", "POST", nil,
	{ headers = { ["Content-Type"] = "text/plain; charset=x-unknown" }, body = "x" }))))
add("body file without Content-Type id=" .. tostring((network.request(base .. "/echo", "POST", nil,
	{ body = { filename = "upload.bin", baseDirectory = system.DocumentsDirectory } }))))
add("response outside documents id=" .. tostring((network.download(base .. "/hello", "GET", nil, "../escaped.txt"))))
add("absolute response id=" .. tostring((network.request(base .. "/hello", "GET", nil,
	{ response = { filename = "/tmp/absolute.txt" } }))))
add("escaped file exists=" .. tostring(readFile(system.pathForFile("", system.DocumentsDirectory) .. "/../escaped.txt") ~= nil))
add("body outside the game id=" .. tostring((network.request(base .. "/echo", "POST", nil,
	{ headers = { ["Content-Type"] = "text/plain" }, body = { filename = "file:///etc/hostname" } }))))
add("body with dot-dot id=" .. tostring((network.upload(base .. "/echo", "POST", nil, "../../x.bin",
	system.DocumentsDirectory, "text/plain"))))

-- A "file:///" body inside the documents directory is sent.
results.expect()
network.request(base .. "/echo", "POST", function(e)
	add("file url body sent=" .. tostring(e.response:sub(-200000) == readFile(uploadPath)))
	finish()
end, { headers = { ["Content-Type"] = "application/octet-stream" }, body = { filename = "file://" .. uploadPath } })

-- A failed request is logged without the URL's user-info and query.
results.expect()
network.request("http://user:secret@127.0.0.1:9/path?token=abc", function(e)
	add("failure url kept=" .. tostring(e.url == "http://user:secret@127.0.0.1:9/path?token=abc"))
	finish()
end)
