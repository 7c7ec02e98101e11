#include "library/Detached.h"

#include <QMetaObject>
#include <QMutex>
#include <memory>
#include <thread>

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
    QObject::connect(context, &QObject::destroyed, [receiver] {
        QMutexLocker lock(&receiver->mutex);
        receiver->context = nullptr;
    });
    std::thread([receiver, work = std::move(work)] {
        std::function<void()> done = work();
        QMutexLocker lock(&receiver->mutex);
        if (receiver->context && done)
            QMetaObject::invokeMethod(receiver->context, std::move(done), Qt::QueuedConnection);
    }).detach();
}
