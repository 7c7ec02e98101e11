#include "MpvCore.h"
#include "EngineLocale.h"
#include "MpvLibrary.h"
#include "platform/Logging.h"

#include <QMetaObject>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <vector>

MpvCore::MpvCore(const QString &videoOutput, const QString &hwdec)
{
    UseEngineNumberLocale();
    if (!Mpv())
        return;
    m_handle = Mpv()->create();
    if (!m_handle)
        return;

    const std::pair<const char *, QString> options[] = {
        {"config", "no"},       // no user or system configuration files
        {"load-scripts", "no"}, // no user scripts
        {"osc", "no"},          // no on-screen controller
        {"ytdl", "no"},         // no download helper script
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"input-default-bindings", "no"}, // the engine reacts to no key or mouse
        {"input-builtin-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"input-cursor", "no"},
        {"input-media-keys", "no"},
        {"terminal", "no"}, // nothing printed, nothing read
        // Messages in the picture come only from the player's own show-text:
        // the engine adds none of its own (no bar, nothing on seeks).
        {"osd-level", "1"},
        {"osd-bar", "no"},
        {"osd-on-seek", "no"},
        {"osd-font", "Noto Sans CJK SC"},
        {"osd-font-size", "40"},
        {"sub-auto", "no"},        // no subtitle (the player sets its own), audio or cover files
        {"audio-file-auto", "no"}, // picked up beside the media
        {"cover-art-auto", "no"},
        {"resume-playback", "no"}, // no saved positions
        {"save-position-on-quit", "no"},
        {"idle", "yes"},      // the core stays up with nothing loaded
        {"keep-open", "yes"}, // the end is examined before unloading
        // The desktop's sound servers, then the fallback below. Not JACK:
        // its client library (Debian 12's libjack0) hangs for good when two
        // engines of one process open it at once, and the engine's core
        // thread with it.
        {"ao", "pipewire,pulse,alsa"},
        {"audio-fallback-to-null", "yes"}, // no sound device: play silently, on time
        {"audio-display", "no"},           // audio files get no picture track
        {"video-timing-offset", "0"},      // rendering never waits on the GUI thread
        {"vo", videoOutput},
        {"hwdec", hwdec},
    };
    for (const auto &[name, value] : options) {
        const int rc = Mpv()->set_option_string(m_handle, name, value.toUtf8().constData());
        if (rc < 0)
            qCWarning(lcPlayer).noquote() << "engine option refused:" << name << "=" << value << "-" << errorText(rc);
    }

    if (const int rc = Mpv()->initialize(m_handle); rc < 0) {
        qCWarning(lcPlayer).noquote() << "engine failed to start:" << errorText(rc);
        Mpv()->terminate_destroy(m_handle);
        m_handle = nullptr;
        return;
    }
    // The engine's warnings and errors go to the program's log; its detail
    // when the log asks for debug messages.
    Mpv()->request_log_messages(m_handle, lcEngine().isDebugEnabled() ? "v" : "warn");
}

QString MpvCore::errorText(int error)
{
    return Mpv() ? QString::fromUtf8(Mpv()->error_string(error)) : QString::number(error);
}

MpvCore::~MpvCore()
{
    stopEvents();
    if (m_handle)
        Mpv()->terminate_destroy(m_handle);
}

void MpvCore::startEvents(QObject *receiver, std::function<void()> onEvents)
{
    if (!m_handle)
        return;
    stopEvents();
    m_notifier = std::make_unique<MpvEventNotifier>();
    QObject::connect(m_notifier.get(), &MpvEventNotifier::eventsPending, receiver, std::move(onEvents));
    Mpv()->set_wakeup_callback(m_handle, &MpvCore::wakeup, m_notifier.get());
}

void MpvCore::stopEvents()
{
    // Once the callback is unset the engine calls it no more, so the
    // notifier can go; a call of it still queued goes with it.
    if (m_handle)
        Mpv()->set_wakeup_callback(m_handle, nullptr, nullptr);
    m_notifier.reset();
}

void MpvCore::wakeup(void *ctx)
{
    static_cast<MpvEventNotifier *>(ctx)->wake();
}

void MpvEventNotifier::wake()
{
    if (m_queued.exchange(true))
        return;
    QMetaObject::invokeMethod(this, &MpvEventNotifier::notify, Qt::QueuedConnection);
}

void MpvEventNotifier::notify()
{
    m_queued.store(false);
    emit eventsPending();
}

