/*
 * Opens and queries SQLite databases through a copy of libsqlite3 that is loaded at run time.
 * Api() loads the library and looks up its functions once for the whole process. SqliteDatabase
 * owns the connection handle and keeps the last error text. SqliteStatement wraps one compiled
 * statement made by prepare(); when prepare() fails it holds no handle, and every call on it then
 * does nothing or returns a zero value. After a failed step the statement reports false, and its
 * database's error() gives the reason.
 */
#include "platform/Sqlite.h"

#include <QLibrary>
#include <mutex>
#include <sqlite3.h>

namespace {

struct SqliteApi {
    decltype(&::sqlite3_open_v2) open_v2;
    decltype(&::sqlite3_close_v2) close_v2;
    decltype(&::sqlite3_exec) exec;
    decltype(&::sqlite3_errmsg) errmsg;
    decltype(&::sqlite3_busy_timeout) busy_timeout;
    decltype(&::sqlite3_prepare_v2) prepare_v2;
    decltype(&::sqlite3_finalize) finalize;
    decltype(&::sqlite3_bind_int64) bind_int64;
    decltype(&::sqlite3_bind_double) bind_double;
    decltype(&::sqlite3_bind_text) bind_text;
    decltype(&::sqlite3_step) step;
    decltype(&::sqlite3_column_int64) column_int64;
    decltype(&::sqlite3_column_double) column_double;
    decltype(&::sqlite3_column_text) column_text;
    decltype(&::sqlite3_column_bytes) column_bytes;
};

// Stores the looked-up address in function, cast to the exact pointer type that decltype recorded
// in SqliteApi, and reports whether the symbol was found.
template <typename F> bool resolve(QLibrary &library, F &function, const char *name)
{
    function = reinterpret_cast<F>(library.resolve(name));
    return function != nullptr;
}

// The library's functions, loaded at the first call; nullptr when the
// library or one of its functions is missing. Nothing here has a destructor:
// a store closed while the process exits may still call in.
const SqliteApi *Api()
{
    // std::call_once makes threads that call first at the same moment load the library only once;
    // later calls only read loaded.
    static std::once_flag once;
    static SqliteApi api{};
    static const SqliteApi *loaded = nullptr;
    std::call_once(once, [] {
        // The library stays loaded for the rest of the process: QLibrary's
        // destructor does not unload it.
        QLibrary l(QStringLiteral("sqlite3"), 0);
        if (!l.load())
            return;
        // The && chain stops at the first symbol that is missing, so loaded stays nullptr unless
        // all fifteen functions resolved.
        const bool ok = resolve(l, api.open_v2, "sqlite3_open_v2") && resolve(l, api.close_v2, "sqlite3_close_v2")
            && resolve(l, api.exec, "sqlite3_exec") && resolve(l, api.errmsg, "sqlite3_errmsg")
            && resolve(l, api.busy_timeout, "sqlite3_busy_timeout") && resolve(l, api.prepare_v2, "sqlite3_prepare_v2")
            && resolve(l, api.finalize, "sqlite3_finalize") && resolve(l, api.bind_int64, "sqlite3_bind_int64")
            && resolve(l, api.bind_double, "sqlite3_bind_double") && resolve(l, api.bind_text, "sqlite3_bind_text")
            && resolve(l, api.step, "sqlite3_step") && resolve(l, api.column_int64, "sqlite3_column_int64")
            && resolve(l, api.column_double, "sqlite3_column_double")
            && resolve(l, api.column_text, "sqlite3_column_text")
            && resolve(l, api.column_bytes, "sqlite3_column_bytes");
        if (ok)
            loaded = &api;
    });
    return loaded;
}

} // namespace

bool LoadSqliteLibrary()
{
    return Api() != nullptr;
}

// ----------------------------------------------------------------- database

SqliteDatabase::~SqliteDatabase()
{
    close();
}

