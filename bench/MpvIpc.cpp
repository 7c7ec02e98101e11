/*
 * Talks to mpv's JSON IPC over a Unix stream socket. connect retries until the socket accepts,
 * then makes the descriptor non-blocking so that reads return at once. send writes one
 * newline-terminated JSON command. get sends a get_property request tagged with a fresh
 * request_id, gathers replies in m_buffer line by line, and returns the text after "data": in the
 * reply whose id matches. drain empties both the socket and m_buffer, and get calls it first so
 * that earlier events and answers are never scanned.
 */
#include "MpvIpc.h"

#include "XFrameWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace bench {

namespace {

// Wraps text in quotes and escapes only quote and backslash; e.g. a"b becomes "a\"b".
std::string jsonString(const std::string &text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

} // namespace

MpvIpc::~MpvIpc()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool MpvIpc::connect(const std::string &path, int timeoutMs)
{
    // Nanosecond deadline: a timeoutMs of 2000 gives now + 2,000,000,000.
    const int64_t deadline = monotonicNs() + int64_t(timeoutMs) * 1000000;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most size - 1 bytes into the zero-initialised address keeps sun_path terminated,
    // even when a longer path is cut.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    while (monotonicNs() < deadline) {
        // A new socket is made for each attempt, because after a failed connect the old one is
        // closed; the next try follows 20 ms later until the deadline.
        m_fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0) {
            // Non-blocking is set only after connect succeeds, so connect itself blocks, while
            // drain and get get -1 from read instead of waiting.
            fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
            return true;
        }
        close(m_fd);
        m_fd = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool MpvIpc::send(const std::vector<std::string> &command)
{
    std::string line = "{\"command\":[";
    for (size_t i = 0; i < command.size(); ++i) {
        if (i)
            line += ',';
        line += jsonString(command[i]);
    }
    line += "]}\n";
    size_t sent = 0;
    // Loops over partial writes; any negative result, including a full socket buffer, ends the
    // send with false.
    while (sent < line.size()) {
        const ssize_t n = write(m_fd, line.data() + sent, line.size() - sent);
        if (n < 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

void MpvIpc::drain()
{
    char chunk[4096];
    // Reads until read returns -1 (nothing left, non-blocking) or 0 (peer closed).
    while (read(m_fd, chunk, sizeof chunk) > 0) { }
    m_buffer.clear();
}

std::string MpvIpc::get(const std::string &property, int timeoutMs)
{
    drain();
    // Every get uses a new id, so an answer that arrives late for an earlier, timed-out get is not
    // taken as this one's.
    const int id = m_nextId++;
    const std::string line
        = "{\"command\":[\"get_property\"," + jsonString(property) + "],\"request_id\":" + std::to_string(id) + "}\n";
    if (write(m_fd, line.data(), line.size()) != ssize_t(line.size()))
        return {};
    const std::string tag = "\"request_id\":" + std::to_string(id);
    const int64_t deadline = monotonicNs() + int64_t(timeoutMs) * 1000000;
    while (monotonicNs() < deadline) {
        pollfd p{m_fd, POLLIN, 0};
        // Waits at most 50 ms for data, so the deadline is checked at least that often.
        poll(&p, 1, 50);
        char chunk[4096];
        ssize_t n;
        while ((n = read(m_fd, chunk, sizeof chunk)) > 0)
            m_buffer.append(chunk, size_t(n));
        size_t end;
        while ((end = m_buffer.find('\n')) != std::string::npos) {
            const std::string reply = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            if (reply.find(tag) == std::string::npos)
                continue;
            // A matching reply without "data" gives "".
            const size_t data = reply.find("\"data\":");
            if (data == std::string::npos)
                return {};
            // The 7 skips "data":. For {"data":"abc","request_id":4,"error":"success"} value
            // starts at "abc",... and is cut at the comma before "request_id", giving "abc" with
            // its quotes.
            std::string value = reply.substr(data + 7);
            const size_t comma = value.find(",\"request_id\"");
            return comma == std::string::npos ? value : value.substr(0, comma);
        }
    }
    return {};
}

} // namespace bench
