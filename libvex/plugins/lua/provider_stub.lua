-- Included by the default providers of the libraries this platform does not
-- carry: a provider class whose every function only says so.
newStub = function(moduleName, libraryName, functions, fields)
	local Provider = require("TavrinProvider")
	local Stub = Provider:newClass(moduleName)
	Stub.isStub = true
	local message = "WARNING: The '" .. libraryName .. "' library is not available on this platform."
	for _, name in ipairs(functions) do
		Stub[name] = function()
			print(message)
		end
	end
	for key, value in pairs(fields or {}) do
		Stub[key] = value
	end
	return Stub
end
