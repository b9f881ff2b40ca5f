-- With SSL_CERT_FILE empty the system's bundle decides, and it does not trust
-- the suite server's self-made certificate.
require("plugin.openssl")
local https = require("plugin_luasec_https")
local body, err = https.request("https://localhost:" .. os.getenv("PS_HTTPS_PORT") .. "/hello")
print("T: untrusted " .. tostring(body) .. " " .. tostring(err))
