// The set-up most program tests share: a clip written into a folder of the
// test's, opened as the user opens a file, and the wait until it plays.
#pragma once

#include <QString>

class StatusRecorder;

// A sine tone of the given length as WAV (folder/name); the path, or an
// empty text when it cannot be written.
QString WriteToneClip(const QString &folder, const QString &name, double seconds);
// Coloured bars of the given length as YUV4MPEG2 video (folder/name).
QString WriteBarsClip(const QString &folder, const QString &name, double seconds);

// Opens the address as the open-file dialog does (OpenMedia) and waits until
// the recorder's window reports Playing; false when it does not in time.
bool OpenAndWaitForPlaying(StatusRecorder &recorder, const QString &address, int timeoutMs = 15000);
