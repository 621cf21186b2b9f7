#include "platform/http_client.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

#include <vector>

#include <QCoroNetworkReply>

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

HttpClient::HttpClient() : m_network(std::make_unique<QNetworkAccessManager>())
{
}

HttpClient::~HttpClient()
{
    *m_alive = false;
}

void HttpClient::retireNetwork()
{
    // Qt's network thread reads a peer that keeps sending (endless headers, an endless body)
    // without returning to its event loop, so our abort reaches it only once the peer stops,
    // and the manager's destructor would block for up to 5 s waiting for that thread. Such a
    // manager is set aside for the rest of the process (reachable, never destroyed) and the
    // next exchange gets a fresh one.
    static auto *retired = new std::vector<std::unique_ptr<QNetworkAccessManager>>();
    retired->push_back(std::move(m_network));
    m_network = std::make_unique<QNetworkAccessManager>();
}

QCoro::Task<HttpResponse> HttpClient::post(HttpRequest request)
{
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    networkRequest.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    const auto alive = m_alive;
    QNetworkReply *reply = m_network->post(networkRequest, request.body);
    // Released once control is back in the event loop, after this frame is done with it.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply, [](QNetworkReply *r) {
        r->disconnect();
        r->deleteLater();
    });
    // The network thread hands over at most this much before we have taken it, so the cap
    // bounds memory whatever the transfer encoding; the download-progress signal would come
    // only after the bytes were buffered.
    reply->setReadBufferSize(kReadChunkBytes);

    // The transfer timeout only measures silence; the limit covers the whole exchange.
    enum class Abort { none, timeLimit, tooLarge };
    auto abort = std::make_shared<Abort>(Abort::none);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, [reply, abort] {
        *abort = Abort::timeLimit;
        reply->abort();
    });
    limit.start(request.timeLimit);

    const qint64 cap = request.maxResponseBytes;
    auto body = std::make_shared<QByteArray>();
    const auto take = [reply, cap, abort, body] {
        if (*abort != Abort::none)
            return;
        const QByteArray chunk = reply->read(cap + 1 - body->size());
        body->append(chunk);
        if (body->size() > cap) {
            *abort = Abort::tooLarge;
            reply->abort();
        }
    };
    // An announced length over the cap fails before any of the body is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap, abort] {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > cap && *abort == Abort::none) {
            *abort = Abort::tooLarge;
            reply->abort();
        }
    });
    QObject::connect(reply, &QIODevice::readyRead, reply, take);

    co_await qCoro(reply).waitForFinished();
    limit.stop();
    take(); // what arrived with the end of the answer
    if (*abort != Abort::none && *alive)
        retireNetwork();
    if (*abort == Abort::tooLarge)
        throw HttpError(QStringLiteral("The answer is larger than %1 bytes").arg(cap).toStdString());
    if (*abort == Abort::timeLimit)
        throw HttpError(QStringLiteral("No answer within %1 seconds")
                                .arg(static_cast<double>(request.timeLimit.count()) / 1000.0)
                                .toStdString());

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A connection lost after the head (a body shorter than announced) fails the exchange: a
    // cut-off answer is not a shorter one. Errors from 100 on only restate an HTTP status.
    const QNetworkReply::NetworkError error = reply->error();
    if (!status.isValid()
            || (error != QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError))
        throw HttpError(reply->errorString().toStdString());
    HttpResponse response;
    response.status = status.toInt();
    response.body = std::move(*body);
    response.contentType = QString::fromLatin1(reply->rawHeader("Content-Type"));
    co_return response;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace vovedi
