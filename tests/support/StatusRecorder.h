// Records what the status area shows after each player notification and each
// clock tick, as the handler left it (a notification handled inside another
// one's handler is recorded first). One recorder per window.
#pragma once

#include <QObject>
#include <QStack>
#include <QString>
#include <QVector>
#include <optional>

class MainWindow;

struct StatusRecord {
    enum Source { OpenState, PlayState, RealTimeTick, BufferingTick, PlayTick };
    Source source;
    int state;            // the open state passed, or the play state the handler read
    bool interleaved;     // other notifications or ticks were handled inside this one's handler
    QString status;       // caption of 标签_状态
    QString time;         // caption of 标签_时间
    int realTimeInterval; // intervals of the running clocks, 0 when stopped
    int bufferingInterval;
    int playInterval;
    int sliderMaximum;
    int sliderValue;
    bool sliderEnabled;
};

class StatusRecorder : public QObject {
    Q_OBJECT
public:
    explicit StatusRecorder(MainWindow *window);

    const QVector<StatusRecord> &records() const { return m_records; }
    void clear() { m_records.clear(); }

    // Records of one source, in order.
    QVector<StatusRecord> of(StatusRecord::Source source) const;
    // The captions of 标签_状态 as they changed, consecutive repeats folded.
    QStringList statusTexts() const;
    // The first record of a play-state notification that found the given state.
    std::optional<StatusRecord> firstPlayState(int state) const;
    bool sawPlayState(int state) const { return firstPlayState(state).has_value(); }
    // Pumps events until a play-state notification with the state arrives.
    bool waitForPlayState(int state, int timeoutMs);

private:
    struct Handling {
        int state;
        int handledBefore;
    };
    void enter(int state);
    void leave(StatusRecord::Source source);
    void record(StatusRecord::Source source, int state, bool interleaved);

    MainWindow *m_window;
    QVector<StatusRecord> m_records;
    QStack<Handling> m_handling; // notifications whose handlers are running
    int m_handled = 0;           // records made so far
};
