-- Download: fetches a picture from a local server with a progress bar, then
-- shows it. Run it with samples/download/run.sh, which serves the picture on
-- 127.0.0.1 and passes its address in DOWNLOAD_URL.
display.setDefault("background", 0.1, 0.12, 0.16)

local cx, cy = display.contentCenterX, display.contentCenterY
local barWidth = 240

display.newText("Download", cx, 40, native.systemFontBold, 24)
local track = display.newRect(cx, cy + 150, barWidth, 14)
track:setFillColor(0.25, 0.28, 0.34)
local bar = display.newRect(cx - barWidth / 2, cy + 150, 1, 14)
bar.anchorX = 0
bar:setFillColor(0.25, 0.7, 1)
local status = display.newText("", cx, cy + 180, native.systemFont, 14)

local url = os.getenv("DOWNLOAD_URL")
if not url then
	status.text = "Start it with samples/download/run.sh"
	print("Download ready (no server given)")
	return
end

status.text = "Connecting..."
network.download(url, "GET", function(event)
	if event.phase == "began" then
		status.text = "Downloading..."
	elseif event.phase == "progress" then
		if event.bytesEstimated > 0 then
			bar.width = math.max(1, barWidth * event.bytesTransferred / event.bytesEstimated)
		end
		status.text = event.bytesTransferred .. " bytes"
	elseif event.phase == "ended" then
		if event.isError or event.status ~= 200 then
			status.text = "Failed: " .. tostring(event.response)
			print("Download failed")
			return
		end
		bar.width = barWidth
		local picture = display.newImage(event.response.filename, event.response.baseDirectory, cx, cy - 10)
		if picture then
			local scale = math.min(260 / picture.width, 240 / picture.height, 1)
			picture:scale(scale, scale)
		end
		status.text = "Done: " .. event.bytesTransferred .. " bytes"
		print("Download shown")
	end
end, { progress = true }, "picture.png", system.TemporaryDirectory)
print("Download ready")
