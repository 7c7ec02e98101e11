#include "PlayerFailure.h"

#include <mpv/client.h>

namespace {

struct Pattern {
    const char *text; // found in an engine message, case-insensitive
    PlayerFailure::Kind kind;
};

// The engine's messages name the cause where its error code does not (a
// missing file and a refused connection both end as "loading failed"). The
// first pattern found in the latest message wins.
const Pattern kPatterns[] = {
    {"No such file or directory", PlayerFailure::Kind::FileNotFound},
    {"Permission denied", PlayerFailure::Kind::AccessDenied},
    {"Connection refused", PlayerFailure::Kind::ConnectionRefused},
    {"timed out", PlayerFailure::Kind::Timeout},
    {"Timeout", PlayerFailure::Kind::Timeout},
    {"Failed to resolve hostname", PlayerFailure::Kind::HostNotFound},
    {"Name or service not known", PlayerFailure::Kind::HostNotFound},
    {"HTTP error", PlayerFailure::Kind::HttpError},
    {"Server returned", PlayerFailure::Kind::HttpError},
    {"Cannot seek backward in linear streams", PlayerFailure::Kind::NotSeekable},
    {"Failed to recognize file format", PlayerFailure::Kind::UnknownFormat},
};

} // namespace

PlayerFailure PlayerFailure::classify(int engineError, const QString &errorText, const QStringList &messages)
{
    PlayerFailure failure;
    failure.engineError = engineError;
    failure.kind = Kind::Other;
    for (auto message = messages.crbegin(); message != messages.crend() && failure.kind == Kind::Other; ++message) {
        for (const Pattern &p : kPatterns) {
            if (message->contains(QLatin1String(p.text), Qt::CaseInsensitive)) {
                failure.kind = p.kind;
                break;
            }
        }
    }
    if (failure.kind == Kind::Other) {
        switch (engineError) {
        case MPV_ERROR_UNKNOWN_FORMAT:
            failure.kind = Kind::UnknownFormat;
            break;
        case MPV_ERROR_NOTHING_TO_PLAY:
            failure.kind = Kind::NothingPlayable;
            break;
        default:
            break;
        }
    }
    QStringList words;
    if (!errorText.isEmpty())
        words << errorText;
    if (!messages.isEmpty())
        words << messages.last();
    failure.detail = words.join(QStringLiteral(": "));
    return failure;
}
