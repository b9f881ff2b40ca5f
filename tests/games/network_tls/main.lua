-- HTTPS against the local server whose certificate SSL_CERT_FILE names: the
-- peer and the host name are verified (the certificate names localhost only,
-- so the same server reached by its address is refused).
local base = os.getenv("PS_HTTPS")
local port = os.getenv("PS_HTTPS_PORT")
local results = require("results")
local function get(name, url)
	results.expect()
	network.request(url, function(e)
		results.add("T: " .. name .. " isError=" .. tostring(e.isError) .. " status=" .. e.status ..
			(e.isError and "" or " " .. e.response))
		results.finish()
	end)
end
get("trusted name", "https://localhost:" .. port .. "/hello")
get("name not in the certificate", base .. "/hello")
