-- The "widget_theme_android" widget theme (drawn by tools/widget-themes.py).
local theme = {}
local native = native or {}
local font, fontBold = native.systemFont, native.systemFontBold

theme.button = {
	sheet = "widget_theme_android.png", data = "widget_theme_android_sheet", width = 180, height = 40, font = font, fontSize = 15,
	labelColor = { default = { 0.1, 0.1, 0.1 }, over = { 0, 0, 0 } }, emboss = false,
		topLeftFrame = "button_topLeft", topLeftOverFrame = "button_over_topLeft",
		topMiddleFrame = "button_topMiddle", topMiddleOverFrame = "button_over_topMiddle",
		topRightFrame = "button_topRight", topRightOverFrame = "button_over_topRight",
		middleLeftFrame = "button_middleLeft", middleLeftOverFrame = "button_over_middleLeft",
		middleFrame = "button_middle", middleOverFrame = "button_over_middle",
		middleRightFrame = "button_middleRight", middleRightOverFrame = "button_over_middleRight",
		bottomLeftFrame = "button_bottomLeft", bottomLeftOverFrame = "button_over_bottomLeft",
		bottomMiddleFrame = "button_bottomMiddle", bottomMiddleOverFrame = "button_over_bottomMiddle",
		bottomRightFrame = "button_bottomRight", bottomRightOverFrame = "button_over_bottomRight",
}

theme.slider = {
	sheet = "widget_theme_android.png", data = "widget_theme_android_sheet", width = 200, height = 200, frameWidth = 10, frameHeight = 10, handleWidth = 28, handleHeight = 28,
	leftFrame = "slider_left", middleFrame = "slider_middle", rightFrame = "slider_right", fillFrame = "slider_fill",
	topFrame = "slider_top", middleVerticalFrame = "slider_middleVertical", bottomFrame = "slider_bottom",
	fillVerticalFrame = "slider_fillVertical", handleFrame = "slider_handle",
}

local onOff = {
	sheet = "widget_theme_android.png", data = "widget_theme_android_sheet", width = 52, height = 32, offDirection = "right",
	backgroundFrame = "switch_background", backgroundWidth = 72, backgroundHeight = 32,
	overlayFrame = "switch_overlay", overlayWidth = 52, overlayHeight = 32,
	handleDefaultFrame = "switch_handle", handleOverFrame = "switch_handleOver",
	handleBackOnFrame = "switch_handleBackOn", handleBackOffFrame = "switch_handleBackOff",
	mask = "widget_theme_android_switch_mask.png",
}
theme.switch = {
	onOff = onOff,
	radio = { sheet = "widget_theme_android.png", data = "widget_theme_android_sheet", width = 24, height = 24, frameOff = "radio_off", frameOn = "radio_on" },
	checkbox = { sheet = "widget_theme_android.png", data = "widget_theme_android_sheet", width = 24, height = 24, frameOff = "checkbox_off", frameOn = "checkbox_on" },
}
for k, v in pairs(onOff) do
	theme.switch[k] = v
end

theme.stepper = {
	sheet = "widget_theme_android.png", data = "widget_theme_android_sheet", width = 94, height = 29,
	defaultFrame = "stepper_default", noMinusFrame = "stepper_noMinus", noPlusFrame = "stepper_noPlus",
	minusActiveFrame = "stepper_minusActive", plusActiveFrame = "stepper_plusActive",
}

theme.spinner = {
	sheet = "widget_theme_android.png", data = "widget_theme_android_sheet", width = 40, height = 40, startFrame = "spinner", count = 1, time = 1000, deltaAngle = 30, incrementEvery = 80,
}

theme.progressView = {
	sheet = "widget_theme_android.png", data = "widget_theme_android_sheet", fillXOffset = 2, fillYOffset = 2, fillWidth = 4, fillHeight = 6, fillOuterWidth = 6, fillOuterHeight = 10,
	fillOuterLeftFrame = "progress_outerLeft", fillOuterMiddleFrame = "progress_outerMiddle",
	fillOuterRightFrame = "progress_outerRight", fillInnerLeftFrame = "progress_innerLeft",
	fillInnerMiddleFrame = "progress_innerMiddle", fillInnerRightFrame = "progress_innerRight",
}

