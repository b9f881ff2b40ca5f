-- Scenes: a menu, a game with a modal pause overlay, and a gallery built from
-- a scene file, moving between them with different effects.
local composer = require("composer")

display.setDefault("background", 0.08, 0.09, 0.12)

composer.gotoScene("menu")
