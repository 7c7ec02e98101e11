// A stream that runs dry: 4 s of 48 kHz stereo sound (192000 bytes a second)
// served at 80000 bytes a second. The engine starts playing after its first
// look at the stream (about a second of sound) and is soon left waiting for
// more, so it buffers, and then plays again.
#pragma once

#include <QString>

class TestHttpServer;

// Serves it at path; returns its address.
QString serveThrottledWav(TestHttpServer &server, const QString &path);
