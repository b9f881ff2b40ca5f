-- The content size and scale mode come from the test (FIT_WIDTH, FIT_HEIGHT,
-- FIT_SCALE); without FIT_WIDTH the game has no content size.
local width = tonumber(os.getenv("FIT_WIDTH"))
application = {
    content = width and {
        width = width,
        height = tonumber(os.getenv("FIT_HEIGHT")),
        scale = os.getenv("FIT_SCALE"),
    } or nil,
}
