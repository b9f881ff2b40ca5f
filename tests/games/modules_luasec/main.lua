-- plugin_luasec_https against the suite's local TLS server, whose certificate
-- names localhost only and is trusted through SSL_CERT_FILE.
local openssl = require("plugin.openssl")
local https = require("plugin_luasec_https")
local http = require("socket.http")
local ltn12 = require("ltn12")
local port = os.getenv("PS_HTTPS_PORT")
local base = "https://localhost:" .. port
-- A fault shows in seconds, not after the default minute.
https.TIMEOUT, http.TIMEOUT = 10, 10

local body, code = https.request(base .. "/hello")
print("T: trusted " .. tostring(code) .. " " .. tostring(body))
local echoed = https.request(base .. "/echo", "a=1&b=2")
print("T: post " .. echoed:match("^[^\n]*") .. " " .. echoed:match("\n\n(.*)$"))

-- The same server by its address: the certificate does not name it.
print("T: address " .. table.concat({ tostring(https.request("https://127.0.0.1:" .. port .. "/hello")) }, " ")
	.. " " .. tostring(select(2, https.request("https://127.0.0.1:" .. port .. "/hello"))))

-- A game's own parameters decide: another bundle fails, verify = "none" passes.
local function fetch(params)
	local chunks = {}
	params.url = base .. "/hello"
	params.sink = ltn12.sink.table(chunks)
	local ok, result = https.request(params)
	return tostring(ok) .. " " .. tostring(result) .. (ok and (" " .. table.concat(chunks)) or "")
end
print("T: system bundle " .. fetch({ cafile = "/etc/ssl/certs/ca-certificates.crt" }))
print("T: verify none " .. fetch({ verify = "none", cafile = "/etc/ssl/certs/ca-certificates.crt" }))
print("T: missing bundle " .. fetch({ cafile = "/nonexistent/bundle.pem" }))

-- LuaSocket's http module hands https URLs to the same module.
local viaHttp, httpCode = http.request(base .. "/hello")
print("T: socket.http " .. tostring(httpCode) .. " " .. tostring(viaHttp))
