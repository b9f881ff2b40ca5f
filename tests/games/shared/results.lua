-- Lines reported by requests that end in any order: expect() when one starts,
-- add(line) for what it saw, finish() when it ends; after the last one the
-- lines are printed sorted and the game ends.
local results = { pending = 0, lines = {} }

function results.expect()
	results.pending = results.pending + 1
end

function results.add(line)
	results.lines[#results.lines + 1] = line
end

function results.finish()
	results.pending = results.pending - 1
	if results.pending == 0 then
		table.sort(results.lines)
		for _, line in ipairs(results.lines) do print(line) end
		os.exit(0)
	end
end

return results
