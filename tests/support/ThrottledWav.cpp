/*
 * Builds the WAV in memory from the spec set here and registers it on the server as a throttled
 * route under path.
 */
#include "ThrottledWav.h"

#include "MediaFixtures.h"
#include "TestHttpServer.h"

QString serveThrottledWav(TestHttpServer &server, const QString &path)
{
    MediaFixtures::WavSpec spec;
    spec.sampleRate = 48000;
    spec.channels = 2;
    spec.seconds = 4.0;
    server.serveThrottled(path, MediaFixtures::wav(spec), 80000, "audio/wav");
    return server.url(path);
}
