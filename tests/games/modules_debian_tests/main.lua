-- The test scripts shipped with the LPeg (with re) and LuaFileSystem sources,
-- run against the engine's core; each raises an error on a failed check.
for _, script in ipairs({ "lpeg_test.lua", "lfs_test.lua" }) do
	local ok, message = pcall(dofile, script)
	print("T: " .. script .. " " .. (ok and "passed" or ("failed: " .. tostring(message))))
end
