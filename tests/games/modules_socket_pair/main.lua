-- LuaSocket's own client/server test pair (testsrvr.lua and testclnt.lua beside
-- this file) over a LuaSocket core built with LUASOCKET_DEBUG, shipped in
-- Frameworks as "luasocket.debug": it takes the place of the built-in
-- socket.core, under the socket module the engine embeds.
-- PS_SOCKET_ROLE: "server" (listens on a free port of 127.0.0.1 and prints
-- "T: listening on <port>") or "client" (connects to PS_SOCKET_PORT).
local role = os.getenv("PS_SOCKET_ROLE")

package.loaded["socket.core"], package.loaded.socket = nil, nil
package.preload["socket.core"] = function(...)
	return require "luasocket.debug"
end
local socket = require "socket"
print("T: debug core " .. tostring(socket._DEBUG == true) .. ", " .. socket._VERSION)

local function run(script)
	local f = assert(io.open(system.pathForFile(script, system.ResourceDirectory), "rb"))
	local source = f:read("*a")
	f:close()
	return assert(loadstring(source, "@" .. script))()
end

-- The scripts' configuration is global.
host = "127.0.0.1"
if role == "server" then
	port = "0"
	local bind = socket.bind
	socket.bind = function(...)
		local server, message = bind(...)
		if server then
			socket.bind = bind
			local _, bound = server:getsockname()
			print("T: listening on " .. bound)
		end
		return server, message
	end
	-- The client ends the server with os.exit(); anything else is a failure.
	local ok, message = pcall(run, "testsrvr.lua")
	print("T: testsrvr.lua failed: " .. tostring(message))
	os.exit(1)
elseif role == "client" then
	port = assert(os.getenv("PS_SOCKET_PORT"), "PS_SOCKET_PORT is not set")
	-- testclnt.lua reports a failed check with os.exit() (status 0).
	local exit = os.exit
	os.exit = function(status)
		error("os.exit(" .. tostring(status) .. ")", 0)
	end
	local ok, message = pcall(run, "testclnt.lua")
	os.exit = exit
	print("T: testclnt.lua " .. (ok and "passed" or ("failed: " .. tostring(message))))
else
	print("T: PS_SOCKET_ROLE must be server or client")
end
