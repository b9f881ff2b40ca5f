-- easing: interpolation functions for transitions. Each takes (t, tMax,
-- start, delta): the elapsed time, the total time, the start value and the
-- change, and returns the value at time t. The elastic functions take an
-- amplitude and a period after those, the back functions an overshoot.

local sin, cos, asin, sqrt, abs, pi = math.sin, math.cos, math.asin, math.sqrt, math.abs, math.pi

local easing = {}

function easing.linear(t, tMax, start, delta)
	return delta * t / tMax + start
end

-- Powers: in, out and in-out of degree 2 to 5.

function easing.inQuad(t, tMax, start, delta)
	local r = t / tMax
	return delta * r * r + start
end

function easing.outQuad(t, tMax, start, delta)
	local r = t / tMax
	return -delta * r * (r - 2) + start
end

function easing.inOutQuad(t, tMax, start, delta)
	local r = t * 2 / tMax
	if r < 1 then
		return delta / 2 * r * r + start
	end
	return -delta / 2 * ((r - 1) * (r - 3) - 1) + start
end

function easing.inCubic(t, tMax, start, delta)
	local r = t / tMax
	return delta * r * r * r + start
end

function easing.outCubic(t, tMax, start, delta)
	local q = t / tMax - 1
	return delta * (q * q * q + 1) + start
end

function easing.inOutCubic(t, tMax, start, delta)
	local r = t * 2 / tMax
	if r < 1 then
		return delta / 2 * r * r * r + start
	end
	r = r - 2
	return delta / 2 * (r * r * r + 2) + start
end

function easing.inQuart(t, tMax, start, delta)
	local r = t / tMax
	return delta * r * r * r * r + start
end

function easing.outQuart(t, tMax, start, delta)
	local q = t / tMax - 1
	return -delta * (q * q * q * q - 1) + start
end

function easing.inOutQuart(t, tMax, start, delta)
	local r = t * 2 / tMax
	if r < 1 then
		return delta / 2 * r * r * r * r + start
	end
	r = r - 2
	return -delta / 2 * (r * r * r * r - 2) + start
end

function easing.inQuint(t, tMax, start, delta)
	local r = t / tMax
	return delta * r * r * r * r * r + start
end

function easing.outQuint(t, tMax, start, delta)
	local q = t / tMax - 1
	return delta * (q * q * q * q * q + 1) + start
end

function easing.inOutQuint(t, tMax, start, delta)
	local r = t * 2 / tMax
	if r < 1 then
		return delta / 2 * r * r * r * r * r + start
	end
	r = r - 2
	return delta / 2 * (r * r * r * r * r + 2) + start
end

-- Sine

function easing.inSine(t, tMax, start, delta)
	return -delta * cos(t / tMax * (pi / 2)) + delta + start
end

function easing.outSine(t, tMax, start, delta)
	return delta * sin(t / tMax * (pi / 2)) + start
end

function easing.inOutSine(t, tMax, start, delta)
	return -delta / 2 * (cos(pi * t / tMax) - 1) + start
end

-- Exponential: exact at the ends.

function easing.inExpo(t, tMax, start, delta)
	if t == 0 then
		return start
	end
	return delta * 2 ^ (10 * (t / tMax - 1)) + start - delta * 0.001
end

function easing.outExpo(t, tMax, start, delta)
	if t == tMax then
		return start + delta
	end
	return delta * (1 - 2 ^ (-10 * t / tMax)) + start
end

function easing.inOutExpo(t, tMax, start, delta)
	if t == 0 then
		return start
	end
	if t == tMax then
		return start + delta
	end
	local r = t * 2 / tMax
	if r < 1 then
		return delta / 2 * 2 ^ (10 * (r - 1)) + start - delta * 0.0005
	end
	return delta / 2 * 1.0005 * (2 - 2 ^ (-10 * (r - 1))) + start
end

-- Circular

function easing.inCirc(t, tMax, start, delta)
	local r = t / tMax
	return -delta * (sqrt(1 - r * r) - 1) + start
end

function easing.outCirc(t, tMax, start, delta)
	local q = t / tMax - 1
	return delta * sqrt(1 - q * q) + start
end

function easing.inOutCirc(t, tMax, start, delta)
	local r = t * 2 / tMax
	if r < 1 then
		return -delta / 2 * (sqrt(1 - r * r) - 1) + start
	end
	r = r - 2
	return delta / 2 * (sqrt(1 - r * r) + 1) + start
