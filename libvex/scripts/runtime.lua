-- Helpers of the display's configuration reader.

-- { ["@2x"] = 1.5, ... } -> { {scale = 1.5, suffix = "@2x"}, ... } sorted by
-- ascending scale; nil when the table holds no suffix/scale pair.
function _createImageSuffixTable(t)
	if type(t) ~= "table" then
		return nil
	end
	local result
	for suffix, scale in pairs(t) do
		if type(suffix) == "string" and type(scale) == "number" and scale == scale then
			result = result or {}
			result[#result + 1] = { scale = scale, suffix = suffix }
		end
	end
	if result then
		table.sort(result, function(a, b)
			if a.scale ~= b.scale then
				return a.scale < b.scale
			end
			return a.suffix < b.suffix
		end)
	end
	return result
end
