-- The network library's Lua half: the user-facing functions with their
-- argument checks. The native half adds request_native, cancel,
-- getConnectionStatus and setStatusListener to the table this chunk returns.

local Library = require("TavrinLibrary")

local lib = Library:new({ name = "network", publisherId = "org.playshell" })

local type, tostring, error, print, pairs = type, tostring, error, print, pairs
local upper = string.upper

local standardMethods = { GET = true, PUT = true, POST = true, HEAD = true, DELETE = true, PATCH = true }
local warnedMethods = {}

-- Raises at the game's call: level is the game's, counted from this function.
local function check(fname, value, name, expected, allowed, level)
	if value ~= nil and not allowed[type(value)] then
		error(fname .. ": '" .. name .. "' parameter must be " .. expected .. " (got " .. type(value) .. ")", level or 4)
	end
end

local isString = { string = true }
local isListener = { ["function"] = true, table = true }
local isTable = { table = true }
local isUserdata = { userdata = true }

local function checkCommon(fname, url, method, listener, params)
	if type(url) ~= "string" then
		error(fname .. ": 'url' parameter must be a string (got " .. type(url) .. ")", 3)
	end
	check(fname, method, "method", "a string", isString)
	check(fname, listener, "listener", "a function", isListener)
	check(fname, params, "params", "a table", isTable)
end

local function checkFile(fname, filename, baseDirectory)
	check(fname, filename, "filename", "a string", isString)
	check(fname, baseDirectory, "baseDirectory", "a system directory constant", isUserdata)
end

local function start(fname, url, method, listener, params)
	method = method and upper(method) or "GET"
	if not standardMethods[method] and not warnedMethods[method] then
		warnedMethods[method] = true
		print("WARNING: nonstandard " .. fname .. " method \"" .. method .. "\" may require custom HTTP headers")
	end
	return lib.request_native(url, method, listener, params)
end

function lib.request(url, method, listener, params)
	-- request(url, listener[, params]): GET, and the function is the listener.
	if type(method) == "function" or type(method) == "table" then
		method, listener, params = nil, method, listener
	end
	checkCommon("network.request", url, method, listener, params)
	return start("network.request", url, method, listener, params)
end

function lib.download(url, method, listener, params, filename, baseDirectory)
	if type(params) == "string" then
		params, filename, baseDirectory = nil, params, filename
	end
	checkCommon("network.download", url, method, listener, params)
	checkFile("network.download", filename, baseDirectory)
	params = params or {}
	params.progress = params.progress and "download" or nil
	params.response = params.response or {}
	params.response.filename = filename
	baseDirectory = baseDirectory or system.DocumentsDirectory
	if baseDirectory == system.ResourceDirectory then
		print("WARNING: network.download() cannot save to system.ResourceDirectory, using system.DocumentsDirectory instead")
		baseDirectory = system.DocumentsDirectory
	end
	params.response.baseDirectory = baseDirectory
	return start("network.download", url, method, listener, params)
end

function lib.upload(url, method, listener, params, filename, baseDirectory, contentType)
	if type(params) == "string" then
		params, filename, baseDirectory, contentType = nil, params, filename, baseDirectory
	end
	if type(baseDirectory) == "string" then
		baseDirectory, contentType = nil, baseDirectory
	end
	checkCommon("network.upload", url, method, listener, params)
	checkFile("network.upload", filename, baseDirectory)
	check("network.upload", contentType, "contentType", "a string", isString, 3)
	params = params or {}
	params.progress = params.progress and "upload" or nil
	params.body = params.body or {}
	params.body.filename = filename
	params.body.baseDirectory = baseDirectory
	if contentType then
		params.headers = params.headers or {}
		params.headers["Content-Type"] = contentType
	end
	return start("network.upload", url, method or "POST", listener, params)
end

function lib.setStatusListener()
	print("WARNING: network.setStatusListener() is not supported on this platform")
end

-- Status events of the platform's own monitors go to Runtime's listeners.
function lib._dispatchStatus(address, event)
	if Runtime then
		Runtime:dispatchEvent(event)
	end
end

function _network_pathForFile(filename, baseDirectory)
	local isResourceFile = baseDirectory == nil or baseDirectory == system.ResourceDirectory
	return system.pathForFile(filename, baseDirectory), isResourceFile
end

return lib
