// Reads the durations of local media files in the background, for lists that
// show them before the files are played.
//
// The reader is a second engine handle (no video, no audio, no tracks
// selected: only the container is opened) on a thread of its own at idle
// priority, made when the first files are queued and ended once the queue
// has been empty for a while. Results come back on the reader's thread in
// batches, at most every few hundred milliseconds, so that a list of
// thousands of files is updated a few times a second, not once per file.
// Destroying the reader waits a short moment for its thread; a thread held
// up inside the engine is left to finish alone and never delays the exit.
#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <memory>

class DurationReader : public QObject {
    Q_OBJECT
public:
    // At most this many files wait to be read; further ones are not queued.
    static constexpr int kMaxQueued = 100000;

    explicit DurationReader(QObject *parent = nullptr);
    ~DurationReader() override;

    // Queues files (absolute paths) not queued yet; returns how many were
    // taken. Never blocks on the reading.
    int enqueue(const QStringList &paths);

    // Files waiting or being read.
    int pending() const;

signals:
    // Each path with its duration in seconds; 0 or less when unknown (not
    // media, unreadable, no duration).
    void durationsRead(const QList<QPair<QString, double>> &results);

public:
    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};
