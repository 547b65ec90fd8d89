#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <thread>

// A server on its own thread that answers every request with an answer that
// never ends, as fast as the client takes it (or one byte at a time), for the
// tests of what a client holds while such an answer arrives.
class EndlessServer
{
public:
    enum class Shape {
        chunked,   // a 200 head, then a chunked body in pieces of 1 MiB
        unchunked, // a 200 head without a length or chunks, then the body
        drip,      // a 200 head, then the body one byte every 5 ms
        head,      // a status line, then one header line that never ends
        // The WebSocket upgrade accepted, then one text message whose
        // fragments of 1 MiB never end (a frame that never ends is refused
        // from its header alone).
        message,
    };

    explicit EndlessServer(Shape shape);
    ~EndlessServer();
    EndlessServer(const EndlessServer &) = delete;
    EndlessServer &operator=(const EndlessServer &) = delete;

    quint16 port() const { return m_port; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    void serve();
    void answer(int client);
    bool sendAll(int client, const char *data, qsizetype size);

    Shape m_shape;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
