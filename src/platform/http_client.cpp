#include "platform/http_client.h"

#include <QFuture>
#include <QHostAddress>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <optional>
#include <vector>

#include <QCoroFuture>

namespace vovedi {
namespace {

constexpr qint64 kReadChunkBytes = 64 * 1024;

} // namespace

QString HttpResponse::text() const
{
    static const QRegularExpression charsetPattern(
            QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"), QRegularExpression::CaseInsensitiveOption);
    const auto match = charsetPattern.match(contentType);
    if (match.hasMatch()) {
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    const bool json = contentType.contains(QStringLiteral("application/json"), Qt::CaseInsensitive);
    return json ? QString::fromUtf8(body) : QString::fromLatin1(body);
}

// The thread where exchanges are made. Everything below that touches the network manager or a
// reply runs on it; the caller's thread only posts requests and waits on their outcome.
class HttpClient::ExchangeThread {
public:
    struct Outcome {
        std::optional<HttpResponse> response;
        QString failure; // when there is no response
    };

    ExchangeThread()
    {
        m_thread.setObjectName(QStringLiteral("HTTP exchanges"));
        m_context->moveToThread(&m_thread);
        m_thread.start();
    }

    ~ExchangeThread()
    {
        QMetaObject::invokeMethod(m_context.get(), [this] { shutDown(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    ExchangeThread(const ExchangeThread &) = delete;
    ExchangeThread &operator=(const ExchangeThread &) = delete;

    [[nodiscard]] QFuture<Outcome> post(HttpRequest request)
    {
        auto promise = std::make_shared<QPromise<Outcome>>();
        QFuture<Outcome> future = promise->future();
        promise->start();
        QMetaObject::invokeMethod(m_context.get(), [this, request = std::move(request), promise] {
            start(request, promise);
        });
        return future;
    }

private:
    enum class Abort { none, timeLimit, tooLarge };

    struct Exchange {
        std::shared_ptr<QPromise<Outcome>> promise;
        qint64 cap = 0;
        std::chrono::milliseconds timeLimit {};
        Abort abort = Abort::none;
        QByteArray body;
    };

    void start(const HttpRequest &request, std::shared_ptr<QPromise<Outcome>> promise)
    {
        if (!m_network)
            m_network = std::make_unique<QNetworkAccessManager>();
        QNetworkRequest networkRequest(request.url);
        for (const auto &[name, value] : request.headers)
            networkRequest.setRawHeader(name, value);
        networkRequest.setAttribute(
                QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

        auto exchange = std::make_shared<Exchange>(
                Exchange {std::move(promise), request.maxResponseBytes, request.timeLimit, Abort::none, {}});
        QNetworkReply *reply = m_network->post(networkRequest, request.body);
        // Qt's network thread hands over at most this much before we have taken it, so the cap
        // bounds memory whatever the transfer encoding; the download-progress signal would come
        // only after the bytes were buffered.
        reply->setReadBufferSize(kReadChunkBytes);

        // The transfer timeout only measures silence; the limit covers the whole exchange.
        // A precise timer: a coarse one may fire up to 5 % early.
        auto *limit = new QTimer(reply);
        limit->setSingleShot(true);
        limit->setTimerType(Qt::PreciseTimer);
        QObject::connect(limit, &QTimer::timeout, reply, [reply, exchange] {
            exchange->abort = Abort::timeLimit;
            reply->abort();
        });
        limit->start(request.timeLimit);

        // An announced length over the cap fails before any of the body is read.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, exchange] {
            bool known = false;
            const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            if (known && length > exchange->cap && exchange->abort == Abort::none) {
                exchange->abort = Abort::tooLarge;
                reply->abort();
            }
        });
        QObject::connect(reply, &QIODevice::readyRead, reply, [reply, exchange] { take(*reply, *exchange); });
        // Bound to the context, not the reply: once this thread is shut down, a reply of a
        // manager set aside calls nothing here.
        QObject::connect(reply, &QNetworkReply::finished, m_context.get(), [this, reply, exchange] {
            finish(*reply, *exchange);
        });
    }

    static void take(QNetworkReply &reply, Exchange &exchange)
    {
        if (exchange.abort != Abort::none)
            return;
        exchange.body.append(reply.read(exchange.cap + 1 - exchange.body.size()));
        if (exchange.body.size() > exchange.cap) {
            exchange.abort = Abort::tooLarge;
            reply.abort();
        }
    }

    void finish(QNetworkReply &reply, Exchange &exchange)
    {
        take(reply, exchange); // what arrived with the end of the answer
        if (exchange.abort != Abort::none && reply.manager() == m_network.get())
            retireNetwork();
        exchange.promise->addResult(outcomeOf(reply, exchange));
        exchange.promise->finish();
        // Released once control is back in this thread's event loop.
        reply.disconnect();
        reply.deleteLater();
    }

    static Outcome outcomeOf(const QNetworkReply &reply, Exchange &exchange)
    {
        if (exchange.abort == Abort::tooLarge)
            return {std::nullopt, QStringLiteral("The answer is larger than %1 bytes").arg(exchange.cap)};
        if (exchange.abort == Abort::timeLimit)
            return {std::nullopt,
                    QStringLiteral("No answer within %1 seconds")
                            .arg(static_cast<double>(exchange.timeLimit.count()) / 1000.0)};

        const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A connection lost after the head (a body shorter than announced) fails the exchange: a
        // cut-off answer is not a shorter one. Errors from 100 on only restate an HTTP status.
        const QNetworkReply::NetworkError error = reply.error();
        if (!status.isValid()
                || (error != QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError))
            return {std::nullopt, reply.errorString()};
        HttpResponse response;
        response.status = status.toInt();
        response.body = std::move(exchange.body);
        response.contentType = QString::fromLatin1(reply.rawHeader("Content-Type"));
        return {std::move(response), {}};
    }

    // Qt's network thread reads a peer that keeps sending (endless headers, an endless body)
    // without returning to its event loop, so an abort reaches it only once the peer stops,
    // and the manager's destructor would block for up to 5 s waiting for that thread. Such a
    // manager is set aside for the rest of the process (reachable, never destroyed) and the
    // next exchange gets a fresh one.
    void retireNetwork()
    {
        static QMutex retiredLock;
        static auto *retired = new std::vector<std::unique_ptr<QNetworkAccessManager>>();
        const QMutexLocker locker(&retiredLock);
        retired->push_back(std::move(m_network));
    }

    // Exchanges still running end as failures, and their manager is set aside.
    void shutDown()
    {
        if (!m_network)
            return;
        const auto replies = m_network->findChildren<QNetworkReply *>();
        bool running = false;
        for (QNetworkReply *reply : replies) {
            if (reply->isRunning()) {
                running = true;
                reply->abort();
            }
        }
        if (running)
            retireNetwork();
        m_network.reset();
    }

    QThread m_thread;
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>(); // lives on m_thread
    std::unique_ptr<QNetworkAccessManager> m_network; // made on m_thread when first needed
};

HttpClient::HttpClient() : m_exchanges(std::make_unique<ExchangeThread>())
{
}

HttpClient::~HttpClient() = default;

QCoro::Task<HttpResponse> HttpClient::post(HttpRequest request)
{
    const QFuture<ExchangeThread::Outcome> pending = m_exchanges->post(std::move(request));
    ExchangeThread::Outcome outcome = co_await pending;
    if (!outcome.response)
        throw HttpError(outcome.failure.toStdString());
    co_return std::move(*outcome.response);
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace vovedi