bool SqliteDatabase::open(const QString &path)
{
    // Closing first releases any handle from an earlier open, so reopening an object does not leak
    // its connection.
    close();
    const SqliteApi *api = Api();
    if (!api) {
        m_error = QStringLiteral("libsqlite3 could not be loaded");
        return false;
    }
    sqlite3 *db = nullptr;
    // SQLite may hand back a handle even when opening fails. That is why the error branch reads
    // its message and then closes it; only a null handle is reported as out of memory.
    const int rc = api->open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        m_error = db ? QString::fromUtf8(api->errmsg(db)) : QStringLiteral("out of memory");
        if (db)
            api->close_v2(db);
        return false;
    }
    m_db = db;
    m_error.clear();
    // Another instance of the program may be writing at the same moment.
    api->busy_timeout(m_db, 500);
    return true;
}

void SqliteDatabase::close()
{
    // m_db is set only after Api() returned the loaded functions, so Api() cannot be null here.
    if (m_db)
        Api()->close_v2(m_db); // statements still open keep it until they finish
    m_db = nullptr;
}

bool SqliteDatabase::exec(const char *sql)
{
    if (!m_db) {
        m_error = QStringLiteral("not open");
        return false;
    }
    // sqlite3_exec runs every statement in the text one after another, with no row callback.
    if (Api()->exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        noteError();
        return false;
    }
    return true;
}

SqliteStatement SqliteDatabase::prepare(const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (!m_db) {
        m_error = QStringLiteral("not open");
    } else if (Api()->prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        noteError();
        stmt = nullptr;
    }
    // A statement is returned even on failure; it holds a null handle, and isValid() reports that.
    return SqliteStatement(this, stmt);
}

void SqliteDatabase::noteError()
{
    m_error = m_db ? QString::fromUtf8(Api()->errmsg(m_db)) : QStringLiteral("not open");
}

// ---------------------------------------------------------------- statement

SqliteStatement::SqliteStatement(SqliteDatabase *db, sqlite3_stmt *stmt) : m_db(db), m_stmt(stmt) { }

// Only the handle is taken from other, so its destructor finalizes nothing. Both objects still
// point at the same database.
SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_failed(other.m_failed)
{
    other.m_stmt = nullptr;
}

SqliteStatement::~SqliteStatement()
{
    if (m_stmt)
        Api()->finalize(m_stmt);
}

void SqliteStatement::bind(int index, qint64 value)
{
    if (m_stmt)
        Api()->bind_int64(m_stmt, index, value);
}

void SqliteStatement::bind(int index, double value)
{
    if (m_stmt)
        Api()->bind_double(m_stmt, index, value);
}

void SqliteStatement::bind(int index, const QString &text)
{
    if (!m_stmt)
        return;
    const QByteArray utf8 = text.toUtf8();
    // The UTF-8 bytes die when this function returns, so SQLITE_TRANSIENT has SQLite copy them at
    // bind time.
    Api()->bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

bool SqliteStatement::next()
{
    // Once a step has failed, the statement is not stepped again, so the first error stays in the
    // database's error().
    if (!m_stmt || m_failed)
        return false;
    const int rc = Api()->step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    // SQLITE_DONE is a normal end. Any other code marks the statement failed and copies the
    // message into the owning database.
    if (rc != SQLITE_DONE) {
        m_failed = true;
        m_db->noteError();
    }
    return false;
}

bool SqliteStatement::run()
{
    if (!m_stmt)
        return false;
    // Any rows a statement yields are stepped over and discarded.
    while (next()) { }
    return !m_failed;
}

qint64 SqliteStatement::intValue(int column) const
{
    // Gives 0 for an invalid statement, the same as a NULL column.
    return m_stmt ? Api()->column_int64(m_stmt, column) : 0;
}

double SqliteStatement::doubleValue(int column) const
{
    return m_stmt ? Api()->column_double(m_stmt, column) : 0;
}

QString SqliteStatement::textValue(int column) const
{
    if (!m_stmt)
        return QString();
    const auto *text = reinterpret_cast<const char *>(Api()->column_text(m_stmt, column));
    // The byte count is read after the text, so it measures the UTF-8 form just returned. A NULL
    // column gives a null pointer and 0 bytes, and so an empty string.
    return QString::fromUtf8(text, Api()->column_bytes(m_stmt, column));
}
