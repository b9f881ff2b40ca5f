-- sqlite3 in a Documents file that outlives a restart: prepared statements
-- with bound values, the row iterators, exec with a callback, and errors.
local sqlite3 = require("sqlite3")
local path = system.pathForFile("game.db", system.DocumentsDirectory)
local db = assert(sqlite3.open(path))

local count = 0
for n in db:urows("SELECT count(*) FROM sqlite_master WHERE name = 'scores'") do
	count = n
end
if count == 0 then
	print("T: first run")
	assert(db:exec("CREATE TABLE scores (id INTEGER PRIMARY KEY, name TEXT, points REAL, data BLOB)") == sqlite3.OK)
	local insert = assert(db:prepare("INSERT INTO scores (name, points, data) VALUES (?, ?, ?)"))
	-- Text that would break SQL spliced into it is stored as it is.
	for _, row in ipairs({ { "ann", 10 }, { "bob'); DROP TABLE scores; --", 2.5 }, { "caf\195\169", nil } }) do
		insert:bind_values(row[1], row[2], "\0bin\0")
		print("T: insert " .. insert:step() .. " rowid " .. db:last_insert_rowid())
		insert:reset()
	end
	print("T: finalize " .. insert:finalize() .. " " .. tostring(insert:isopen()))
	local named = assert(db:prepare("INSERT INTO scores (name, points) VALUES (:name, $points)"))
	print("T: parameters " .. named:bind_parameter_count() .. " " .. named:bind_parameter_name(1))
	named:bind_names({ name = "dee", points = 7 })
	print("T: named " .. named:step() .. " changes " .. db:changes())
	named:finalize()
else
	print("T: second run: " .. count .. " table")
end

for row in db:nrows("SELECT id, name, points, length(CAST(data AS BLOB)) AS size FROM scores ORDER BY id") do
	print("T: row " .. row.id .. " " .. row.name .. " " .. tostring(row.points) .. " " .. tostring(row.size))
end
local select = assert(db:prepare("SELECT name FROM scores WHERE points > ? ORDER BY points"))
select:bind(1, 5)
for name in select:urows() do
	print("T: above 5 " .. name)
end
print("T: columns " .. select:columns() .. " " .. select:get_name(0))
select:finalize()

local rows = 0
print("T: exec " .. db:exec("SELECT * FROM scores", function(udata, columns, values, names)
	rows = rows + 1
	return udata
end, 0) .. " rows " .. rows)
print("T: exec aborted " .. db:exec("SELECT * FROM scores", function() return 1 end) .. " " .. sqlite3.ABORT)

-- Errors.
local stmt, code, message = db:prepare("SELEC nothing")
print("T: bad SQL " .. tostring(stmt) .. " " .. code .. " " .. message)
print("T: exec error " .. db:exec("INSERT INTO missing VALUES (1)") .. " " .. db:errmsg())
print("T: rows error " .. tostring(pcall(db.nrows, db, "SELECT * FROM missing")))
print("T: complete " .. tostring(sqlite3.complete("SELECT 1;")) .. " " .. tostring(sqlite3.complete("SELECT '")))
print("T: close " .. db:close() .. " " .. tostring(db:isopen()))
print("T: closed " .. tostring(pcall(db.exec, db, "SELECT 1")))
local none, openCode = sqlite3.open(system.pathForFile("", system.DocumentsDirectory) .. "/no/such/dir/x.db")
print("T: open fails " .. tostring(none) .. " " .. openCode)
