// Why the last open failed, as far as the engine said: its error code at the
// end of the entry and the messages it wrote while trying. The kinds are for
// whoever explains the failure to the user; the engine's own words go to the
// log and stay available here.
#pragma once

#include <QString>
#include <QStringList>

struct PlayerFailure {
    enum class Kind {
        None,              // no failure since the last open
        FileNotFound,      // no such local file
        AccessDenied,      // a file that may not be read
        UnknownFormat,     // the bytes are no media the engine knows
        NothingPlayable,   // recognised, but no audio or video could be read
        NotSeekable,       // the media needs seeking the source cannot do
        HostNotFound,      // the server's name could not be resolved
        ConnectionRefused, // nothing listens at the address
        Timeout,           // the server did not answer in time
        HttpError,         // the server answered with an error status
        EngineMissing,     // the playback engine could not be started
        Other,
    };
    Kind kind = Kind::None;
    int engineError = 0; // the engine's error code, 0 when it gave none
    QString detail;      // the engine's words: its error text and last message

    // Sorts a failure by the engine's error code and the error messages it
    // wrote for the entry (the latest last).
    static PlayerFailure classify(int engineError, const QString &errorText, const QStringList &messages);
};