theme.segmentedControl = {
	sheet = "widget_theme_android.png", data = "widget_theme_android_sheet", width = 8, height = 29, dividerFrameWidth = 1, dividerFrameHeight = 29,
	labelSize = 12, labelFont = font, labelColor = { default = { 0.1, 0.1, 0.1 }, over = { 1, 1, 1 } }, emboss = false,
	leftSegmentFrame = "segment_left", leftSegmentSelectedFrame = "segment_leftSelected",
	rightSegmentFrame = "segment_right", rightSegmentSelectedFrame = "segment_rightSelected",
	middleSegmentFrame = "segment_middle", middleSegmentSelectedFrame = "segment_middleSelected",
	dividerFrame = "segment_divider",
}

theme.searchField = {
	sheet = "widget_theme_android.png", data = "widget_theme_android_sheet", width = 150, height = 30, edgeWidth = 15, edgeHeight = 30,
	magnifyingGlassFrameWidth = 14, magnifyingGlassFrameHeight = 14, cancelFrameWidth = 14, cancelFrameHeight = 14,
	textFieldWidth = 110, textFieldHeight = 20,
	leftFrame = "search_left", middleFrame = "search_middle", rightFrame = "search_right",
	magnifyingGlassFrame = "search_magnifyingGlass", cancelFrame = "search_cancel",
}

theme.tabBar = {
	sheet = "widget_theme_android.png", data = "widget_theme_android_sheet", height = 52, backgroundFrameWidth = 25, backgroundFrameHeight = 52,
	tabSelectedFrameWidth = 10, tabSelectedFrameHeight = 52,
	defaultLabelFont = font, defaultLabelSize = 10, defaultLabelColor = { default = { 0.8, 0.8, 0.8 }, over = { 1, 1, 1 } },
	backgroundFrame = "tabBar_background", tabSelectedLeftFrame = "tabBar_selectedLeft",
	tabSelectedMiddleFrame = "tabBar_selectedMiddle", tabSelectedRightFrame = "tabBar_selectedRight",
}

theme.pickerWheel = {
	sheet = "widget_theme_android.png", data = "widget_theme_android_sheet", width = 320, height = 222, rowHeight = 40, font = fontBold, fontSize = 20,
	fontColor = { 0.55, 0.55, 0.55 }, fontColorSelected = { 0, 0, 0 }, columnColor = { 0.901961, 0.901961, 0.901961 },
	backgroundFrame = "picker_background", backgroundFrameWidth = 8, backgroundFrameHeight = 222,
	overlayFrame = "picker_overlay", overlayFrameWidth = 8, overlayFrameHeight = 222,
	seperatorFrame = "picker_separator", seperatorFrameWidth = 2, seperatorFrameHeight = 222,
	topFadeFrame = "picker_topFade", bottomFadeFrame = "picker_bottomFade",
	middleSpanTopFrame = "picker_middleSpanTop", middleSpanBottomFrame = "picker_middleSpanBottom",
	middleSpanOffset = 0, borderFrameWidth = 8, borderFrameHeight = 8,
		topLeftFrame = "picker_topLeft",
		topMiddleFrame = "picker_topMiddle",
		topRightFrame = "picker_topRight",
		middleLeftFrame = "picker_middleLeft",
		middleFrame = "picker_middle",
		middleRightFrame = "picker_middleRight",
		bottomLeftFrame = "picker_bottomLeft",
		bottomMiddleFrame = "picker_bottomMiddle",
		bottomRightFrame = "picker_bottomRight",
}

theme.tableView = {
	sheet = "widget_theme_android.png", data = "widget_theme_android_sheet",
	backgroundColor = { 0.94, 0.94, 0.94 }, lineColor = { 0.75, 0.75, 0.75 }, categoryColor = { 0.55, 0.55, 0.55 },
	rowColor = { default = { 0.94, 0.94, 0.94 }, over = { 0.75, 0.75, 0.75 } },
}

theme.scrollBar = {
	sheet = "widget_theme_android.png", data = "widget_theme_android_sheet", width = 5, height = 5, frameWidth = 5, frameHeight = 5,
	topFrame = "scrollBar_top", middleFrame = "scrollBar_middle", bottomFrame = "scrollBar_bottom",
}

return theme
