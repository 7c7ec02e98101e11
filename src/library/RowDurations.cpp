/*
 * Fills the third column of the playlist's rows with durations, matching each top-level row by its
 * first column text against a path. Results from a background DurationReader and the open media's
 * duration both go through setOnRows. The reader is made on first need with Main as its parent, so
 * it ends with the window, and the QPointer then reads null.
 */
#include "library/RowDurations.h"

#include <QHash>
#include <QPointer>
#include <QTreeWidget>
#include <cmath>

#include "platform/player/DurationReader.h"
#include "platform/player/PlayerText.h"
#include "shell/ProgramState.h"

namespace {

// The reader belongs to the window: made for the first files that need it,
// ended with the window.
QPointer<DurationReader> reader;

// Rewrites a row only when its text differs, with an exact match on column 0; an empty map or a
// missing window does nothing.
void setOnRows(const QHash<QString, QString> &texts)
{
    if (!Main || texts.isEmpty())
        return;
    QTreeWidget *list = Main->超级列表框1;
    const int count = list->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *row = list->topLevelItem(i);
        const auto it = texts.constFind(row->text(0));
        if (it != texts.constEnd() && row->text(2) != *it)
            row->setText(2, *it);
    }
}

void applyResults(const QList<QPair<QString, double>> &results)
{
    QHash<QString, QString> texts;
    for (const auto &[path, seconds] : results) {
        const QString text = FormatRowDuration(seconds);
        if (!text.isEmpty())
            texts.insert(path, text);
    }
    setOnRows(texts);
}

DurationReader *durationReader()
{
    if (!reader && Main) {
        reader = new DurationReader(Main);
        QObject::connect(reader, &DurationReader::durationsRead, reader, applyResults);
    }
    return reader;
}

} // namespace

QString FormatRowDuration(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 1)
        return QString();
    return PlayerText::position(seconds);
}

// Example: "1:02:03" gives (1*60+2)*60+3 = 3723 and "12:05" gives 725, while "5", "1:2:3:4", "" or
// "-1:00" give -1.
qint64 RowDurationSeconds(const QString &text)
{
    const QStringList parts = text.split(u':');
    if (parts.size() < 2 || parts.size() > 3)
        return -1;
    qint64 total = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0)
            return -1;
        total = total * 60 + value;
    }
    return total;
}

void ReadRowDurations(const QStringList &addresses)
{
    QStringList local;
    for (const QString &address : addresses)
        if (address.startsWith(u'/'))
            local << address;
    if (local.isEmpty())
        return;
    if (DurationReader *r = durationReader())
        r->enqueue(local);
}

void ShowOpenedDuration()
{
    if (!Main || State.DurationSeconds <= 0)
        return;
    setOnRows({{Main->播放器->URL(), FormatRowDuration(State.DurationSeconds)}});
}

int PendingRowDurations()
{
    return reader ? reader->pending() : 0;
}
