-- HTTPS against the local server whose certificate SSL_CERT_FILE names: the
-- peer and the host name are verified (the certificate names localhost only,
-- so the same server reached by its address is refused).
local base = os.getenv("PS_HTTPS")
local port = os.getenv("PS_HTTPS_PORT")
local pending, lines = 0, {}
local function get(name, url)
	pending = pending + 1
	network.request(url, function(e)
		lines[#lines + 1] = "T: " .. name .. " isError=" .. tostring(e.isError) .. " status=" .. e.status ..
			(e.isError and "" or " " .. e.response)
		pending = pending - 1
		if pending == 0 then
			table.sort(lines)
			for _, line in ipairs(lines) do print(line) end
			os.exit(0)
		end
	end)
end
get("trusted name", "https://localhost:" .. port .. "/hello")
get("name not in the certificate", base .. "/hello")
