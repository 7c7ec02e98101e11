// The single-instance channel in one process: a SingleInstance listening on
// its socket, and senders that are either another SingleInstance (on a thread
// of their own, as a second start blocks) or raw clients that write what they
// like. Each exchange hands the items to exactly one side.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/desktop/HandOverMessage.h"
#include "platform/desktop/SingleInstance.h"

namespace {

// Default wait in milliseconds for everything the receiver must do within this process.
constexpr int kWait = 10000;

// A connected client socket, closed when it goes.
class Client {
public:
    // The address is zero-initialised, so once the encoded name is copied in, the byte after it is
    // already a terminating zero; if connect fails the descriptor is closed and connected()
    // reports false.
    explicit Client(const QString &path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Client() { close(); }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    bool connected() const { return m_fd >= 0; }
    bool write(const QByteArray &bytes)
    {
        // MSG_NOSIGNAL makes a send to a closed receiver return an error instead of raising
        // SIGPIPE; a partial send counts as failure.
        return ::send(m_fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // The next byte from the receiver while the event loop runs: -1 when the
    // receiver closed the connection, -2 when nothing came in time.
    int next(int timeoutMs = kWait)
    {
        // The receiver lives in this same thread, so recv is polled without blocking inside
        // qWaitFor, which keeps the event loop running; EAGAIN means nothing has come yet, and
        // quint8 keeps a byte in 0..255, apart from -1 and -2 (a '?' comes back as 63).
        int result = -2;
        const bool answered = QTest::qWaitFor(
            [&] {
                char c = 0;
                const ssize_t n = ::recv(m_fd, &c, 1, MSG_DONTWAIT);
                if (n == 1)
                    result = quint8(c);
                else if (n == 0 || (n < 0 && errno != EAGAIN))
                    result = -1;
                return result != -2;
            },
            timeoutMs);
        return answered ? result : -2;
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// Most significant byte first, e.g. 12 becomes 00 00 00 0C; the tests use it for length prefixes.
QByteArray bigEndian(quint32 v)
{
    const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void handsItemsAndTokensOver();
    void senderThatGaveUpIsNotServed();
    void senderThatGaveUpAfterTheQuestion();
    void badInputClosesTheConnection_data();
    void badInputClosesTheConnection();
    void idleConnectionsDoNotKeepAStartOut();
    void socketOfADeadProgramIsReplaced();
    void onlyOneListens();

private:
    // A second start, on a thread of its own; the event loop runs meanwhile.
    bool handOverFromThread(const HandOverMessage &message, int timeoutMs = 3000);

    // A fresh directory for each test, put into XDG_RUNTIME_DIR before the receiver is built.
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<SingleInstance> m_receiver;
    std::unique_ptr<QSignalSpy> m_received;
    // The same key for the receiver and every sender, so socketPath gives all of them one path.
    const QString m_key = QStringLiteral("/a/Config.ini");
};

// The receiver is built but does not listen yet; each test calls listen itself, and some check
// what happens before it does.
void TestSingleInstance::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    m_receiver = std::make_unique<SingleInstance>(m_key);
    m_received = std::make_unique<QSignalSpy>(m_receiver.get(), &SingleInstance::itemsReceived);
}

// The spy goes before the receiver it watches, and the receiver goes before the directory its
// socket lives in.
void TestSingleInstance::cleanup()
{
    m_received.reset();
    m_receiver.reset();
    m_runtime.reset();
}

// handOver blocks until the exchange ends, so it runs on another thread while this one keeps
// pumping events in 5 ms steps for the receiver; get() is called before sender leaves scope, so
// the reference captured by the lambda stays valid.
bool TestSingleInstance::handOverFromThread(const HandOverMessage &message, int timeoutMs)
{
    SingleInstance sender(m_key);
    auto result = std::async(std::launch::async, [&] { return sender.handOver(message, timeoutMs); });
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(5);
    return result.get();
}

void TestSingleInstance::handsItemsAndTokensOver()
{
    QVERIFY(m_receiver->listen());
    // The socket must be readable by its owner, with no read or write bits for group or others.
    QVERIFY(QFileInfo(SingleInstance::socketPath(m_key)).isReadable());
    QCOMPARE(QFileInfo(SingleInstance::socketPath(m_key)).permissions()
            & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
        QFile::Permissions());
    // Items with non-ASCII letters, a blank and a web address, plus both tokens, must come through
    // unchanged in the three arguments of itemsReceived.
    const HandOverMessage message{{QStringLiteral("/媒体/视频 片.mkv"), QStringLiteral("http://127.0.0.1:1/a.wav")},
        "token-1", "host-42-0_TIME7"};
    QVERIFY(handOverFromThread(message));
    QTRY_COMPARE_WITH_TIMEOUT(m_received->size(), 1, kWait);
    const QList<QVariant> args = m_received->takeFirst();
    QCOMPARE(args.at(0).toStringList(), message.items);
    QCOMPARE(args.at(1).toByteArray(), message.activationToken);
    QCOMPARE(args.at(2).toByteArray(), message.startupId);

    // Without tokens, through the plain form.
    SingleInstance sender(m_key);
    // The plain form takes only items; the async result is polled so the receiver keeps running
    // meanwhile.
    auto result = std::async(std::launch::async, [&] { return sender.handOver(QStringList{QStringLiteral("b")}); });
    QTRY_VERIFY_WITH_TIMEOUT(result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready, kWait);
    QVERIFY(result.get());
    QTRY_COMPARE_WITH_TIMEOUT(m_received->size(), 1, kWait);
    QCOMPARE(m_received->first().at(0).toStringList(), QStringList{QStringLiteral("b")});
    QVERIFY(m_received->first().at(1).toByteArray().isEmpty());
}

void TestSingleInstance::senderThatGaveUpIsNotServed()
{
    QVERIFY(m_receiver->listen());
    // The message arrives whole, but its sender is gone before it is read.
    {
        Client client(SingleInstance::socketPath(m_key));
        QVERIFY(client.connected());
        QVERIFY(client.write(EncodeHandOverMessage({{QStringLiteral("gave-up.wav")}, {}, {}})));
    }
    // A later sender is served; the one that gave up never is.
    QVERIFY(handOverFromThread({{QStringLiteral("later.wav")}, {}, {}}));
    QTRY_COMPARE_WITH_TIMEOUT(m_received->size(), 1, kWait);
    // After the later message has arrived, a short wait shows the abandoned one does not turn up
    // after it.
    QTest::qWait(100);
    QCOMPARE(m_received->size(), 1);
    QCOMPARE(m_received->first().at(0).toStringList(), QStringList{QStringLiteral("later.wav")});
}

void TestSingleInstance::senderThatGaveUpAfterTheQuestion()
{
    QVERIFY(m_receiver->listen());
    Client client(SingleInstance::socketPath(m_key));
    QVERIFY(client.connected());
    QVERIFY(client.write(EncodeHandOverMessage({{QStringLiteral("x.wav")}, {}, {}})));
    // After a whole message the receiver asks with '?', and the items are emitted only once the
    // sender answers "Y".
    QCOMPARE(client.next(), int('?'));
    client.close(); // no "yours": the sender opens the items itself
    QVERIFY(handOverFromThread({{QStringLiteral("later.wav")}, {}, {}}));
    QTRY_COMPARE_WITH_TIMEOUT(m_received->size(), 1, kWait);
    QCOMPARE(m_received->first().at(0).toStringList(), QStringList{QStringLiteral("later.wav")});

    // The same exchange answered "yours" hands the items over.
    Client answering(SingleInstance::socketPath(m_key));
    QVERIFY(answering.write(EncodeHandOverMessage({{QStringLiteral("y.wav")}, {}, {}})));
    QCOMPARE(answering.next(), int('?'));
    QVERIFY(answering.write("Y"));
    QTRY_COMPARE_WITH_TIMEOUT(m_received->size(), 2, kWait);
    QCOMPARE(m_received->last().at(0).toStringList(), QStringList{QStringLiteral("y.wav")});
}

void TestSingleInstance::badInputClosesTheConnection_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = EncodeHandOverMessage({{QStringLiteral("a.wav")}, {}, {}});
    // Each length counts the bytes after the four-byte prefix: four-byte magic only is 4; magic,
    // tag, 4-byte length and 1 byte is 10; magic, tag and a length claiming 100 with no data is 9;
    // a 2-byte item is 11; a 1-byte item plus a 2-byte token record is 17.
    QTest::newRow("length over the limit") << bigEndian(0xFFFFFFFF) + "VKH1";
    QTest::newRow("wrong magic") << bigEndian(12) + "HTTP/1.1 200";
    QTest::newRow("no items") << bigEndian(4) + "VKH1";
    QTest::newRow("unknown record") << bigEndian(10) + "VKH1" + "Z" + bigEndian(1) + "x";
    QTest::newRow("record longer than the message") << bigEndian(9) + "VKH1" + "I" + bigEndian(100);
    QTest::newRow("item not UTF-8") << bigEndian(11) + "VKH1" + "I" + bigEndian(2) + "\xff\xfe";
    QTest::newRow("token with a line break")
        << bigEndian(17) + "VKH1" + "I" + bigEndian(1) + "a" + "X" + bigEndian(2) + "a\n";
    // A valid message followed by extra bytes must still be rejected as a whole.
    QTest::newRow("bytes after the message") << good + "more";
}

void TestSingleInstance::badInputClosesTheConnection()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(m_receiver->listen());
    Client client(SingleInstance::socketPath(m_key));
    QVERIFY(client.connected());
    QVERIFY(client.write(bytes));
    // Closed at once, not asked, nothing taken.
    QCOMPARE(client.next(), -1);
    QCOMPARE(m_received->size(), 0);
}

void TestSingleInstance::idleConnectionsDoNotKeepAStartOut()
{
    QVERIFY(m_receiver->listen());
    std::vector<std::unique_ptr<Client>> idle;
    // Forty connections that never write anything must not hold up a real sender within its
    // default 3000 ms.
    for (int i = 0; i < 40; ++i) {
        idle.push_back(std::make_unique<Client>(SingleInstance::socketPath(m_key)));
        // Each idle connection gets a moment to be accepted before the next one opens.
        QTest::qWait(1); // accepted as they come
    }
    QVERIFY(handOverFromThread({{QStringLiteral("a.wav")}, {}, {}}));
    QTRY_COMPARE_WITH_TIMEOUT(m_received->size(), 1, kWait);
}

void TestSingleInstance::socketOfADeadProgramIsReplaced()
{
    // A socket file nobody listens on, as a killed program leaves it.
    const QString path = SingleInstance::socketPath(m_key);
    {
        // Bound but never listening, so a connect to this file is refused.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
    }
    QVERIFY(QFileInfo::exists(path));
    SingleInstance sender(m_key);
    // With only the stale file there, the sender fails within 500 ms, and listen afterwards must
    // succeed despite the file.
    QVERIFY(!sender.handOver(QStringList{QStringLiteral("a.wav")}, 500));
    QVERIFY(m_receiver->listen());
    QVERIFY(handOverFromThread({{QStringLiteral("b.wav")}, {}, {}}));
    QTRY_COMPARE_WITH_TIMEOUT(m_received->size(), 1, kWait);

    // The program's own socket goes with it.
    m_received.reset();
    m_receiver.reset();
    QVERIFY(!QFileInfo::exists(path));
}

void TestSingleInstance::onlyOneListens()
{
    QVERIFY(m_receiver->listen());
    // A second instance with the same key cannot listen while the first does.
    SingleInstance other(m_key);
    QVERIFY(!other.listen());
    // The one that runs keeps answering.
    QVERIFY(handOverFromThread({{QStringLiteral("a.wav")}, {}, {}}));
    QTRY_COMPARE_WITH_TIMEOUT(m_received->size(), 1, kWait);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
