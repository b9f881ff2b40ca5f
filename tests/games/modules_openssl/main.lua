-- plugin.openssl: the require order of LuaSec's parts, then digests, HMACs and
-- ciphers against published vectors, big numbers, keys and certificates.
local ok, message = pcall(require, "plugin_luasec_ssl")
print("T: luasec before openssl " .. tostring(ok) .. " " .. message:match("^[^\n]*"))
-- Lua 5.1 remembers the failed load: a game that wants to try again forgets it.
package.loaded["plugin_luasec_ssl"] = nil
local openssl = require("plugin.openssl")
print("T: required twice " .. tostring(require("plugin.openssl") == openssl) .. " global " .. tostring(_G.openssl == openssl))
print("T: luasec after openssl " .. type(require("plugin_luasec_ssl")) .. " " .. type(require("plugin_luasec_https")))
print("T: luasec natives " .. type(package.loaded["plugin_luasec_ssl.core"]) .. " " .. type(package.loaded["plugin_luasec_ssl.context"]))
local version, luaVersion, sslVersion = openssl.version()
print("T: version " .. version .. " " .. luaVersion .. " " .. tostring(sslVersion:match("^OpenSSL 3") ~= nil))

local digest, hmac, cipher, hex = openssl.digest, openssl.hmac, openssl.cipher, openssl.hex
local function unhex(s) return hex(s, false) end

