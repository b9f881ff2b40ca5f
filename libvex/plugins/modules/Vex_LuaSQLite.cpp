// The "sqlite3" module: the functions, database and statement methods of the
// published lsqlite3 API, over libsqlite3. Values always travel as bound
// parameters and result columns; SQL text is only ever what the game wrote.
#include "lauxlib.h"
#include "lua.h"

#include <sqlite3.h>

#include <cstring>

namespace {

// These strings are the registry keys of the two metatables. They are also the type names that
// luaL_checkudata puts in its error, so creation, lookup and checks have to use the same constant.
const char kDatabaseType[] = "sqlite3 database";
const char kStatementType[] = "sqlite3 statement";

// The userdata block behind a Lua database object. The handle is null once DbClose or DbGC has
// run, and that null is the only mark of a closed database, so code that closes it must clear it
// too.
struct Database {
    sqlite3* db;
};

// The userdata block behind a Lua statement object. An open statement has a non-null stmt and a
// live dbRef; FinalizeStatement ends both together, leaving null and LUA_NOREF.
struct Statement {
    sqlite3_stmt* stmt;
    // Pinning the userdata stops the collector from closing a database that a script has dropped
    // while it still holds one of its statements.
    int dbRef;  // registry reference keeping the database alive
};

// Accepts closed databases as well, which is what lets close, isopen and tostring work after
// closing. Methods that hand the handle to SQLite go through CheckOpenDatabase instead.
Database* CheckDatabase(lua_State* L, int index)
{
    return static_cast<Database*>(luaL_checkudata(L, index, kDatabaseType));
}

sqlite3* CheckOpenDatabase(lua_State* L, int index)
{
    Database* d = CheckDatabase(L, index);
    if (!d->db) {
        // luaL_argerror jumps out and does not return, so the return below is reached only with a
        // non-null handle.
        luaL_argerror(L, index, "attempt to use closed sqlite database");
    }
    return d->db;
}

Statement* CheckStatement(lua_State* L, int index)
{
    return static_cast<Statement*>(luaL_checkudata(L, index, kStatementType));
}

// The statement counterpart of CheckOpenDatabase: a finalized statement raises a Lua error here,
// before its null pointer can reach an SQLite call.
sqlite3_stmt* CheckOpenStatement(lua_State* L, int index)
{
    Statement* s = CheckStatement(L, index);
    if (!s->stmt) {
        luaL_argerror(L, index, "attempt to use closed sqlite statement");
    }
    return s->stmt;
}

// Pushes exactly one Lua value for a zero-based column of the current row, choosing by the value's
// own storage class rather than the column's declared type. One column can therefore give a number
// in one row and a string in the next.
void PushColumn(lua_State* L, sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        // Integers travel as lua_Number. With the usual double that is exact up to 2^53, beyond
        // which neighbouring values can share one result.
        lua_pushnumber(L, (lua_Number)sqlite3_column_int64(stmt, column));
        break;
    case SQLITE_FLOAT:
        lua_pushnumber(L, sqlite3_column_double(stmt, column));
        break;
    case SQLITE_TEXT:
        // The explicit byte count keeps zero bytes inside the value, which a plain C string push
        // would cut at. Blobs below are pushed the same way, so Lua sees a string in both cases.
        lua_pushlstring(L, reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                        sqlite3_column_bytes(stmt, column));
        break;
    case SQLITE_BLOB:
        lua_pushlstring(L, static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                        sqlite3_column_bytes(stmt, column));
        break;
    default:
        lua_pushnil(L);
        break;
    }
}

