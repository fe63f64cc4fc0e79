#include "Intelligence/LocalServerModel.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QtGlobal>

namespace mossbridge {

namespace {

// How often a waiting exchange looks at its token.
constexpr int kCancelPollMilliseconds = 20;

}  // namespace

LocalServerModel::LocalServerModel(const std::string& address, const std::string& model)
    : endpoint_(LocalModelServer::endpoint(address, model)) {}

ModelStatus LocalServerModel::status() const {
    if (const auto* refusal = std::get_if<std::string>(&endpoint_)) {
        return {ModelAvailability::otherReason, *refusal};
    }
    return {ModelAvailability::available, {}};
}

ModelResponse LocalServerModel::respond(const ModelRequest& request, const CancellationToken& cancel) {
    const auto* endpoint = std::get_if<LocalModelServer::Endpoint>(&endpoint_);
    if (!endpoint) throw ModelError(std::get<std::string>(endpoint_));
    return LocalModelServer::converse(
        request, *endpoint,
        [&cancel](const std::string& url, const std::string& body) { return post(url, body, cancel); }, cancel);
}

std::string LocalServerModel::post(const std::string& url, const std::string& body, const CancellationToken& cancel) {
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request{QUrl(QString::fromStdString(url), QUrl::StrictMode)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(0);  // the gateway's race decides how long an exchange may take

    QNetworkReply* reply = manager.post(request, QByteArray::fromStdString(body));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    bool cancelled = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancel.isCancelled()) {
            cancelled = true;
            reply->abort();
        }
    });
    poll.start(kCancelPollMilliseconds);
    if (!reply->isFinished()) loop.exec();
    poll.stop();

    if (cancelled) throw ModelCancelled();
    const QByteArray data = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    if (status >= 300 || (error != QNetworkReply::NoError && status == 0)) {
        if (status == 0) {
            throw ModelError("couldn't reach the model server at " + url + ": " + errorText.toStdString());
        }
        std::string excerpt = data.left(200).toStdString();
        throw ModelError("the model server answered with status " + std::to_string(status) +
                         (excerpt.empty() ? std::string() : ": " + excerpt));
    }
    return data.toStdString();
}

std::shared_ptr<OnDeviceModel> makeModelBackend() {
    const QByteArray address = qgetenv(LocalModelServer::kURLVariable.data());
    if (address.trimmed().isEmpty()) return std::make_shared<UnavailableModel>();
    const QByteArray model = qgetenv(LocalModelServer::kModelVariable.data());
    return std::make_shared<LocalServerModel>(address.toStdString(), model.toStdString());
}

}  // namespace mossbridge
