-- Downloads BENCH_N files of BENCH_SIZE bytes, BENCH_PARALLEL at a time, and
-- reports the total time and the frame intervals while they ran.
local base = os.getenv("BENCH_URL")
local total = tonumber(os.getenv("BENCH_N") or "1000")
local parallel = tonumber(os.getenv("BENCH_PARALLEL") or "50")
local size = tonumber(os.getenv("BENCH_SIZE") or "65536")

local started = system.getTimer()
local nextIndex, done, failed = 1, 0, 0
local frames, sum, longest, last = 0, 0, 0, nil

Runtime:addEventListener("enterFrame", function()
	local now = system.getTimer()
	if last then
		local interval = now - last
		frames, sum = frames + 1, sum + interval
		if interval > longest then longest = interval end
	end
	last = now
end)

local start
local function ended(e)
	if e.phase ~= "ended" then return end
	done = done + 1
	if e.isError or e.status ~= 200 then failed = failed + 1 end
	if nextIndex <= total then
		start()
	elseif done == total then
		print(string.format("RESULT total_ms=%.0f frames=%d mean_frame_ms=%.1f max_frame_ms=%.1f failed=%d",
			system.getTimer() - started, frames, frames > 0 and sum / frames or 0, longest, failed))
		os.exit(0)
	end
end

function start()
	local i = nextIndex
	nextIndex = nextIndex + 1
	network.download(base .. "/large?size=" .. size .. "&i=" .. i, "GET", ended,
		"f" .. (i % parallel) .. ".bin", system.TemporaryDirectory)
end

for _ = 1, math.min(parallel, total) do
	start()
end
