#pragma once

// The application's HTTP client: one POST with a time limit for the whole exchange and a cap
// on how much of the answer is read. Any HTTP status is an answer; only a failed exchange
// (no connection, the time limit, an answer over the cap) throws.
//
// The exchanges run on a thread of the client's own, from the request to the last byte read:
// the caller's thread (the UI's) gets the whole answer, or the failure, in one event, however
// fast and however much a peer sends.

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <utility>

namespace vovedi {

class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
    QString contentType; // the Content-Type header as sent, empty when absent

    // The body as text, decoded with the character set the content type names; without one,
    // JSON is read as UTF-8 and anything else as Latin-1.
    [[nodiscard]] QString text() const;
};

struct HttpRequest {
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::chrono::milliseconds timeLimit {10'000};
    qint64 maxResponseBytes = 1024 * 1024;
};

class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    QCoro::Task<HttpResponse> post(HttpRequest request);

private:
    class ExchangeThread;
    std::unique_ptr<ExchangeThread> m_exchanges;
};

// True for 127.0.0.0/8, ::1 and "localhost".
[[nodiscard]] bool isLoopbackHost(const QString &host);

} // namespace vovedi