// Binds the Lua value at a stack index to a parameter counted from 1 and returns SQLite's result
// code. Types with no SQL form, such as tables and functions, raise a Lua error instead of giving
// a code.
int BindValue(lua_State* L, sqlite3_stmt* stmt, int parameter, int index)
{
    switch (lua_type(L, index)) {
    // A missing argument counts as nil, so stmt:bind(1) with no value binds NULL.
    case LUA_TNONE:
    case LUA_TNIL:
        return sqlite3_bind_null(stmt, parameter);
    case LUA_TBOOLEAN:
        // SQL has no separate boolean storage class, so true is stored as 1 and false as 0 and
        // both read back as numbers.
        return sqlite3_bind_int(stmt, parameter, lua_toboolean(L, index));
    case LUA_TNUMBER: {
        const lua_Number n = lua_tonumber(L, index);
        const sqlite3_int64 i = (sqlite3_int64)n;
        // A number that survives the trip through an integer is bound as one: 3.0 gives i = 3,
        // which equals n, and is stored as INTEGER 3. For 2.5, i is 2, the comparison fails and
        // the double is bound. The 9.2e18 limits sit just inside the signed 64-bit range of about
        // 9.22e18.
        if ((lua_Number)i == n && n >= -9.2e18 && n <= 9.2e18) {
            return sqlite3_bind_int64(stmt, parameter, i);
        }
        return sqlite3_bind_double(stmt, parameter, n);
    }
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        // SQLITE_TRANSIENT makes SQLite copy the bytes before returning. The statement may be
        // stepped long after Lua has collected the string, and StmtBindNames pops its value right
        // after binding. Strings are bound as TEXT, including those that were read from a BLOB
        // column.
        return sqlite3_bind_text(stmt, parameter, text, (int)length, SQLITE_TRANSIENT);
    }
    default:
        return luaL_argerror(L, index, lua_pushfstring(L, "cannot bind a %s", luaL_typename(L, index)));
    }
}

// ---- statements

void PushStatement(lua_State* L, int dbIndex, sqlite3_stmt* stmt)
{
    Statement* s = static_cast<Statement*>(lua_newuserdata(L, sizeof(Statement)));
    s->stmt = stmt;
    lua_pushvalue(L, dbIndex);
    s->dbRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // The metatable goes on last, since it carries __gc. Both fields are set by then, so StmtGC
    // cannot meet a half-filled block.
    luaL_getmetatable(L, kStatementType);
    lua_setmetatable(L, -2);
}

// The single place where a statement ends, shared by the finalize method, the collector, the row
// iterator and DbExec. Clearing each field after its release makes a second call harmless: it
// skips both branches and returns SQLITE_OK. SQLite's finalize code repeats the error of the last
// failed step, so a non-zero result does not mean the statement is still open.
int FinalizeStatement(lua_State* L, Statement* s)
{
    int rc = SQLITE_OK;
    if (s->stmt) {
        rc = sqlite3_finalize(s->stmt);
        s->stmt = nullptr;
    }
    if (s->dbRef != LUA_NOREF) {
        luaL_unref(L, LUA_REGISTRYINDEX, s->dbRef);
        s->dbRef = LUA_NOREF;
    }
    return rc;
}

// Uses CheckStatement rather than the open check, so finalizing twice returns 0 instead of raising
// an error.
int StmtFinalize(lua_State* L)
{
    lua_pushinteger(L, FinalizeStatement(L, CheckStatement(L, 1)));
    return 1;
}

int StmtGC(lua_State* L)
{
    FinalizeStatement(L, CheckStatement(L, 1));
    return 0;
}

int StmtIsOpen(lua_State* L)
{
    lua_pushboolean(L, CheckStatement(L, 1)->stmt != nullptr);
    return 1;
}

// Returns the raw code, such as ROW, DONE or BUSY, and leaves it to the script to compare it with
// the module's constants. Failures are not raised here, unlike in RowIterator.
int StmtStep(lua_State* L)
{
    lua_pushinteger(L, sqlite3_step(CheckOpenStatement(L, 1)));
    return 1;
}

// Rewinds the statement so it can run again. Bound values stay in place, and the code returned is
// that of the last step if it failed, not a failure of the reset itself.
int StmtReset(lua_State* L)
{
    lua_pushinteger(L, sqlite3_reset(CheckOpenStatement(L, 1)));
    return 1;
}

int StmtBind(lua_State* L)
{
    sqlite3_stmt* stmt = CheckOpenStatement(L, 1);
    const int parameter = luaL_checkint(L, 2);
    // Parameters count from 1, while the column methods count from 0. With two parameters, 1 and 2
    // pass and 0 and 3 raise an error.
    luaL_argcheck(L, parameter >= 1 && parameter <= sqlite3_bind_parameter_count(stmt), 2, "index out of range");
    lua_pushinteger(L, BindValue(L, stmt, parameter, 3));
    return 1;
}

