-- The frames of every widget theme's sheet (drawn by tools/widget-themes.py):
-- a function making a fresh sheet-information table.
return function()
	local SheetInfo = {}

	SheetInfo.sheet = {
		frames = {
			{ x = 288, y = 257, width = 8, height = 8 }, -- button_bottomLeft
			{ x = 298, y = 257, width = 8, height = 8 }, -- button_bottomMiddle
			{ x = 308, y = 257, width = 8, height = 8 }, -- button_bottomRight
			{ x = 318, y = 257, width = 8, height = 8 }, -- button_middle
			{ x = 328, y = 257, width = 8, height = 8 }, -- button_middleLeft
			{ x = 338, y = 257, width = 8, height = 8 }, -- button_middleRight
			{ x = 348, y = 257, width = 8, height = 8 }, -- button_over_bottomLeft
			{ x = 358, y = 257, width = 8, height = 8 }, -- button_over_bottomMiddle
			{ x = 368, y = 257, width = 8, height = 8 }, -- button_over_bottomRight
			{ x = 378, y = 257, width = 8, height = 8 }, -- button_over_middle
			{ x = 388, y = 257, width = 8, height = 8 }, -- button_over_middleLeft
			{ x = 398, y = 257, width = 8, height = 8 }, -- button_over_middleRight
			{ x = 408, y = 257, width = 8, height = 8 }, -- button_over_topLeft
			{ x = 418, y = 257, width = 8, height = 8 }, -- button_over_topMiddle
			{ x = 428, y = 257, width = 8, height = 8 }, -- button_over_topRight
			{ x = 438, y = 257, width = 8, height = 8 }, -- button_topLeft
			{ x = 448, y = 257, width = 8, height = 8 }, -- button_topMiddle
			{ x = 458, y = 257, width = 8, height = 8 }, -- button_topRight
			{ x = 32, y = 257, width = 24, height = 24 }, -- checkbox_off
			{ x = 58, y = 257, width = 24, height = 24 }, -- checkbox_on
			{ x = 2, y = 2, width = 8, height = 222 }, -- picker_background
			{ x = 89, y = 2, width = 8, height = 40 }, -- picker_bottomFade
			{ x = 468, y = 257, width = 8, height = 8 }, -- picker_bottomLeft
			{ x = 478, y = 257, width = 8, height = 8 }, -- picker_bottomMiddle
			{ x = 488, y = 257, width = 8, height = 8 }, -- picker_bottomRight
			{ x = 498, y = 257, width = 8, height = 8 }, -- picker_middle
			{ x = 2, y = 287, width = 8, height = 8 }, -- picker_middleLeft
			{ x = 12, y = 287, width = 8, height = 8 }, -- picker_middleRight
			{ x = 91, y = 287, width = 8, height = 2 }, -- picker_middleSpanBottom
			{ x = 101, y = 287, width = 8, height = 2 }, -- picker_middleSpanTop
			{ x = 12, y = 2, width = 8, height = 222 }, -- picker_overlay
			{ x = 22, y = 2, width = 2, height = 222 }, -- picker_separator
			{ x = 99, y = 2, width = 8, height = 40 }, -- picker_topFade
			{ x = 22, y = 287, width = 8, height = 8 }, -- picker_topLeft
			{ x = 32, y = 287, width = 8, height = 8 }, -- picker_topMiddle
			{ x = 42, y = 287, width = 8, height = 8 }, -- picker_topRight
			{ x = 52, y = 287, width = 4, height = 6 }, -- progress_innerLeft
			{ x = 58, y = 287, width = 4, height = 6 }, -- progress_innerMiddle
			{ x = 64, y = 287, width = 4, height = 6 }, -- progress_innerRight
			{ x = 168, y = 257, width = 6, height = 10 }, -- progress_outerLeft
			{ x = 176, y = 257, width = 6, height = 10 }, -- progress_outerMiddle
			{ x = 184, y = 257, width = 6, height = 10 }, -- progress_outerRight
			{ x = 84, y = 257, width = 24, height = 24 }, -- radio_off
			{ x = 110, y = 257, width = 24, height = 24 }, -- radio_on
			{ x = 70, y = 287, width = 5, height = 5 }, -- scrollBar_bottom
			{ x = 77, y = 287, width = 5, height = 5 }, -- scrollBar_middle
			{ x = 84, y = 287, width = 5, height = 5 }, -- scrollBar_top
			{ x = 136, y = 257, width = 14, height = 14 }, -- search_cancel
			{ x = 415, y = 2, width = 15, height = 30 }, -- search_left
			{ x = 152, y = 257, width = 14, height = 14 }, -- search_magnifyingGlass
			{ x = 432, y = 2, width = 15, height = 30 }, -- search_middle
			{ x = 449, y = 2, width = 15, height = 30 }, -- search_right
			{ x = 466, y = 2, width = 1, height = 29 }, -- segment_divider
			{ x = 469, y = 2, width = 8, height = 29 }, -- segment_left
			{ x = 479, y = 2, width = 8, height = 29 }, -- segment_leftSelected
			{ x = 489, y = 2, width = 8, height = 29 }, -- segment_middle
			{ x = 499, y = 2, width = 8, height = 29 }, -- segment_middleSelected
			{ x = 2, y = 226, width = 8, height = 29 }, -- segment_right
			{ x = 12, y = 226, width = 8, height = 29 }, -- segment_rightSelected
			{ x = 192, y = 257, width = 10, height = 10 }, -- slider_bottom
			{ x = 204, y = 257, width = 10, height = 10 }, -- slider_fill
			{ x = 216, y = 257, width = 10, height = 10 }, -- slider_fillVertical
			{ x = 2, y = 257, width = 28, height = 28 }, -- slider_handle
			{ x = 228, y = 257, width = 10, height = 10 }, -- slider_left
			{ x = 240, y = 257, width = 10, height = 10 }, -- slider_middle
			{ x = 252, y = 257, width = 10, height = 10 }, -- slider_middleVertical
			{ x = 264, y = 257, width = 10, height = 10 }, -- slider_right
			{ x = 276, y = 257, width = 10, height = 10 }, -- slider_top
			{ x = 109, y = 2, width = 40, height = 40 }, -- spinner
			{ x = 22, y = 226, width = 94, height = 29 }, -- stepper_default
			{ x = 118, y = 226, width = 94, height = 29 }, -- stepper_minusActive
			{ x = 214, y = 226, width = 94, height = 29 }, -- stepper_noMinus
			{ x = 310, y = 226, width = 94, height = 29 }, -- stepper_noPlus
			{ x = 406, y = 226, width = 94, height = 29 }, -- stepper_plusActive
			{ x = 151, y = 2, width = 72, height = 32 }, -- switch_background
			{ x = 225, y = 2, width = 32, height = 32 }, -- switch_handle
			{ x = 259, y = 2, width = 32, height = 32 }, -- switch_handleBackOff
			{ x = 293, y = 2, width = 32, height = 32 }, -- switch_handleBackOn
			{ x = 327, y = 2, width = 32, height = 32 }, -- switch_handleOver
			{ x = 361, y = 2, width = 52, height = 32 }, -- switch_overlay
			{ x = 26, y = 2, width = 25, height = 52 }, -- tabBar_background
			{ x = 53, y = 2, width = 10, height = 52 }, -- tabBar_selectedLeft
			{ x = 65, y = 2, width = 10, height = 52 }, -- tabBar_selectedMiddle
			{ x = 77, y = 2, width = 10, height = 52 }, -- tabBar_selectedRight
		},
		sheetContentWidth = 512,
		sheetContentHeight = 297,
	}

	SheetInfo.frameIndex = {
		["button_bottomLeft"] = 1,
		["button_bottomMiddle"] = 2,
		["button_bottomRight"] = 3,
		["button_middle"] = 4,
		["button_middleLeft"] = 5,
		["button_middleRight"] = 6,
		["button_over_bottomLeft"] = 7,
		["button_over_bottomMiddle"] = 8,
		["button_over_bottomRight"] = 9,
		["button_over_middle"] = 10,
		["button_over_middleLeft"] = 11,
		["button_over_middleRight"] = 12,
		["button_over_topLeft"] = 13,
		["button_over_topMiddle"] = 14,
		["button_over_topRight"] = 15,
		["button_topLeft"] = 16,
		["button_topMiddle"] = 17,
		["button_topRight"] = 18,
		["checkbox_off"] = 19,
		["checkbox_on"] = 20,
		["picker_background"] = 21,
		["picker_bottomFade"] = 22,
		["picker_bottomLeft"] = 23,
		["picker_bottomMiddle"] = 24,
		["picker_bottomRight"] = 25,
		["picker_middle"] = 26,
		["picker_middleLeft"] = 27,
		["picker_middleRight"] = 28,
		["picker_middleSpanBottom"] = 29,
		["picker_middleSpanTop"] = 30,
		["picker_overlay"] = 31,
		["picker_separator"] = 32,
		["picker_topFade"] = 33,
		["picker_topLeft"] = 34,
		["picker_topMiddle"] = 35,
		["picker_topRight"] = 36,
		["progress_innerLeft"] = 37,
		["progress_innerMiddle"] = 38,
		["progress_innerRight"] = 39,
		["progress_outerLeft"] = 40,
		["progress_outerMiddle"] = 41,
		["progress_outerRight"] = 42,
		["radio_off"] = 43,
		["radio_on"] = 44,
		["scrollBar_bottom"] = 45,
		["scrollBar_middle"] = 46,
		["scrollBar_top"] = 47,
		["search_cancel"] = 48,
		["search_left"] = 49,
		["search_magnifyingGlass"] = 50,
		["search_middle"] = 51,
		["search_right"] = 52,
		["segment_divider"] = 53,
		["segment_left"] = 54,
		["segment_leftSelected"] = 55,
		["segment_middle"] = 56,
		["segment_middleSelected"] = 57,
		["segment_right"] = 58,
		["segment_rightSelected"] = 59,
		["slider_bottom"] = 60,
		["slider_fill"] = 61,
		["slider_fillVertical"] = 62,
		["slider_handle"] = 63,
		["slider_left"] = 64,
		["slider_middle"] = 65,
		["slider_middleVertical"] = 66,
		["slider_right"] = 67,
		["slider_top"] = 68,
		["spinner"] = 69,
		["stepper_default"] = 70,
		["stepper_minusActive"] = 71,
		["stepper_noMinus"] = 72,
		["stepper_noPlus"] = 73,
		["stepper_plusActive"] = 74,
		["switch_background"] = 75,
		["switch_handle"] = 76,
		["switch_handleBackOff"] = 77,
		["switch_handleBackOn"] = 78,
		["switch_handleOver"] = 79,
		["switch_overlay"] = 80,
		["tabBar_background"] = 81,
		["tabBar_selectedLeft"] = 82,
		["tabBar_selectedMiddle"] = 83,
		["tabBar_selectedRight"] = 84,
	}

	function SheetInfo:getSheet()
		return self.sheet
	end

	function SheetInfo:getFrameIndex(name)
		return self.frameIndex[name]
	end

	return SheetInfo
end
