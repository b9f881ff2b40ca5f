-- The default "gameNetwork" provider: a stub.
local newStub
--@STUB@
return newStub(..., "gameNetwork", { "init", "request", "show" })