int StmtBindValues(lua_State* L)
{
    sqlite3_stmt* stmt = CheckOpenStatement(L, 1);
    // Argument 1 is the statement itself. Explicit nils count, so bind_values(5, nil) has a stack
    // top of 3 and a count of 2, and binds NULL to the second parameter.
    const int count = lua_gettop(L) - 1;
    if (count != sqlite3_bind_parameter_count(stmt)) {
        return luaL_error(L, "incorrect number of parameters to bind (%d given, %d to bind)", count,
                          sqlite3_bind_parameter_count(stmt));
    }
    for (int i = 1; i <= count; ++i) {
        // Parameter i sits at stack index i + 1, after the statement. A failure stops the loop,
        // and the parameters before it keep their new values.
        const int rc = BindValue(L, stmt, i, i + 1);
        if (rc != SQLITE_OK) {
            lua_pushinteger(L, rc);
            return 1;
        }
    }
    lua_pushinteger(L, SQLITE_OK);
    return 1;
}

// Named parameters (":name", "$name", "@name") from the table's string keys,
// numbered ones ("?") from its array part.
int StmtBindNames(lua_State* L)
{
    sqlite3_stmt* stmt = CheckOpenStatement(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(stmt, i);
        if (name && (name[0] == ':' || name[0] == '$' || name[0] == '@')) {
            // Skips the prefix character, so ":id" looks up the key "id". A parameter without a
            // name, or one written "?5", falls to the other branch and uses its position as the
            // key.
            lua_pushstring(L, name + 1);
        } else {
            lua_pushinteger(L, i);
        }
        // A key that is absent yields nil, so the parameter is bound to NULL and not left at its
        // earlier value.
        lua_gettable(L, 2);
        const int rc = BindValue(L, stmt, i, -1);
        lua_pop(L, 1);
        if (rc != SQLITE_OK) {
            lua_pushinteger(L, rc);
            return 1;
        }
    }
    lua_pushinteger(L, SQLITE_OK);
    return 1;
}

int StmtBindParameterCount(lua_State* L)
{
    lua_pushinteger(L, sqlite3_bind_parameter_count(CheckOpenStatement(L, 1)));
    return 1;
}

int StmtBindParameterName(lua_State* L)
{
    sqlite3_stmt* stmt = CheckOpenStatement(L, 1);
    // SQLite gives null both for a nameless parameter and for a position out of range, so either
    // one becomes nil without an error. The name keeps its prefix here, as in ":id".
    const char* name = sqlite3_bind_parameter_name(stmt, luaL_checkint(L, 2));
    if (name) {
        lua_pushstring(L, name);
    } else {
        lua_pushnil(L);
    }
    return 1;
}

int StmtColumns(lua_State* L)
{
    lua_pushinteger(L, sqlite3_column_count(CheckOpenStatement(L, 1)));
    return 1;
}

// Reads a zero-based column number: three columns allow 0 to 2. A statement that returns no
// columns, such as an INSERT, has a count of 0 and rejects every number.
int CheckColumn(lua_State* L, sqlite3_stmt* stmt, int index)
{
    const int column = luaL_checkint(L, index);
    luaL_argcheck(L, column >= 0 && column < sqlite3_column_count(stmt), index, "index out of range");
    return column;
}

int StmtGetName(lua_State* L)
{
    sqlite3_stmt* stmt = CheckOpenStatement(L, 1);
    lua_pushstring(L, sqlite3_column_name(stmt, CheckColumn(L, stmt, 2)));
    return 1;
}

int StmtGetType(lua_State* L)
{
    sqlite3_stmt* stmt = CheckOpenStatement(L, 1);
    // The declared type comes from the table definition and exists only for a result that is a
    // plain table column. An expression such as count(*) has none and gives nil.
    const char* type = sqlite3_column_decltype(stmt, CheckColumn(L, stmt, 2));
    if (type) {
        lua_pushstring(L, type);
    } else {
        lua_pushnil(L);
    }
    return 1;
}

int StmtGetValue(lua_State* L)
{
    sqlite3_stmt* stmt = CheckOpenStatement(L, 1);
    PushColumn(L, stmt, CheckColumn(L, stmt, 2));
    return 1;
}

// Row shapes: every column as a value (u), an array (i) or by name (n).
enum RowShape { kUnpacked, kIndexed, kNamed };