mpv_event *MpvCore::nextEvent()
{
    while (m_handle) {
        mpv_event *event = Mpv()->wait_event(m_handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            return nullptr;
        if (event->event_id == MPV_EVENT_SET_PROPERTY_REPLY) {
            // Only the failure of a write is news.
            const QByteArray name = m_writes.take(event->reply_userdata);
            if (event->error < 0)
                qCWarning(lcPlayer).noquote()
                    << "engine refused the value of" << name << "-" << errorText(event->error);
            continue;
        }
        if (event->event_id == MPV_EVENT_LOG_MESSAGE)
            logMessage(static_cast<const mpv_event_log_message *>(event->data));
        return event;
    }
    return nullptr;
}

void MpvCore::logMessage(const mpv_event_log_message *message)
{
    if (!message)
        return;
    const QString text
        = QStringLiteral("[%1] %2").arg(QString::fromUtf8(message->prefix), QString::fromUtf8(message->text).trimmed());
    if (message->log_level <= MPV_LOG_LEVEL_WARN)
        qCWarning(lcEngine).noquote() << text;
    else
        qCDebug(lcEngine).noquote() << text;
}

bool MpvCore::setString(const char *name, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    const char *text = utf8.constData();
    return setAsync(name, MPV_FORMAT_STRING, &text);
}

bool MpvCore::setFlag(const char *name, bool value)
{
    int flag = value ? 1 : 0;
    return setAsync(name, MPV_FORMAT_FLAG, &flag);
}

bool MpvCore::setDouble(const char *name, double value)
{
    return setAsync(name, MPV_FORMAT_DOUBLE, &value);
}

bool MpvCore::setAsync(const char *name, mpv_format format, void *data)
{
    // The engine copies the value before this returns; its reply says only
    // whether it took it, which the log hears (nextEvent).
    if (!m_handle)
        return false;
    const quint64 id = ++m_lastWrite;
    const int rc = Mpv()->set_property_async(m_handle, id, name, format, data);
    if (rc < 0) {
        qCWarning(lcPlayer).noquote() << "engine refused the value of" << name << "-" << errorText(rc);
        return false;
    }
    m_writes.insert(id, QByteArray(name));
    return true;
}

QVariant MpvCore::get(const char *name) const
{
    if (!m_handle)
        return {};
    mpv_node node;
    if (Mpv()->get_property(m_handle, name, MPV_FORMAT_NODE, &node) < 0)
        return {};
    QVariant value = nodeToVariant(&node);
    Mpv()->free_node_contents(&node);
    return value;
}

bool MpvCore::getAsync(quint64 replyId, const char *name, mpv_format format)
{
    return m_handle && Mpv()->get_property_async(m_handle, replyId, name, format) >= 0;
}

bool MpvCore::observe(quint64 observerId, const char *name, mpv_format format)
{
    return m_handle && Mpv()->observe_property(m_handle, observerId, name, format) >= 0;
}

bool MpvCore::commandAsync(quint64 replyId, const QStringList &args)
{
    if (!m_handle)
        return false;
    std::vector<QByteArray> storage;
    storage.reserve(args.size());
    std::vector<const char *> argv;
    for (const QString &arg : args) {
        storage.push_back(arg.toUtf8());
        argv.push_back(storage.back().constData());
    }
    argv.push_back(nullptr);
    return Mpv()->command_async(m_handle, replyId, argv.data()) >= 0;
}

bool MpvCore::commandAsyncNamed(quint64 replyId, const QList<std::pair<QByteArray, QString>> &args)
{
    if (!m_handle)
        return false;
    std::vector<QByteArray> values;
    std::vector<char *> keys;
    std::vector<mpv_node> nodes;
    values.reserve(args.size());
    for (const auto &[key, value] : args) {
        values.push_back(value.toUtf8());
        keys.push_back(const_cast<char *>(key.constData()));
        mpv_node node{};
        node.format = MPV_FORMAT_STRING;
        node.u.string = values.back().data();
        nodes.push_back(node);
    }
    mpv_node_list list{};
    list.num = int(nodes.size());
    list.values = nodes.data();
    list.keys = keys.data();
    mpv_node map{};
    map.format = MPV_FORMAT_NODE_MAP;
    map.u.list = &list;
    return Mpv()->command_node_async(m_handle, replyId, &map) >= 0;
}

QVariant MpvCore::nodeToVariant(const mpv_node *node)
{
    switch (node->format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        return QString::fromUtf8(node->u.string);
    case MPV_FORMAT_FLAG:
        return node->u.flag != 0;
    case MPV_FORMAT_INT64:
        return qlonglong(node->u.int64);
    case MPV_FORMAT_DOUBLE:
        return node->u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node->u.list->num; ++i)
            list.append(nodeToVariant(&node->u.list->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node->u.list->num; ++i)
            map.insert(QString::fromUtf8(node->u.list->keys[i]), nodeToVariant(&node->u.list->values[i]));
        return map;
    }
    default:
        return {};
    }
}
