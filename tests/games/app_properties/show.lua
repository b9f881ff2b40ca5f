-- Prints "T: label -> values" with strings quoted; "(nothing)" for no values.
local function describe(v)
	if type(v) == "string" then
		return string.format("%q", v)
	end
	return tostring(v)
end

return function(label, ...)
	local n = select("#", ...)
	local parts = {}
	for i = 1, n do
		parts[i] = describe((select(i, ...)))
	end
	print("T: " .. label .. " -> " .. (n == 0 and "(nothing)" or table.concat(parts, ", ")))
end