// Pushes the current row in the asked shape and returns how many Lua values that took, so a caller
// can return the result directly as its own count. The two table shapes give one value; the
// unpacked shape gives one per column.
int PushRow(lua_State* L, sqlite3_stmt* stmt, RowShape shape)
{
    const int columns = sqlite3_column_count(stmt);
    if (shape == kUnpacked) {
        // Lua guarantees a C function only a small number of free stack slots, and a wide row can
        // need more.
        luaL_checkstack(L, columns, "too many columns");
        for (int i = 0; i < columns; ++i) {
            PushColumn(L, stmt, i);
        }
        return columns;
    }
    lua_createtable(L, shape == kIndexed ? columns : 0, shape == kNamed ? columns : 0);
    for (int i = 0; i < columns; ++i) {
        PushColumn(L, stmt, i);
        if (shape == kIndexed) {
            // Lua arrays start at 1, so column 0 lands in slot 1. A NULL column leaves a hole,
            // which makes the length operator unreliable on such a row; use the column count
            // instead.
            lua_rawseti(L, -2, i + 1);
        } else {
            // A NULL column leaves its key absent. Columns sharing a name overwrite one another
            // from left to right: SELECT 1 AS a, 2 AS a yields only a = 2.
            lua_setfield(L, -2, sqlite3_column_name(stmt, i));
        }
    }
    return 1;
}

