-- 32 streams of one file, each on its own channel, looping.
for i = 1, 32 do
    local stream = audio.loadStream("loop.wav")
    audio.play(stream, {loops = -1})
end
print("STREAMING", audio.usedChannels)
