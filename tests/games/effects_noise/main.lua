-- Noise generators at the default shader precision, for a screenshot read
-- back by the test: perlinNoise on the left half, random on the right.
display.setDefault("background", 0, 0, 0)
local perlin = display.newRect(50, 50, 100, 100)
perlin.fill.effect = "generator.perlinNoise"
perlin.fill.effect.scale = 6
local random = display.newRect(150, 50, 100, 100)
random.fill.effect = "generator.random"