// Pushes the column names as separate values or as one array, and returns the number of values
// pushed in the way PushRow does. Names come from the prepared statement, so no row has to be
// fetched first.
int PushNames(lua_State* L, sqlite3_stmt* stmt, bool unpacked)
{
    const int columns = sqlite3_column_count(stmt);
    if (unpacked) {
        luaL_checkstack(L, columns, "too many columns");
        for (int i = 0; i < columns; ++i) {
            lua_pushstring(L, sqlite3_column_name(stmt, i));
        }
        return columns;
    }
    lua_createtable(L, columns, 0);
    for (int i = 0; i < columns; ++i) {
        lua_pushstring(L, sqlite3_column_name(stmt, i));
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int StmtGetValues(lua_State* L) { return PushRow(L, CheckOpenStatement(L, 1), kIndexed); }
int StmtGetUValues(lua_State* L) { return PushRow(L, CheckOpenStatement(L, 1), kUnpacked); }
int StmtGetNamedValues(lua_State* L) { return PushRow(L, CheckOpenStatement(L, 1), kNamed); }
int StmtGetNames(lua_State* L) { return PushNames(L, CheckOpenStatement(L, 1), false); }
int StmtGetUNames(lua_State* L) { return PushNames(L, CheckOpenStatement(L, 1), true); }

int StmtGetTypes(lua_State* L)
{
    sqlite3_stmt* stmt = CheckOpenStatement(L, 1);
    const int columns = sqlite3_column_count(stmt);
    lua_createtable(L, columns, 0);
    for (int i = 0; i < columns; ++i) {
        const char* type = sqlite3_column_decltype(stmt, i);
        // An empty string stands in for a missing declared type, where StmtGetType gives nil. It
        // keeps the array free of holes, with one entry per column.
        lua_pushstring(L, type ? type : "");
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

// Iterator over a statement's rows (upvalue 1: the statement; upvalue 2: the
// shape; upvalue 3: whether the iterator owns the statement and finalizes it
// at the end). A failed step raises the database's message.
int RowIterator(lua_State* L)
{
    Statement* s = static_cast<Statement*>(lua_touserdata(L, lua_upvalueindex(1)));
    const RowShape shape = static_cast<RowShape>(lua_tointeger(L, lua_upvalueindex(2)));
    const bool owned = lua_toboolean(L, lua_upvalueindex(3));
    // Covers a call after the end of an owned statement, or after the script has finalized the
    // statement during the loop. No result reads as nil to a generic for and ends it.
    if (!s || !s->stmt) {
        return 0;
    }
    const int rc = sqlite3_step(s->stmt);
    if (rc == SQLITE_ROW) {
        return PushRow(L, s->stmt, shape);
    }
    if (rc == SQLITE_DONE) {
        if (owned) {
            FinalizeStatement(L, s);
        } else {
            // Rewinding lets a script loop over its own statement again with the same bindings.
            // Leaving the loop early skips this, so the next step or rows call carries on from the
            // following row until the script resets it.
            sqlite3_reset(s->stmt);
        }
        return 0;
    }
    const char* message = sqlite3_errmsg(sqlite3_db_handle(s->stmt));
    // The text belongs to the connection and may change or vanish with the next SQLite call, so it
    // is copied into a Lua string before the statement is released. That string stays on top of
    // the stack and is what lua_error raises.
    lua_pushstring(L, message);
    if (owned) {
        FinalizeStatement(L, s);
    } else {
        sqlite3_reset(s->stmt);
    }
    return lua_error(L);
}

// Returns the closure and the statement, the first two values a generic for expects. The closure
// holds the statement as an upvalue and the statement pins its database, so a loop over
// db:rows(sql) works with neither kept in a variable. statementIndex must be absolute, since it is
// used again after other pushes.
int PushRowIterator(lua_State* L, int statementIndex, RowShape shape, bool owned)
{
    lua_pushvalue(L, statementIndex);
    lua_pushinteger(L, shape);
    lua_pushboolean(L, owned);
    lua_pushcclosure(L, RowIterator, 3);
    lua_pushvalue(L, statementIndex);
    return 2;
}

// The open check runs when the loop is set up, so a closed statement raises an error there; the
// iterator itself would only end the loop silently.
int StmtRows(lua_State* L) { CheckOpenStatement(L, 1); return PushRowIterator(L, 1, kIndexed, false); }
int StmtURows(lua_State* L) { CheckOpenStatement(L, 1); return PushRowIterator(L, 1, kUnpacked, false); }
int StmtNRows(lua_State* L) { CheckOpenStatement(L, 1); return PushRowIterator(L, 1, kNamed, false); }

int StmtToString(lua_State* L)
{
    Statement* s = CheckStatement(L, 1);
    if (s->stmt) {
        // The address shown is that of the Lua userdata, not of the SQLite statement.
        lua_pushfstring(L, "sqlite statement (%p)", s);
    } else {
        lua_pushfstring(L, "sqlite statement (closed)");
    }
    return 1;
}

// ---- databases

int PushDatabase(lua_State* L, sqlite3* db)
{
    Database* d = static_cast<Database*>(lua_newuserdata(L, sizeof(Database)));
    d->db = db;
    luaL_getmetatable(L, kDatabaseType);
    lua_setmetatable(L, -2);
    return 1;
}

// Returns the database object, or nil, the result code and a message. Failing to open is not
// raised as a Lua error.
int OpenDatabase(lua_State* L, const char* filename)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open(filename, &db);
    if (rc == SQLITE_OK) {
        return PushDatabase(L, db);
    }
    lua_pushnil(L);
    lua_pushinteger(L, rc);
    // SQLite usually hands back a handle even when opening fails, and the detailed message lives
    // in it. It has to be read before the close below; without a handle, only the general text for
    // the code is available.
    lua_pushstring(L, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    if (db) {
        sqlite3_close(db);
    }
    return 3;
}

int LibOpen(lua_State* L) { return OpenDatabase(L, luaL_checkstring(L, 1)); }
int LibOpenMemory(lua_State* L) { return OpenDatabase(L, ":memory:"); }

int LibComplete(lua_State* L)
{
    // Looks only for a statement ended by a semicolon and does not check the syntax: "SELEC 1;" is
    // complete, while "SELECT 1" is not.
    lua_pushboolean(L, sqlite3_complete(luaL_checkstring(L, 1)));
    return 1;
}

int LibVersion(lua_State* L)
{
    lua_pushstring(L, sqlite3_libversion());
    return 1;
}

int LibLVersion(lua_State* L)
{
    lua_pushstring(L, "0.9.5");
    return 1;
}

// Closing twice returns 0, since the cleared handle skips the branch. Afterwards the database
// methods that need a handle raise an error, while statements prepared earlier can still be
// stepped and finalized.
int DbClose(lua_State* L)
{
    Database* d = CheckDatabase(L, 1);
    int rc = SQLITE_OK;
    if (d->db) {
        // Statements still open keep the connection until they are finalized.
        rc = sqlite3_close_v2(d->db);
        d->db = nullptr;
    }
    lua_pushinteger(L, rc);
    return 1;
}

int DbGC(lua_State* L)
{
    Database* d = CheckDatabase(L, 1);
    if (d->db) {
        // When the Lua state shuts down, databases and statements may be collected in either
        // order. The deferred close allows a database to go first and its statements to be
        // finalized later.
        sqlite3_close_v2(d->db);
        d->db = nullptr;
    }
    return 0;
}

int DbIsOpen(lua_State* L)
{
    lua_pushboolean(L, CheckDatabase(L, 1)->db != nullptr);
    return 1;
}

int DbErrCode(lua_State* L)
{
    lua_pushinteger(L, sqlite3_errcode(CheckOpenDatabase(L, 1)));
    return 1;
}

int DbErrMsg(lua_State* L)
{
    lua_pushstring(L, sqlite3_errmsg(CheckOpenDatabase(L, 1)));
    return 1;
}

int DbLastInsertRowId(lua_State* L)
{
    // Row ids are 64-bit, while lua_Integer can be as narrow as 32 bits on some builds, so the
    // value goes through lua_Number.
    lua_pushnumber(L, (lua_Number)sqlite3_last_insert_rowid(CheckOpenDatabase(L, 1)));
    return 1;
}

int DbChanges(lua_State* L)
{
    lua_pushinteger(L, sqlite3_changes(CheckOpenDatabase(L, 1)));
    return 1;
}

int DbTotalChanges(lua_State* L)
{
    lua_pushinteger(L, sqlite3_total_changes(CheckOpenDatabase(L, 1)));
    return 1;
}

int DbBusyTimeout(lua_State* L)
{
    // The time is in milliseconds, and zero or less turns waiting off, so a locked database
    // reports BUSY at once.
    lua_pushinteger(L, sqlite3_busy_timeout(CheckOpenDatabase(L, 1), luaL_checkint(L, 2)));
    return 1;
}

int DbInterrupt(lua_State* L)
{
    // Asks running statements on this connection to stop; a step cut short this way returns
    // SQLITE_INTERRUPT.
    sqlite3_interrupt(CheckOpenDatabase(L, 1));
    return 0;
}

// db:prepare(sql): the statement and the SQL after its first statement, or
// nil and the error.
int DbPrepare(lua_State* L)
{
    sqlite3* db = CheckOpenDatabase(L, 1);
    size_t length = 0;
    const char* sql = luaL_checklstring(L, 2, &length);
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, (int)length, &stmt, &tail);
    if (rc != SQLITE_OK) {
        lua_pushnil(L);
        lua_pushinteger(L, rc);
        lua_pushstring(L, sqlite3_errmsg(db));
        return 3;
    }
    // SQLite succeeds without a statement when the text is empty or holds only spaces or comments.
    // This turns it into an error result, so a script never receives an empty statement object.
    if (!stmt) {
        lua_pushnil(L);
        lua_pushinteger(L, SQLITE_MISUSE);
        lua_pushstring(L, "no SQL statement");
        return 3;
    }
    PushStatement(L, 1, stmt);
    // The tail points into the Lua string at index 2, so it is copied out as a string of its own.
    // For "SELECT 1; SELECT 2" the second result is " SELECT 2", ready for another prepare call.
    lua_pushstring(L, tail ? tail : "");
    return 2;
}

// Every statement of sql in turn; a callback (callback(udata, columns, values,
// names), a non-zero number aborting) sees each row.
int DbExec(lua_State* L)
{
    sqlite3* db = CheckOpenDatabase(L, 1);
    const char* sql = luaL_checkstring(L, 2);
    const bool hasCallback = !lua_isnoneornil(L, 3);
    if (hasCallback) {
        luaL_checktype(L, 3, LUA_TFUNCTION);
    }
    // Fixes the stack at database, SQL, callback and user data, adding nil for what was not given.
    // The SQL string stays at index 2, which keeps the sql pointer valid throughout the loop.
    lua_settop(L, 4);
    while (*sql) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, &tail);
        if (rc != SQLITE_OK) {
            // Stops at the first statement that fails to compile. Those before it have already
            // run, and nothing here opens a transaction or undoes them.
            lua_pushinteger(L, rc);
            return 1;
        }
        // Moves on before the check for an empty statement; otherwise a stray semicolon or
        // trailing comment would be compiled again without end. After the last statement the tail
        // points at the terminating zero and the loop stops.
        sql = tail;
        if (!stmt) {
            continue;
        }
        // The statement is finalized even when the callback raises an error.
        PushStatement(L, 1, stmt);
        const int statementIndex = lua_gettop(L);
        Statement* s = CheckStatement(L, statementIndex);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            // Rows are still stepped through without a callback, because the statement has to run
            // to its end to take full effect.
            if (!hasCallback) {
                continue;
            }
            const int columns = sqlite3_column_count(stmt);
            lua_pushvalue(L, 3);
            lua_pushvalue(L, 4);
            lua_pushinteger(L, columns);
            PushRow(L, stmt, kIndexed);
            PushNames(L, stmt, false);
            lua_call(L, 4, 1);
            // A numeric string counts as a number here, so returning "1" aborts as well. Nil,
            // booleans and other types let the rows continue.
            const int abort = lua_isnumber(L, -1) ? (int)lua_tointeger(L, -1) : 0;
            lua_pop(L, 1);
            if (abort != 0) {
                // Finalizing at once releases the statement's hold on the database now, not at
                // some later collection.
                FinalizeStatement(L, s);
                lua_pushinteger(L, SQLITE_ABORT);
                return 1;
            }
        }
        if (rc != SQLITE_DONE) {
            // The step's own code: finalizing would report it again.
            FinalizeStatement(L, s);
            lua_pushinteger(L, rc);
            return 1;
        }
        FinalizeStatement(L, s);
        // Drops the finished statement's userdata, so a long script of many statements does not
        // fill the stack.
        lua_settop(L, 4);
    }
    lua_pushinteger(L, SQLITE_OK);
    return 1;
}

