/*
 * Keeps resume positions in an SQLite file, one row per key with a path, a position, a duration
 * and the time of the last save. open must succeed before the other methods do anything; while the
 * store is closed they return nothing, zero or false. open refuses a file holding another
 * program's tables or a damaged file, and gives an empty file the schema. Saves are upserts, and
 * the table is cut back to the kMaxEntries most recently updated rows at open and after every
 * kTrimEvery saves.
 */
#include "library/ResumeStore.h"

#include <QDateTime>
#include <QDir>

namespace {

// PRAGMA application_id of our file ("VEKO"): a database of another program
// in its place is left alone.
constexpr qint64 kApplicationId = 0x56454B4F;
// Trimming counts the table; doing it every few dozen writes keeps the count
// near the limit at little cost.
constexpr int kTrimEvery = 50;

} // namespace

// Appends the database's own message to what, closes the connection and marks the store closed. It
// always returns false, so open can return its result directly.
bool ResumeStore::fail(const QString &what)
{
    m_error = what + QStringLiteral(": ") + m_db.error();
    m_db.close();
    m_open = false;
    return false;
}

bool ResumeStore::open(const QString &folder)
{
    // The store is closed from the start, so every early return below leaves it unusable.
    m_open = false;
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        m_error = QStringLiteral("cannot create the folder \"%1\"").arg(folder);
        return false;
    }
    const QString path = QDir(folder).filePath(fileName());
    if (!m_db.open(path))
        return fail(QStringLiteral("cannot open \"%1\"").arg(path));

    qint64 applicationId = 0;
    {
        SqliteStatement id = m_db.prepare("PRAGMA application_id");
        if (!id.isValid() || !id.next())
            return fail(QStringLiteral("\"%1\" is no database of resume positions").arg(path));
        applicationId = id.intValue(0);
    }
    // A foreign id with tables present means another program's database. With no tables, as in a
    // new empty file, it falls through and gets the schema below.
    if (applicationId != kApplicationId) {
        SqliteStatement tables = m_db.prepare("SELECT count(*) FROM sqlite_master");
        if (!tables.isValid() || !tables.next())
            return fail(QStringLiteral("cannot read \"%1\"").arg(path));
        if (tables.intValue(0) > 0) {
            m_error = QStringLiteral("\"%1\" belongs to another program; it is left as it is").arg(path);
            // Closed without fail, so this message is kept as written and no database error is
            // appended.
            m_db.close();
            return false;
        }
    }
    if (applicationId == kApplicationId) {
        // A damaged file is reported now, not as lookups that find nothing;
        // the check of a few thousand rows takes milliseconds.
        SqliteStatement check = m_db.prepare("PRAGMA quick_check");
        if (!check.isValid() || !check.next())
            return fail(QStringLiteral("cannot check \"%1\"").arg(path));
        if (check.textValue(0) != QLatin1String("ok")) {
            m_error = QStringLiteral("\"%1\" is damaged: %2").arg(path, check.textValue(0));
            m_db.close();
            return false;
        }
    }
    // WAL keeps every committed write through a crash; NORMAL spares the
    // sync of every commit.
    if (!m_db.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"))
        return fail(QStringLiteral("cannot set up \"%1\"").arg(path));
    if (applicationId != kApplicationId
        && !m_db.exec("BEGIN; PRAGMA application_id=1447381839;"
                      "CREATE TABLE IF NOT EXISTS positions(key TEXT PRIMARY KEY, path TEXT NOT NULL,"
                      " position REAL NOT NULL, duration REAL NOT NULL, updated INTEGER NOT NULL);"
                      "CREATE INDEX IF NOT EXISTS positions_updated ON positions(updated);"
                      "COMMIT;")) {
        // Undoes whatever part of the transaction went through before the failure.
        m_db.exec("ROLLBACK");
        return fail(QStringLiteral("cannot write \"%1\"").arg(path));
    }
    m_open = true;
    m_error.clear();
    // Trimming once here also resets the save counter.
    trim();
    return true;
}

std::optional<ResumeEntry> ResumeStore::find(const QString &key)
{
    if (!m_open)
        return std::nullopt;
    // The columns are read back by position, in the order the ResumeEntry below is built from.
    SqliteStatement q = m_db.prepare("SELECT position, duration, path, updated FROM positions WHERE key = ?1");
    q.bind(1, key);
    if (!q.next())
        return std::nullopt;
    return ResumeEntry{q.doubleValue(0), q.doubleValue(1), q.textValue(2), q.intValue(3)};
}

bool ResumeStore::save(const QString &key, const QString &path, double position, double duration, qint64 updated)
{
    if (!m_open)
        return false;
    SqliteStatement q = m_db.prepare("INSERT INTO positions(key, path, position, duration, updated)"
                                     " VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(key) DO UPDATE SET"
                                     " path = excluded.path, position = excluded.position,"
                                     " duration = excluded.duration, updated = excluded.updated");
    q.bind(1, key);
    q.bind(2, path);
    q.bind(3, position);
    q.bind(4, duration);
    // An updated of zero or less stands for now: passing 0 stores the current seconds since the
    // epoch.
    q.bind(5, updated > 0 ? updated : QDateTime::currentSecsSinceEpoch());
    if (!q.run())
        return false;
    // Every kTrimEvery successful saves, the oldest rows beyond the limit go.
    if (++m_savesSinceTrim >= kTrimEvery)
        trim();
    return true;
}

bool ResumeStore::remove(const QString &key)
{
    if (!m_open)
        return false;
    SqliteStatement q = m_db.prepare("DELETE FROM positions WHERE key = ?1");
    q.bind(1, key);
    return q.run();
}

bool ResumeStore::clear()
{
    return m_open && m_db.exec("DELETE FROM positions");
}

int ResumeStore::count()
{
    if (!m_open)
        return 0;
    SqliteStatement q = m_db.prepare("SELECT count(*) FROM positions");
    // Also 0 when the query yields no row.
    return q.next() ? int(q.intValue(0)) : 0;
}

bool ResumeStore::trim()
{
    // The counter is reset before the open check, so even a trim on a closed store restarts the
    // count.
    m_savesSinceTrim = 0;
    if (!m_open)
        return false;
    // Keeps the kMaxEntries rows with the latest updated; with N rows over the limit, the N least
    // recently updated are deleted.
    SqliteStatement q = m_db.prepare("DELETE FROM positions WHERE key NOT IN"
                                     " (SELECT key FROM positions ORDER BY updated DESC LIMIT ?1)");
    q.bind(1, qint64(kMaxEntries));
    return q.run();
}

QList<std::pair<QString, QString>> ResumeStore::localEntriesOlderThan(qint64 before)
{
    QList<std::pair<QString, QString>> entries;
    if (!m_open)
        return entries;
    // Only keys that begin with "file:"; SQLite's LIKE ignores ASCII case by default.
    SqliteStatement q = m_db.prepare("SELECT key, path FROM positions WHERE key LIKE 'file:%' AND updated < ?1");
    q.bind(1, before);
    while (q.next())
        entries.append({q.textValue(0), q.textValue(1)});
    return entries;
}

bool ResumeStore::removeIfOlder(const QString &key, qint64 before)
{
    if (!m_open)
        return false;
    // This repeats the age test of localEntriesOlderThan, so a row saved again since that list was
    // taken is kept.
    SqliteStatement q = m_db.prepare("DELETE FROM positions WHERE key = ?1 AND updated < ?2");
    q.bind(1, key);
    q.bind(2, before);
    return q.run();
}
