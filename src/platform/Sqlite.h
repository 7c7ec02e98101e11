// An SQLite database through the system's libsqlite3, which is loaded at the
// first open rather than linked: a program start that opens no database maps
// no extra library.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

class SqliteStatement;

// Loads the library now instead of at the first open; false when it is
// missing. Loading it later, while another thread loads a large library,
// would wait for all of that: the dynamic loader takes one lock per load.
bool LoadSqliteLibrary();

class SqliteDatabase {
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // Opens (creating) the file for reading and writing; false with error()
    // set when the library is missing or the file cannot be opened. SQLite
    // reads a file lazily: a file that is no database fails at the first
    // statement, not here.
    bool open(const QString &path);
    bool isOpen() const { return m_db != nullptr; }
    void close();
    // Runs statements without results; false with error() set.
    bool exec(const char *sql);
    // A statement to bind and step; invalid (error() set) when it does not
    // compile.
    SqliteStatement prepare(const char *sql);
    QString error() const { return m_error; }

private:
    friend class SqliteStatement;
    void noteError();

    sqlite3 *m_db = nullptr;
    QString m_error;
};

// One prepared statement; parameters count from 1, columns from 0.
class SqliteStatement {
public:
    SqliteStatement(SqliteDatabase *db, sqlite3_stmt *stmt);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    SqliteStatement &operator=(SqliteStatement &&) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    void bind(int index, qint64 value);
    void bind(int index, double value);
    void bind(int index, const QString &text);
    // True while a row is there to read; false at the end or on an error
    // (then the database's error() says which).
    bool next();
    // Runs it to the end; false on an error.
    bool run();
    bool failed() const { return m_failed; }
    qint64 intValue(int column) const;
    double doubleValue(int column) const;
    QString textValue(int column) const;

private:
    SqliteDatabase *m_db;
    sqlite3_stmt *m_stmt;
    bool m_failed = false;
};