// Behind the rows, urows and nrows methods of a database: compiles the SQL and returns an iterator
// that owns the statement. Only the first statement of the text is used. Errors are raised, since
// a for loop has no place for an error result. If the loop is left early, the statement stays open
// until it is collected.
int DbRowsOf(lua_State* L, RowShape shape)
{
    sqlite3* db = CheckOpenDatabase(L, 1);
    const char* sql = luaL_checkstring(L, 2);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        return luaL_error(L, "%s", sqlite3_errmsg(db));
    }
    if (!stmt) {
        return luaL_error(L, "no SQL statement");
    }
    PushStatement(L, 1, stmt);
    return PushRowIterator(L, lua_gettop(L), shape, true);
}

int DbRows(lua_State* L) { return DbRowsOf(L, kIndexed); }
int DbURows(lua_State* L) { return DbRowsOf(L, kUnpacked); }
int DbNRows(lua_State* L) { return DbRowsOf(L, kNamed); }

int DbToString(lua_State* L)
{
    Database* d = CheckDatabase(L, 1);
    if (d->db) {
        lua_pushfstring(L, "sqlite database (%p)", d);
    } else {
        lua_pushfstring(L, "sqlite database (closed)");
    }
    return 1;
}

// Leaves the metatable on the stack so the caller can add __gc and __tostring, and must then pop
// it. Methods live in a separate __index table, which keeps those two from being reachable as
// ordinary methods on an object.
void NewMethodTable(lua_State* L, const char* name, const luaL_Reg* methods)
{
    // If the name is already registered, this pushes the existing table, which is then filled
    // again. Both open functions can therefore run in one Lua state, and objects made earlier keep
    // a valid metatable.
    luaL_newmetatable(L, name);
    lua_newtable(L);
    luaL_register(L, nullptr, methods);
    lua_setfield(L, -2, "__index");
}

