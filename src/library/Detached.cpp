#include "library/Detached.h"

#include <QMetaObject>
#include <QMutex>
#include <memory>

#include "platform/player/MpvLibrary.h"

namespace {

// The context while it lives; cleared under the mutex as it is destroyed, so
// that a result is posted to it only while it exists. Events posted before
// that are dropped with it.
struct Receiver {
    QMutex mutex;
    QObject *context = nullptr;
};

} // namespace

void RunDetached(QObject *context, std::function<std::function<void()>()> work)
{
    if (!context)
        return;
    auto receiver = std::make_shared<Receiver>();
    receiver->context = context;
    const QMetaObject::Connection watch = QObject::connect(context, &QObject::destroyed, [receiver] {
        QMutexLocker lock(&receiver->mutex);
        receiver->context = nullptr;
    });
    StartDetachedThread([receiver, watch, work = std::move(work)] {
        std::function<void()> done = work();
        QMutexLocker lock(&receiver->mutex);
        if (!receiver->context)
            return;
        // On the context's thread: the watch is no longer needed once the
        // result is there.
        QMetaObject::invokeMethod(
            receiver->context,
            [watch, done = std::move(done)] {
                QObject::disconnect(watch);
                if (done)
                    done();
            },
            Qt::QueuedConnection);
    });
}
