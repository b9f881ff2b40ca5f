-- widget_tableview: widget.newTableView. A vertical list of rows over a scroll
-- view: only the rows in sight are made (onRowRender), rows report touches
-- (press, release, tap, swipes), categories stay at the top while their rows
-- scroll under them, and deleted rows fade before the rows below close up.

local widget = require("widget")

local M = {
	_options = {},
	_widgetName = "widget.newtableView",
}

local max, min, abs, floor = math.max, math.min, math.abs, math.floor
local SWIPE_DISTANCE = 30
local SCROLL_DISTANCE = 10
local DELETE_TIME = 150

local function copyColour(c, fallback)
	c = c or fallback
	if not c then
		return nil
	end
	if c.default then
		return { default = c.default, over = c.over or c.default }
	end
	return { default = c, over = c }
end

function M.new(options, theme)
	options = options or {}
	theme = theme or {}
	local name = M._widgetName
	local opt = widget._commonOptions(options, "widget_tableView")
	opt.width = options.width or display.contentWidth
	opt.height = options.height or display.contentHeight
	opt.rowHeight = options.rowHeight or 40
	opt.noLines = options.noLines or false
	opt.rowTouchDelay = options.rowTouchDelay or 110
	local themeBack = theme.backgroundColor and widget._themeColor(theme.backgroundColor)
	local backgroundColor = options.backgroundColor or themeBack or widget._color({ 1, 1, 1, 1 })
	local lineColor = theme.lineColor and widget._themeColor(theme.lineColor) or widget._color({ 0.88, 0.88, 0.88 })
	local categoryColor = theme.categoryColor and widget._themeColor(theme.categoryColor) or widget._color({ 0.9, 0.9, 0.92 })
	local rowColor = theme.rowColor and { default = widget._themeColor(theme.rowColor.default),
		over = widget._themeColor(theme.rowColor.over) } or { default = widget._color({ 1, 1, 1 }), over = widget._color({ 0.85, 0.85, 0.87 }) }

	local onRowRender, onRowUpdate, onRowTouch = options.onRowRender, options.onRowUpdate, options.onRowTouch
	local userListener = options.listener
	local tableView
	local scrollOptions = {
		left = options.left, top = options.top, x = options.x, y = options.y, width = opt.width, height = opt.height,
		id = opt.id, baseDir = opt.baseDir, maskFile = options.maskFile, hideBackground = options.hideBackground,
		backgroundColor = backgroundColor, topPadding = options.topPadding, bottomPadding = options.bottomPadding,
		leftPadding = 0, rightPadding = 0, horizontalScrollDisabled = true, isLocked = options.isLocked,
		friction = options.friction, maxVelocity = options.maxVelocity, hideScrollBar = options.hideScrollBar,
		scrollStopThreshold = options.scrollStopThreshold, scrollBarOptions = options.scrollBarOptions,
		autoHideScrollBar = options.autoHideScrollBar, isBounceEnabled = options.isBounceEnabled,
		listener = function(event)
			event.target = tableView
			if userListener then
				return userListener(event)
			end
		end,
	}
	tableView = require("widget_scrollview").new(scrollOptions)
	tableView._widgetType = "tableView"
	tableView.id = opt.id
	local view = tableView:getView()
	local collector = tableView._collectorGroup
	local fixed = tableView._fixedGroup
	view._isUsedInPickerWheel = options._isUsedInPickerWheel or false
	local W = opt.width

	-- Row records: every row inserted, made visible or not.
	local rows = {}
	local rendered = {}  -- record -> row group
	local deleting = false
	local stickyCategory, stickyRecord

	local function layoutRecords()
		local y = 0
		for i, r in ipairs(rows) do
			r.index = i
			r.top = y
			y = y + r.height
		end
		return y
	end

	local function totalHeight()
		local last = rows[#rows]
		return last and (last.top + last.height) or 0
	end

	local barHeight
	function tableView:updateScrollAreaSize()
		if view._isUsedInPickerWheel then
			view._scrollHeight = totalHeight()
		else
			view._scrollHeight = max(totalHeight(), view._height)
		end
	end

	local scrollLock = tableView.setIsLocked
	function tableView:setIsLocked(locked)
		scrollLock(self, locked, "vertical")
	end

	local function paintRow(row, state)
		local r = row._record
		local colour = r.isCategory and r.categoryColor or (state == "over" and r.rowColor.over or r.rowColor.default)
		row._background:setFillColor(unpack(colour))
	end

	local function makeRow(r, parent, top)
		local row = display.newGroup()
		parent:insert(row)
		row.y = top
		row.index, row.id, row.params, row.isCategory = r.index, r.id, r.params, r.isCategory
		row._record = r
		local bg = widget._newRect(row, W * 0.5, r.height * 0.5, W, r.height)
		row._background = bg
		if not opt.noLines and not r.isCategory then
			local line = widget._newRect(row, W * 0.5, r.height - 0.5, W, 1)
			line:setFillColor(unpack(r.lineColor))
			row._line = line
		end
		paintRow(row, "default")
		row:addEventListener("touch", function(event)
			return tableView._rowTouch(row, event)
		end)
		if onRowRender then
			onRowRender({ name = "rowRender", row = row, target = tableView })
		end
		return row
	end

	-- A row made again (back in sight, or reloaded) or changed while in sight.
	local function rowUpdate(row)
		if onRowUpdate then
			onRowUpdate({ name = "rowUpdate", row = row, target = tableView })
		end
	end

	-- A row of the list in sight; rows made before are updated after rendering.
	local function showRecord(r)
		local row = makeRow(r, collector, r.top)
		rendered[r] = row
		if r.wasRendered then
			rowUpdate(row)
		end
		r.wasRendered = true
		return row
	end

	local visibleFrom, visibleTo

	-- Makes the rows in sight (with a row of margin) and removes the others.
	local function refresh()
		if barHeight ~= view._scrollHeight and not view._isUsedInPickerWheel then
			barHeight = view._scrollHeight
			tableView:_rebuildScrollBar()
		end
		local _, y = tableView:getContentPosition()
		local from, to = -y - opt.rowHeight, -y + view._height + opt.rowHeight
		for _, r in ipairs(rows) do
			local inSight = r.top + r.height >= from and r.top <= to
			local row = rendered[r]
			if inSight and not row then
				showRecord(r)
			elseif row and not inSight and not row._deleting then
				rendered[r] = nil
				row:removeSelf()
			elseif row then
				local moved = row.index ~= r.index
				row.index = r.index
				if not row._moving then
					row.y = r.top
				end
				if moved then
					rowUpdate(row)
				end
			end
		end
		-- The last category scrolled past the top stays there, until the
		-- next category pushes it up.
		local category
		for _, r in ipairs(rows) do
			if r.top > -y then
				break
			end
			if r.isCategory then
				category = r
			end
		end
		if category ~= stickyRecord then
			if stickyCategory then
				stickyCategory:removeSelf()
				stickyCategory = nil
			end
			stickyRecord = category
			if category then
				stickyCategory = makeRow(category, fixed, 0)
			end
		end
		if stickyCategory then
			local pushed = 0
			for i = stickyRecord.index + 1, #rows do
				if rows[i].isCategory then
					pushed = min(0, y + rows[i].top - stickyRecord.height)
					break
				end
			end
			stickyCategory.y = pushed
			stickyCategory.isVisible = -y > stickyRecord.top
		end
	end
	tableView._refresh = refresh

	Runtime:addEventListener("enterFrame", refresh)

	-- Row touches ---------------------------------------------------------------

	local function rowEvent(row, phase, event)
		if onRowTouch then
			onRowTouch({ name = "tableView_rowTouch", phase = phase, target = row, row = row, id = row.id,
				x = event and event.x, y = event and event.y })
		end
	end

	local function rowTouch(row, event)
		local phase = event.phase
		local state = row._touch
		if phase == "began" then
			if view._velocity and abs(view._velocity) > 0.05 then
				-- A touch that stops a moving list only stops it.
				tableView:takeFocus(event)
				return true
			end
			state = { startX = event.x, startY = event.y, pressed = false }
			row._touch = state
			display.getCurrentStage():setFocus(row, event.id)
			state.timer = widget._timer(tableView, opt.rowTouchDelay, function()
				if row._touch == state and not state.done then
					state.pressed = true
					paintRow(row, "over")
					rowEvent(row, "press", event)
				end
			end)
			return true
		end
		if not state or state.done then
			return false
		end
		if phase == "moved" then
			local dx, dy = event.x - state.startX, event.y - state.startY
			if abs(dx) > SWIPE_DISTANCE and abs(dx) > abs(dy) then
				state.done = true
				timer.cancel(state.timer)
				paintRow(row, "default")
				display.getCurrentStage():setFocus(row, nil)
				rowEvent(row, dx < 0 and "swipeLeft" or "swipeRight", event)
			elseif abs(dy) > SCROLL_DISTANCE and not view._isLocked then
				state.done = true
				timer.cancel(state.timer)
				if state.pressed then
					paintRow(row, "default")
					rowEvent(row, "cancelled", event)
				end
				local began = {}
				for k, v in pairs(event) do
					began[k] = v
				end
				began.x, began.y = state.startX, state.startY
				tableView:takeFocus(began)
				local moved = {}
				for k, v in pairs(event) do
					moved[k] = v
				end
				moved.target = view
				view:touch(moved)
			end
		elseif phase == "ended" or phase == "cancelled" then
			state.done = true
			timer.cancel(state.timer)
			display.getCurrentStage():setFocus(row, nil)
			paintRow(row, "default")
			if phase == "cancelled" then
				if state.pressed then
					rowEvent(row, "cancelled", event)
				end
			elseif state.pressed then
				rowEvent(row, "release", event)
			else
				rowEvent(row, "tap", event)
			end
		end
		return true
	end

	tableView._rowTouch = rowTouch

	-- Methods -----------------------------------------------------------------

	local function isScrolling()
		return view._isFocus or (view._velocity and view._velocity ~= 0) or view._tween ~= nil
	end

	function tableView:insertRow(params)
		params = params or {}
		local r = {
			id = params.id, isCategory = params.isCategory or false, height = params.rowHeight or opt.rowHeight,
			rowColor = copyColour(params.rowColor, rowColor), lineColor = params.lineColor or lineColor,
			categoryColor = params.rowColor and (params.rowColor.default or params.rowColor) or categoryColor,
			params = params.params,
		}
		rows[#rows + 1] = r
		layoutRecords()
		self:updateScrollAreaSize()
		refresh()
	end

	local function removeRecord(r)
		local row = rendered[r]
		rendered[r] = nil
		if row then
			row:removeSelf()
		end
		for i, other in ipairs(rows) do
			if other == r then
				table.remove(rows, i)
				break
			end
		end
	end

	local function closeUp()
		layoutRecords()
		tableView:updateScrollAreaSize()
		for r, row in pairs(rendered) do
			if row.y ~= r.top then
				row._moving = true
				transition.to(row, { y = r.top, time = DELETE_TIME, onComplete = function() row._moving = false end })
			end
		end
	end

	local function deleteRecords(list)
		deleting = true
		local pending = #list
		for _, r in ipairs(list) do
			local row = rendered[r]
			if row then
				row._deleting = true
				transition.to(row, { alpha = 0, time = DELETE_TIME })
			end
		end
		widget._timer(tableView, DELETE_TIME, function()
			for _, r in ipairs(list) do
				removeRecord(r)
			end
			deleting = false
			closeUp()
		end)
		return pending
	end

	local function canDelete(indices)
		if deleting then
			print("WARNING: A row cannot be deleted while another row's deletion animation is running")
			return false
		end
		if isScrolling() then
			print("WARNING: A row cannot be deleted while the tableView is scrolling")
			return false
		end
		for _, i in ipairs(indices) do
			if rows[i] and rows[i].isCategory then
				print("WARNING: Deleting categories is not supported")
				return false
			end
		end
		return true
	end

	function tableView:deleteRow(index)
		if type(index) ~= "number" or not rows[index] then
			return
		end
		if not canDelete({ index }) then
			return
		end
		deleteRecords({ rows[index] })
	end

	function tableView:deleteRows(list)
		if type(list) ~= "table" then
			return
		end
		if not canDelete(list) then
			return
		end
		local records = {}
		for _, i in ipairs(list) do
			if rows[i] then
				records[#records + 1] = rows[i]
			end
		end
		deleteRecords(records)
	end

	function tableView:deleteAllRows()
		for r, row in pairs(rendered) do
			row:removeSelf()
		end
		rendered = {}
		rows = {}
		if stickyCategory then
			stickyCategory:removeSelf()
			stickyCategory, stickyRecord = nil, nil
		end
		self:updateScrollAreaSize()
		self:scrollToPosition({ y = 0, time = 0 })
	end

	function tableView:reloadData()
		for r, row in pairs(rendered) do
			row:removeSelf()
		end
		rendered = {}
		refresh()
	end

	function tableView:getNumRows()
		return #rows
	end

	function tableView:getRowAtIndex(index)
		local r = rows[index]
		return r and rendered[r] or nil
	end

	function tableView:scrollToY(params)
		params = params or {}
		self:scrollToPosition({ y = params.y or 0, time = params.time or 400, onComplete = params.onComplete })
	end

	function tableView:scrollToIndex(index, time, onComplete)
		local r = rows[index]
		if not r then
			return
		end
		local limit = -(view._scrollHeight - view._height)
		self:scrollToPosition({ y = max(limit, -r.top), time = time or 400, onComplete = onComplete })
	end

	function tableView:setRowColor(index, colour)
		local r = rows[index]
		if r then
			r.rowColor = copyColour(colour, rowColor)
			local row = rendered[r]
			if row then
				paintRow(row, "default")
				rowUpdate(row)
			end
		end
	end

	function tableView:_rowRecords()
		return rows
	end

	function tableView:_renderedCount()
		local n = 0
		for _ in pairs(rendered) do
			n = n + 1
		end
		return n
	end

	local scrollFinalize = tableView._finalize
	function tableView:_finalize()
		Runtime:removeEventListener("enterFrame", refresh)
		scrollFinalize(self)
	end

	tableView:updateScrollAreaSize()
	return tableView
end

return M
