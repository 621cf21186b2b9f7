#include "platform/http_client.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

#include <QCoroNetworkReply>

namespace vovedi {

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

HttpClient::~HttpClient() = default;

QCoro::Task<HttpResponse> HttpClient::post(HttpRequest request)
{
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    networkRequest.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply *reply = m_network->post(networkRequest, request.body);
    // Released once control is back in the event loop, after this frame is done with it.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply, [](QNetworkReply *r) {
        r->disconnect();
        r->deleteLater();
    });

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
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply, cap, abort](qint64 received, qint64 total) {
                if (received > cap || total > cap) {
                    *abort = Abort::tooLarge;
                    reply->abort();
                }
            });

    co_await qCoro(reply).waitForFinished();
    limit.stop();
    if (*abort == Abort::tooLarge)
        throw HttpError(QStringLiteral("The answer is larger than %1 bytes").arg(cap).toStdString());
    if (*abort == Abort::timeLimit)
        throw HttpError(QStringLiteral("No answer within %1 seconds")
                                .arg(static_cast<double>(request.timeLimit.count()) / 1000.0)
                                .toStdString());

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw HttpError(reply->errorString().toStdString());
    HttpResponse response;
    response.status = status.toInt();
    response.body = reply->readAll();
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
