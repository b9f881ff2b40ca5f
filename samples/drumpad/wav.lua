-- Writes 16-bit PCM WAV files from Lua (the drum pad's sounds, and the audio
-- tests' too).
local M = {}

local function u16(n)
    return string.char(n % 256, math.floor(n / 256) % 256)
end

local function u32(n)
    return string.char(n % 256, math.floor(n / 256) % 256, math.floor(n / 65536) % 256,
        math.floor(n / 16777216) % 256)
end

-- frames frames of f(i) (from -1 to 1) in every channel, at rate Hz.
function M.write(path, rate, frames, f, channels)
    channels = channels or 1
    local parts = {}
    for i = 0, frames - 1 do
        local s = math.floor(f(i) * 32767 + 0.5)
        if s < 0 then s = s + 65536 end
        local sample = u16(s)
        for _ = 1, channels do
            parts[#parts + 1] = sample
        end
    end
    local data = table.concat(parts)
    local file = assert(io.open(path, "wb"))
    file:write("RIFF", u32(36 + #data), "WAVE", "fmt ", u32(16), u16(1), u16(channels), u32(rate),
        u32(rate * 2 * channels), u16(2 * channels), u16(16), "data", u32(#data), data)
    file:close()
    return path
end

-- A sine of freq Hz lasting ms milliseconds, in the temporary directory.
function M.tone(name, ms, freq, amplitude, rate)
    rate = rate or 44100
    amplitude = amplitude or 0.5
    local path = system.pathForFile(name, system.TemporaryDirectory)
    return M.write(path, rate, math.floor(rate * ms / 1000 + 0.5), function(i)
        return amplitude * math.sin(2 * math.pi * freq * i / rate)
    end)
end

return M
