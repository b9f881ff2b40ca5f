-- The default "ads" provider: a stub.
local newStub
--@STUB@
return newStub(..., "ads", { "init", "show", "hide", "height", "load", "isLoaded" },
	{ testAppId = "No_TestAppId_Exists" })