// Copied into the module table under names without the SQLITE_ prefix, so a script can write
// stmt:step() == sqlite3.ROW. Result codes and the five storage classes share the one list.
const struct {
    const char* name;
    int value;
} kConstants[] = {
    {"OK", SQLITE_OK},           {"ERROR", SQLITE_ERROR},       {"INTERNAL", SQLITE_INTERNAL},
    {"PERM", SQLITE_PERM},       {"ABORT", SQLITE_ABORT},       {"BUSY", SQLITE_BUSY},
    {"LOCKED", SQLITE_LOCKED},   {"NOMEM", SQLITE_NOMEM},       {"READONLY", SQLITE_READONLY},
    {"INTERRUPT", SQLITE_INTERRUPT}, {"IOERR", SQLITE_IOERR},   {"CORRUPT", SQLITE_CORRUPT},
    {"NOTFOUND", SQLITE_NOTFOUND}, {"FULL", SQLITE_FULL},       {"CANTOPEN", SQLITE_CANTOPEN},
    {"PROTOCOL", SQLITE_PROTOCOL}, {"EMPTY", SQLITE_EMPTY},     {"SCHEMA", SQLITE_SCHEMA},
    {"TOOBIG", SQLITE_TOOBIG},   {"CONSTRAINT", SQLITE_CONSTRAINT}, {"MISMATCH", SQLITE_MISMATCH},
    {"MISUSE", SQLITE_MISUSE},   {"NOLFS", SQLITE_NOLFS},       {"FORMAT", SQLITE_FORMAT},
    {"RANGE", SQLITE_RANGE},     {"NOTADB", SQLITE_NOTADB},     {"ROW", SQLITE_ROW},
    {"DONE", SQLITE_DONE},       {"INTEGER", SQLITE_INTEGER},   {"FLOAT", SQLITE_FLOAT},
    {"TEXT", SQLITE_TEXT},       {"BLOB", SQLITE_BLOB},         {"NULL", SQLITE_NULL},
};

} // namespace

