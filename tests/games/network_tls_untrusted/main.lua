-- HTTPS against the local server with only the system's bundle: its
-- self-signed certificate is refused and nothing is delivered.
network.request(os.getenv("PS_HTTPS") .. "/hello", function(e)
	print("T: untrusted isError=" .. tostring(e.isError) .. " status=" .. e.status .. " response=" ..
		tostring(e.response:find("certificate") ~= nil))
	os.exit(0)
end)
