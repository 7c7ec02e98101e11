// The store of resume positions: one SQLite file (ResumePositions.db in the
// state folder) holding, per media key, the position to start at, the
// media's duration, the path or address it was last seen under and when the
// entry was last written.
//
// The file survives a crash at any moment: a write-ahead journal, each
// position written in a transaction of its own (synchronous=NORMAL: a
// killed program loses nothing written; a power cut at most the latest
// writes). It limits itself to kMaxEntries, the least recently written
// dropped. A file that is not a database or belongs to something else is
// never touched: open() fails and says why.
#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "platform/Sqlite.h"

struct ResumeEntry {
    double position = 0;
    double duration = 0;
    QString path;
    qint64 updated = 0; // seconds since the epoch
};

class ResumeStore {
public:
    static constexpr int kMaxEntries = 3000;
    static QString fileName() { return QStringLiteral("ResumePositions.db"); }

    // Opens or creates the file in folder (made if missing); false with
    // error() set when it cannot be used.
    bool open(const QString &folder);
    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }

    std::optional<ResumeEntry> find(const QString &key);
    // Writes the entry (updated: now when 0).
    bool save(const QString &key, const QString &path, double position, double duration, qint64 updated = 0);
    bool remove(const QString &key);
    bool clear();
    int count();
    // Drops the least recently written entries beyond kMaxEntries.
    bool trim();

    // Entries of local files not written since before, with the path each
    // was last seen under.
    QList<std::pair<QString, QString>> localEntriesOlderThan(qint64 before);
    // Removes the entry unless it was written since before.
    bool removeIfOlder(const QString &key, qint64 before);

private:
    bool fail(const QString &what);

    SqliteDatabase m_db;
    bool m_open = false;
    int m_savesSinceTrim = 0;
    QString m_error;
};