extern "C" int luaopen_lsqlite3(lua_State* L)
{
    static const luaL_Reg kDatabaseMethods[] = {
        {"close", DbClose},
        {"isopen", DbIsOpen},
        {"exec", DbExec},
        {"execute", DbExec},
        {"prepare", DbPrepare},
        {"rows", DbRows},
        {"urows", DbURows},
        {"nrows", DbNRows},
        {"errcode", DbErrCode},
        {"error_code", DbErrCode},
        {"errmsg", DbErrMsg},
        {"error_message", DbErrMsg},
        {"last_insert_rowid", DbLastInsertRowId},
        {"changes", DbChanges},
        {"total_changes", DbTotalChanges},
        {"busy_timeout", DbBusyTimeout},
        {"interrupt", DbInterrupt},
        {nullptr, nullptr},
    };
    static const luaL_Reg kStatementMethods[] = {
        {"bind", StmtBind},
        {"bind_values", StmtBindValues},
        {"bind_names", StmtBindNames},
        {"bind_parameter_count", StmtBindParameterCount},
        {"bind_parameter_name", StmtBindParameterName},
        {"step", StmtStep},
        {"reset", StmtReset},
        {"finalize", StmtFinalize},
        {"isopen", StmtIsOpen},
        {"columns", StmtColumns},
        {"get_name", StmtGetName},
        {"get_type", StmtGetType},
        {"get_value", StmtGetValue},
        {"get_values", StmtGetValues},
        {"get_uvalues", StmtGetUValues},
        {"get_named_values", StmtGetNamedValues},
        {"get_names", StmtGetNames},
        {"get_unames", StmtGetUNames},
        {"get_types", StmtGetTypes},
        {"rows", StmtRows},
        {"urows", StmtURows},
        {"nrows", StmtNRows},
        {nullptr, nullptr},
    };
    static const luaL_Reg kFunctions[] = {
        {"open", LibOpen},
        {"open_memory", LibOpenMemory},
        {"complete", LibComplete},
        {"version", LibVersion},
        {"lversion", LibLVersion},
        {nullptr, nullptr},
    };

    // Both metatables are registered before the module table is returned, so they exist by the
    // time a script can create a database or statement.
    NewMethodTable(L, kDatabaseType, kDatabaseMethods);
    lua_pushcfunction(L, DbGC);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, DbToString);
    lua_setfield(L, -2, "__tostring");
    lua_pop(L, 1);
    NewMethodTable(L, kStatementType, kStatementMethods);
    lua_pushcfunction(L, StmtGC);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, StmtToString);
    lua_setfield(L, -2, "__tostring");
    lua_pop(L, 1);

    lua_newtable(L);
    // With a null name, luaL_register fills the table on top of the stack and creates no global.
    // The module reaches the script only as the return value.
    luaL_register(L, nullptr, kFunctions);
    for (const auto& constant : kConstants) {
        lua_pushinteger(L, constant.value);
        lua_setfield(L, -2, constant.name);
    }
    return 1;
}

// "sqlite3": the module under its engine name.
extern "C" int luaopen_sqlite3(lua_State* L)
{
    return luaopen_lsqlite3(L);
}
