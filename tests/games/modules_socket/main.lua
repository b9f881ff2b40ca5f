-- LuaSocket with no file on disk: HTTP against the suite's local server
-- (PS_HTTP), TCP and UDP over the loopback, mime, ltn12 and url.
local socket = require("socket")
local http = require("socket.http")
local ltn12 = require("ltn12")
local mime = require("mime")
local url = require("socket.url")
local base = os.getenv("PS_HTTP")

print("T: versions " .. socket._VERSION .. ", " .. mime._VERSION)

-- http.request: the string form, a POST through the table form, a status, a redirect.
local body, code = http.request(base .. "/hello")
print("T: get " .. tostring(code) .. " " .. tostring(body))

local chunks = {}
local ok, postCode, headers = http.request({
	url = base .. "/echo?x=1",
	method = "PUT",
	headers = { ["content-length"] = 9, ["x-game"] = "vex" },
	source = ltn12.source.string("some body"),
	sink = ltn12.sink.table(chunks),
})
local echoed = table.concat(chunks)
print("T: put " .. tostring(ok) .. " " .. postCode .. " " .. headers["content-type"])
print("T: echo request line " .. echoed:match("^[^\n]*"))
print("T: echo header " .. tostring(echoed:match("\n(x%-game: [^\n]*)")))
print("T: echo body " .. echoed:match("\n\n(.*)$"))
print("T: status " .. select(2, http.request(base .. "/status/404")))
print("T: redirect " .. table.concat({ http.request(base .. "/redirect") }, " ", 1, 2))
local large = http.request(base .. "/large?size=100000")
print("T: large " .. #large)

-- A port nobody listens on: refused, reported as a value.
local probe = assert(socket.bind("127.0.0.1", 0))
local _, freePort = probe:getsockname()
probe:close()
print("T: refused " .. tostring(select(2, http.request("http://127.0.0.1:" .. freePort .. "/"))))
print("T: bad url " .. tostring(select(2, http.request("nothing://x"))))

-- TCP over the loopback: lines, byte counts, a timeout and a closed peer.
local server = assert(socket.bind("127.0.0.1", 0))
local _, port = server:getsockname()
local client = assert(socket.connect("127.0.0.1", port))
local peer = assert(server:accept())
client:send("first line\r\nsecond\n12345")
print("T: tcp line " .. peer:receive("*l"))
print("T: tcp line " .. peer:receive())
print("T: tcp bytes " .. peer:receive(5))
peer:settimeout(0.05)
print("T: tcp timeout " .. table.concat({ tostring(peer:receive(1)) , select(2, peer:receive(1)) }, " "))
client:close()
local data, err, partial = peer:receive("*a")
print("T: tcp after close " .. tostring(data) .. " " .. tostring(err) .. " " .. tostring(partial))
peer:close()
server:close()
print("T: connect refused " .. tostring(select(2, socket.connect("127.0.0.1", freePort))))

-- UDP over the loopback.
local udpA = assert(socket.udp())
assert(udpA:setsockname("127.0.0.1", 0))
local _, udpPort = udpA:getsockname()
local udpB = assert(socket.udp())
assert(udpB:setpeername("127.0.0.1", udpPort))
udpB:send("datagram")
udpA:settimeout(1)
local datagram, from = udpA:receivefrom()
print("T: udp " .. datagram .. " from " .. from)
udpA:close()
udpB:close()

-- select on a listening socket with a waiting connection.
local listener = assert(socket.bind("127.0.0.1", 0))
local _, lport = listener:getsockname()
local c2 = socket.tcp()
c2:connect("127.0.0.1", lport)
local readable = socket.select({ listener }, nil, 1)
print("T: select " .. #readable .. " " .. tostring(readable[1] == listener))
c2:close()
listener:close()

-- mime and ltn12.
print("T: b64 " .. (mime.b64("hello, world!")) .. " " .. (mime.unb64("aGVsbG8sIHdvcmxkIQ==")))
print("T: qp " .. (mime.qp("caf\233 = ok")))
print("T: unqp " .. (mime.unqp("a=3Db=\r\nc")))
local encoded = {}
ltn12.pump.all(
	ltn12.source.string(string.rep("x", 100)),
	ltn12.sink.chain(ltn12.filter.chain(mime.encode("base64"), mime.wrap("base64", 20)), (ltn12.sink.table(encoded)))
)
local lines = {}
for line in table.concat(encoded):gmatch("[^\r\n]+") do
	lines[#lines + 1] = #line
end
print("T: wrapped base64 lines " .. table.concat(lines, " "))
local roundTrip = {}
ltn12.pump.all(ltn12.source.chain(ltn12.source.string(table.concat(encoded)), mime.decode("base64")), (ltn12.sink.table(roundTrip)))
print("T: round trip " .. tostring(table.concat(roundTrip) == string.rep("x", 100)))
print("T: normalize " .. (mime.eol(0, "a\nb\r\nc\rd", "|")))
local upper = ltn12.filter.cycle(function(ctx, chunk) return chunk and chunk:upper(), ctx end, nil)
local out = {}
ltn12.pump.all(ltn12.source.chain(ltn12.source.string("chain me"), upper), (ltn12.sink.table(out)))
print("T: ltn12 filter " .. table.concat(out))
print("T: ltn12 error " .. tostring(select(2, ltn12.pump.all(ltn12.source.error("broken"), ltn12.sink.null()))))

-- url.
local parsed = url.parse("http://user:pw@example.org:8080/a/b%20c?q=1#frag")
print("T: url " .. parsed.host .. " " .. parsed.port .. " " .. parsed.path .. " " .. parsed.query .. " " .. parsed.fragment .. " " .. parsed.user)
print("T: url absolute " .. url.absolute("http://a/b/c/d;p?q", "../g"))
print("T: url escape " .. url.escape("a b&c/é") .. " " .. url.unescape("a%20b"))
print("T: preload " .. tostring(package.preload["socket.core"] ~= nil) .. " " .. tostring(package.preload["mime.core"] ~= nil))
