// A client of the JSON IPC socket of a stand-alone mpv (--input-ipc-server),
// for driving the player the program is compared with.
#pragma once

#include <string>
#include <vector>

namespace bench {

class MpvIpc {
public:
    ~MpvIpc();
    // Connects, retrying while the socket does not exist yet.
    bool connect(const std::string &path, int timeoutMs);
    // Sends a command without waiting for its answer.
    bool send(const std::vector<std::string> &command);
    // Reads a property as its JSON text ("" when unavailable).
    std::string get(const std::string &property, int timeoutMs = 2000);
    // Throws away whatever the player has sent (events, answers).
    void drain();

private:
    int m_fd = -1;
    int m_nextId = 1;
    std::string m_buffer;
};

} // namespace bench
