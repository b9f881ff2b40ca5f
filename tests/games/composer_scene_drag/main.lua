-- A scene-file body with hasJoint follows a touch through a touch joint,
-- which goes when the touch ends; the body flags come from the file.
local composer = require("composer")
composer.gotoScene("lv.drag")
local ball = composer.getScene("lv.drag"):getObjectByName("ball")
print(string.format("T: body %s bullet %s damping %g", ball.bodyType, tostring(ball.isBullet), ball.linearDamping))
Runtime:addEventListener("lateUpdate", function(event)
    local f = event.frame
    if f == 2 or f == 5 or f == 15 or f == 25 then
        local place = "at the start"
        if math.abs(ball.x - 200) < 2 and math.abs(ball.y - 200) < 2 then
            place = "at the touch"
        elseif ball.x > 101 and ball.y > 101 then
            place = "on its way"
        end
        print(string.format("T: frame %d %s, dragged %s", f, place, tostring(ball._dragJoint ~= nil)))
    end
end)
