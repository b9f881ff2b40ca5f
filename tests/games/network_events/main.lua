-- Phase order and fields of "networkRequest" events per progress direction,
-- with "progress" at most once per second, over a local server.
local base = os.getenv("PS_HTTP")
local results = require("results")

-- Download progress: began (status, headers), throttled progress, ended.
do
	results.expect()
	local phases, progressTimes, id = {}, {}, nil
	id = network.request(base .. "/chunked?n=6&delay=0.4", "GET", function(e)
		if #phases == 0 or phases[#phases] ~= e.phase then phases[#phases + 1] = e.phase end
		if e.phase == "began" then
			results.add("T: download began status=" .. e.status .. " estimated=" .. e.bytesEstimated ..
				" transferred=" .. e.bytesTransferred .. " headers=" .. tostring(e.responseHeaders["Transfer-Encoding"]) ..
				" response=" .. tostring(e.response) .. " sameId=" .. tostring(e.requestId == id))
		elseif e.phase == "progress" then
			progressTimes[#progressTimes + 1] = system.getTimer()
		else
			local spaced = true
			for i = 2, #progressTimes do
				if progressTimes[i] - progressTimes[i - 1] < 990 then spaced = false end
			end
			results.add("T: download phases " .. table.concat(phases, ",") .. " progress events " ..
				(#progressTimes >= 1 and #progressTimes <= 3 and "1-3" or tostring(#progressTimes)) ..
				" spaced=" .. tostring(spaced))
			results.add("T: download ended status=" .. e.status .. " transferred=" .. e.bytesTransferred ..
				" type=" .. e.responseType .. " length=" .. #e.response .. " isError=" .. tostring(e.isError) ..
				" name=" .. e.name .. " url=" .. (e.url == base .. "/chunked?n=6&delay=0.4" and "given" or e.url))
			results.finish()
		end
	end, { progress = "download" })
end

-- No progress: only "ended", with the response and its headers.
do
	results.expect()
	local phases = {}
	network.request(base .. "/hello", function(e)
		phases[#phases + 1] = e.phase
		results.add("T: plain phases " .. table.concat(phases, ",") .. " status=" .. e.status ..
			" response=" .. e.response .. " estimated=" .. e.bytesEstimated .. " length header=" ..
			e.responseHeaders["Content-Length"] .. " debug=" .. tostring(e.debug))
		results.finish()
	end)
end

-- Upload progress: began at once (before request returns), then ended; bytes are the body's.
do
	results.expect()
	local phases = {}
	local body = string.rep("u", 5000)
	local returned = false
	network.request(base .. "/echo", "POST", function(e)
		if e.phase == "began" then
			results.add("T: upload began before return=" .. tostring(not returned) .. " estimated=" ..
				e.bytesEstimated .. " status=" .. e.status)
		end
		if #phases == 0 or phases[#phases] ~= e.phase then phases[#phases + 1] = e.phase end
		if e.phase == "ended" then
			results.add("T: upload phases " .. table.concat(phases, ",") .. " status=" .. e.status ..
				" transferred=" .. e.bytesTransferred .. " estimated=" .. e.bytesEstimated ..
				" echoed=" .. tostring(e.response:sub(-5000) == body))
			results.finish()
		end
	end, { body = body, progress = "upload", bodyType = "binary" })
	returned = true
end

-- A table listener receives the events through its networkRequest method.
do
	results.expect()
	local listener = {}
	function listener:networkRequest(e)
		results.add("T: table listener self=" .. tostring(self == listener) .. " status=" .. e.status)
		results.finish()
	end
	network.request(base .. "/hello", "GET", listener)
end
