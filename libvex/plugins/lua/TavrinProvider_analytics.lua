-- The default "analytics" provider: a stub.
local newStub
--@STUB@
return newStub(..., "analytics", { "init", "logEvent" })