-- Digests: one shot, incremental, as methods and raw.
local million = string.rep("a", 1000)
for _, case in ipairs({
	{ "md5", "", "d41d8cd98f00b204e9800998ecf8427e" },
	{ "md5", "abc", "900150983cd24fb0d6963f7d28e17f72" },
	{ "sha1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d" },
	{ "sha224", "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7" },
	{ "sha256", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
	{ "sha256", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
	{ "SHA384", "abc", "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7" },
	{ "sha512", "abc", "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f" },
}) do
	local alg, input, expected = case[1], case[2], case[3]
	local oneShot = digest.digest(alg, input)
	local ctx = digest.new(alg)
	for i = 1, #input do ctx:update(input:sub(i, i)) end
	local incremental = ctx:final()
	local method = digest.get(alg):digest(input)
	local raw = digest.digest(alg, input, true)
	print("T: digest " .. alg .. " " .. #input .. " " .. tostring(oneShot == expected and incremental == expected and method == expected and hex(raw) == expected))
end
local ctx = digest.new("sha1")
for _ = 1, 1000 do ctx:update(million) end
print("T: digest sha1 million a " .. ctx:final())
print("T: digest context starts over " .. ctx:final("abc"))
print("T: digest info " .. digest.get("sha256"):info().size .. " " .. digest.get("sha256"):info().block_size)
print("T: unknown digest " .. tostring(select(2, pcall(digest.digest, "nosuch", "x"))))

-- HMACs (RFC 2202 and RFC 4231).
for _, case in ipairs({
	{ "md5", "Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738" },
	{ "sha1", "Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79" },
	{ "sha256", "Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843" },
	{ "sha512", "Jefe", "what do ya want for nothing?", "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737" },
	{ "sha256", string.rep("\11", 20), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7" },
	{ "sha256", string.rep("\170", 131), "Test Using Larger Than Block-Size Key - Hash Key First", "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54" },
	{ "sha256", "", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad" },
}) do
	local alg, key, data, expected = case[1], case[2], case[3], case[4]
	local h = hmac.new(alg, key)
	h:update(data:sub(1, 3))
	h:update(data:sub(4))
	local streamed = h:final()
	local again = h:final(data)
	print("T: hmac " .. alg .. " " .. #key .. " " .. tostring(hmac.hmac(alg, data, key) == expected and streamed == expected
		and again == expected and hex(hmac.digest(alg, data, key, true)) == expected))
end

-- Ciphers (FIPS-197, SP 800-38A): padding off for the single blocks.
for _, case in ipairs({
	{ "aes-128-ecb", "000102030405060708090a0b0c0d0e0f", "", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a" },
	{ "aes-256-ecb", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "", "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089" },
	{ "aes-128-cbc", "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f", "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51", "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2" },
	{ "aes-128-ctr", "2b7e151628aed2a6abf7158809cf4f3c", "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff", "6bc1bee22e409f96e93d7e117393172a", "874d6191b620e3261bef6864990db6ce" },
	{ "aes-192-cfb8", "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", "000102030405060708090a0b0c0d0e0f", "6bc1", "cda2" },
}) do
	local alg, key, iv, plain, expected = case[1], unhex(case[2]), unhex(case[3]), unhex(case[4]), case[5]
	local encrypted = cipher.encrypt(alg, plain, key, iv, false)
	local decrypted = cipher.decrypt(alg, unhex(expected), key, iv, false)
	local c = cipher.new(alg, true, key, iv, false)
	local streamed = c:update(plain:sub(1, 5)) .. c:update(plain:sub(6)) .. c:final()
	print("T: cipher " .. alg .. " " .. tostring(hex(encrypted) == expected and decrypted == plain and hex(streamed) == expected
		and hex(cipher.get(alg):encrypt(plain, key, iv, false)) == expected))
end
local key, iv = unhex("2b7e151628aed2a6abf7158809cf4f3c"), string.rep("\0", 16)
local padded = cipher.encrypt("aes-128-cbc", "sixteen bytes!!!", key, iv)
print("T: padded " .. #padded .. " " .. cipher.decrypt("aes-128-cbc", padded, key, iv))
print("T: wrong key " .. tostring(cipher.decrypt("aes-128-cbc", padded, string.rep("k", 16), iv)) .. " "
	.. tostring(select(2, cipher.decrypt("aes-128-cbc", padded, string.rep("k", 16), iv)) ~= nil))
print("T: no padding, partial block " .. tostring(cipher.encrypt("aes-128-cbc", "short", key, iv, false)))
print("T: cipher info " .. cipher.get("aes-256-cbc"):info().key_length .. " " .. cipher.get("aes-256-cbc"):info().iv_length)
print("T: unknown cipher " .. tostring(select(2, pcall(cipher.encrypt, "nosuch", "x", "k"))))

-- hex, base64, random.
print("T: hex " .. hex("\0\255 A") .. " " .. tostring(hex("00ff2041", false) == "\0\255 A"))
print("T: hex bad " .. tostring(select(2, pcall(hex, "0g", false))))
print("T: base64 " .. openssl.base64("hello, world!") .. " " .. openssl.base64("aGVsbG8sIHdvcmxkIQ==", false) .. " " .. openssl.base64(""))
print("T: base64 lines " .. tostring(openssl.base64(string.rep("x", 60), true, false):find("\n") ~= nil)
	.. " " .. #openssl.base64(openssl.base64(string.rep("x", 60), true, false), false))
local r1, r2 = openssl.random(16), openssl.random(16, true)
print("T: random " .. #r1 .. " " .. #r2 .. " " .. tostring(r1 ~= r2))

-- Big numbers.
local bn = openssl.bn
local big = bn.number(2) ^ 100
print("T: bn " .. tostring(big) .. " " .. bn.tohex(big) .. " " .. tostring(bn.powmod(4, 13, 497)) .. " " .. tostring(bn.number(48):gcd(18)))
print("T: bn ops " .. tostring(big - 1 + 2) .. " " .. tostring(-bn.number("123456789012345678901234567890") * 3) .. " " .. tostring(big % 1000) .. " " .. tostring(big / bn.number("0x10000000000000000")))
print("T: bn compare " .. tostring(bn.number(5) < bn.number(7)) .. " " .. tostring(bn.number("0x10") == bn.number(16)) .. " " .. bn.compare(3, 2))
print("T: bn prime " .. tostring(bn.isprime("2305843009213693951")) .. " " .. tostring(bn.isprime("2305843009213693953")))
print("T: bn errors " .. tostring(select(2, pcall(bn.div, 1, 0))) .. " / " .. tostring(select(2, pcall(bn.number, "12x"))) .. " / " .. tostring(select(2, pcall(bn.number, 1.5))))

-- Keys: sign and verify, export and read back.
local ec = openssl.pkey.new("ec")
local signature = ec:sign("message")
local public = openssl.pkey.read(ec:export(true, false))
print("T: ec " .. ec:parse().type .. " " .. ec:parse().bits .. " private " .. tostring(ec:is_private()) .. " " .. tostring(public:is_private()))
print("T: ec verify " .. tostring(public:verify("message", signature)) .. " " .. tostring(public:verify("messagE", signature)) .. " " .. tostring(ec:get_public():verify("message", signature, "sha256")))
print("T: ec pem " .. ec:export():match("^%-%-%-%-%-BEGIN [A-Z ]+%-%-%-%-%-") .. " " .. public:export():match("^%-%-%-%-%-BEGIN [A-Z ]+%-%-%-%-%-"))
local rsa = openssl.pkey.new("rsa", 1024)
local again = openssl.pkey.read(rsa:export(), true)
print("T: rsa " .. rsa:parse().bits .. " " .. tostring(rsa:get_public():verify("data", again:sign("data", "sha1"), "sha1")))
print("T: key read bad " .. tostring(openssl.pkey.read("not a key")))
print("T: key type bad " .. tostring(select(2, pcall(openssl.pkey.new, "dsa2"))))

-- Certificates: the test server's.
local f = assert(io.open(os.getenv("SSL_CERT_FILE"), "rb"))
local pem = f:read("*a")
f:close()
local cert = assert(openssl.x509.read(pem))
print("T: x509 " .. cert:subject() .. " " .. cert:issuer() .. " " .. cert:parse().version .. " " .. cert:pubkey():parse().type)
print("T: x509 hosts " .. tostring(cert:check_host("localhost")) .. " " .. tostring(cert:check_host("127.0.0.1")) .. " " .. tostring(cert:check_host("example.org")))
print("T: x509 der round trip " .. tostring(openssl.x509.read(cert:export(false)):export() == cert:export()))
print("T: x509 bad " .. tostring(openssl.x509.read("garbage")))
