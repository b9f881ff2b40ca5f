local M = {}

function M.move(object)
    object.x = object.x + 1 local place = here()
    return place
end

return M