end

-- Elastic: amplitude a and period p. An amplitude missing or below the size
-- of the change is the change itself.

local function elasticShape(delta, a, p)
	if a == nil or a < abs(delta) then
		return delta, p / 4
	end
	return a, p / (2 * pi) * asin(delta / a)
end

function easing.inElastic(t, tMax, start, delta, a, p)
	if t == 0 then
		return start
	end
	local r = t / tMax
	if r == 1 then
		return start + delta
	end
	p = p or tMax * 0.3
	local s
	a, s = elasticShape(delta, a, p)
	r = r - 1
	return -(a * 2 ^ (10 * r) * sin((r * tMax - s) * (2 * pi) / p)) + start
end

function easing.outElastic(t, tMax, start, delta, a, p)
	if t == 0 then
		return start
	end
	local r = t / tMax
	if r == 1 then
		return start + delta
	end
	p = p or tMax * 0.3
	local s
	a, s = elasticShape(delta, a, p)
	return a * 2 ^ (-10 * r) * sin((r * tMax - s) * (2 * pi) / p) + delta + start
end

function easing.inOutElastic(t, tMax, start, delta, a, p)
	if t == 0 then
		return start
	end
	local r = t * 2 / tMax
	if r == 2 then
		return start + delta
	end
	p = p or tMax * 0.45
	local s
	a, s = elasticShape(delta, a, p)
	r = r - 1
	if r < 0 then
		return -0.5 * (a * 2 ^ (10 * r) * sin((r * tMax - s) * (2 * pi) / p)) + start
	end
	return a * 2 ^ (-10 * r) * sin((r * tMax - s) * (2 * pi) / p) * 0.5 + delta + start
end

-- Back: overshoot s.

function easing.inBack(t, tMax, start, delta, s)
	s = s or 1.70158
	local r = t / tMax
	return delta * r * r * ((s + 1) * r - s) + start
end

function easing.outBack(t, tMax, start, delta, s)
	s = s or 1.70158
	local q = t / tMax - 1
	return delta * (q * q * ((s + 1) * q + s) + 1) + start
end

function easing.inOutBack(t, tMax, start, delta, s)
	s = (s or 1.70158) * 1.525
	local r = t * 2 / tMax
	if r < 1 then
		return delta / 2 * (r * r * ((s + 1) * r - s)) + start
	end
	r = r - 2
	return delta / 2 * (r * r * ((s + 1) * r + s) + 2) + start
end

-- Bounce

function easing.outBounce(t, tMax, start, delta)
	local r = t / tMax
	local k = 7.5625
	if r < 1 / 2.75 then
		return delta * (k * r * r) + start
	elseif r < 2 / 2.75 then
		r = r - 1.5 / 2.75
		return delta * (k * r * r + 0.75) + start
	elseif r < 2.5 / 2.75 then
		r = r - 2.25 / 2.75
		return delta * (k * r * r + 0.9375) + start
	end
	r = r - 2.625 / 2.75
	return delta * (k * r * r + 0.984375) + start
end

local outBounce = easing.outBounce

function easing.inBounce(t, tMax, start, delta)
	return delta - outBounce(tMax - t, tMax, 0, delta) + start
end

local inBounce = easing.inBounce

function easing.inOutBounce(t, tMax, start, delta)
	if t < tMax / 2 then
		return inBounce(t * 2, tMax, 0, delta) * 0.5 + start
	end
	return outBounce(t * 2 - tMax, tMax, 0, delta) * 0.5 + delta * 0.5 + start
end

-- Out-in: the out function over the first half of the change, the in
-- function over the second.

local function outIn(outFunction, inFunction)
	return function(t, tMax, start, delta, ...)
		if t < tMax / 2 then
			return outFunction(t * 2, tMax, start, delta / 2, ...)
		end
		return inFunction(t * 2 - tMax, tMax, start + delta / 2, delta / 2, ...)
	end
end

for _, family in ipairs({ "Quad", "Cubic", "Quart", "Quint", "Sine", "Expo", "Circ", "Elastic", "Back", "Bounce" }) do
	easing["outIn" .. family] = outIn(easing["out" .. family], easing["in" .. family])
end

-- There and back within the time.
function easing.continuousLoop(t, tMax, start, delta)
	local r = t / tMax
	if r < 0.5 then
		return start + delta * r * 2
	end
	return start + delta * (1 - r) * 2
end

return easing
