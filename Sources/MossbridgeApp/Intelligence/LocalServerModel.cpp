#include "Intelligence/LocalServerModel.h"

#include <optional>
#include <thread>
#include <utility>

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

using LocalModelServer::Endpoint;
using LocalModelServer::Failure;
using Clock = std::chrono::steady_clock;

// How often a waiting request looks at its token.
constexpr int kCancelPollMilliseconds = 20;

// What became of one HTTP request.
struct HttpOutcome {
    int status = 0;  // 0: no HTTP answer at all
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    QByteArray body;
    bool cancelled = false;
    bool timedOut = false;

    bool succeeded() const { return status >= 200 && status < 300; }
};

// One request on the calling thread, with a manager and event loop of its own: a GET when `body` is null, else
// a POST of JSON. It ends at the answer, at the token's cancellation, or when `limit` passes (zero: no limit).
HttpOutcome send(const std::string& url, const std::string* body, const CancellationToken* cancel,
                 std::chrono::milliseconds limit) {
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request{QUrl(QString::fromStdString(url), QUrl::StrictMode)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(0);  // the caller's limit, or the gateway's race, decides how long it may take
    QNetworkReply* reply = nullptr;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        reply = manager.post(request, QByteArray::fromStdString(*body));
    } else {
        reply = manager.get(request);
    }

    HttpOutcome outcome;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancel && cancel->isCancelled()) {
            outcome.cancelled = true;
            reply->abort();
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        outcome.timedOut = true;
        reply->abort();
    });
    if (cancel) poll.start(kCancelPollMilliseconds);
    if (limit.count() > 0) deadline.start(static_cast<int>(limit.count()));
    if (!reply->isFinished()) loop.exec();
    poll.stop();
    deadline.stop();

    outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    outcome.error = reply->error();
    outcome.errorText = reply->errorString();
    // An aborted reply is closed: there is nothing to read, and reading would only complain.
    if (reply->isOpen()) outcome.body = reply->readAll();
    return outcome;
}

// The failure an outcome that did not succeed stands for, with its detail.
std::pair<Failure, std::string> failureOf(const HttpOutcome& outcome) {
    if (outcome.timedOut) return {Failure::timedOut, {}};
    if (outcome.status != 0) {
        const std::string body = outcome.body.left(4'000).toStdString();
        return {Failure::status, LocalModelServer::statusDetail(outcome.status, body)};
    }
    switch (outcome.error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::UnknownNetworkError: return {Failure::noServer, {}};
        case QNetworkReply::RemoteHostClosedError: return {Failure::closed, {}};
        case QNetworkReply::TimeoutError: return {Failure::timedOut, {}};
        case QNetworkReply::SslHandshakeFailedError: return {Failure::secure, {}};
        default: return {Failure::other, outcome.errorText.toStdString()};
    }
}

// Asks the server whether it is there: the models list, then, when the server has none, a one-token chat.
void probe(const Endpoint& endpoint, std::chrono::milliseconds limit, LocalModelServer::ServerWatch& watch) {
    const HttpOutcome list = send(endpoint.modelsURL, nullptr, nullptr, limit);
    if (list.succeeded()) {
        watch.answered(Clock::now());
        return;
    }
    if (list.status == 0) {
        watch.failed(LocalModelServer::noServerSentence(endpoint), Clock::now());
        return;
    }
    const std::string body = LocalModelServer::oneTokenBody(endpoint);
    const HttpOutcome chat = send(endpoint.url, &body, nullptr, limit);
    if (chat.succeeded()) {
        watch.answered(Clock::now());
    } else if (chat.status != 0) {
        watch.failed(LocalModelServer::notAModelServerSentence(endpoint, chat.status), Clock::now());
    } else {
        watch.failed(LocalModelServer::noServerSentence(endpoint), Clock::now());
    }
}

}  // namespace

LocalServerModel::LocalServerModel(const std::string& address, const std::string& model,
                                   std::chrono::milliseconds probeLimit, std::chrono::milliseconds askAgainAfter)
    : endpoint_(LocalModelServer::endpoint(address, model)), probeLimit_(probeLimit) {
    if (const auto* endpoint = std::get_if<Endpoint>(&endpoint_)) {
        watch_ = std::make_shared<LocalModelServer::ServerWatch>(*endpoint, askAgainAfter);
    }
}

ModelStatus LocalServerModel::status() const {
    if (const auto* refusal = std::get_if<std::string>(&endpoint_)) {
        return {ModelAvailability::otherReason, *refusal};
    }
    return watch_->status();
}

void LocalServerModel::recheck(bool force) {
    const auto* endpoint = std::get_if<Endpoint>(&endpoint_);
    if (!endpoint || !watch_->begin(Clock::now(), force)) return;
    std::thread([watch = watch_, listeners = statusListeners(), endpoint = *endpoint, limit = probeLimit_] {
        probe(endpoint, limit, *watch);
        watch->finished();
        listeners->announce();
    }).detach();
}

ModelResponse LocalServerModel::respond(const ModelRequest& request, const CancellationToken& cancel) {
    const auto* endpoint = std::get_if<Endpoint>(&endpoint_);
    if (!endpoint) throw ModelError(std::get<std::string>(endpoint_));
    const std::shared_ptr<LocalModelServer::ServerWatch> watch = watch_;
    const std::shared_ptr<StatusListeners> listeners = statusListeners();
    const Endpoint where = *endpoint;
    const auto post = [&](const std::string& url, const std::string& body) -> std::string {
        const HttpOutcome outcome = send(url, &body, &cancel, std::chrono::milliseconds(0));
        if (outcome.cancelled) throw ModelCancelled();
        if (outcome.succeeded()) {
            const bool wasUnavailable = watch->status().availability != ModelAvailability::available;
            watch->answered(Clock::now());
            if (wasUnavailable) listeners->announce();
            return outcome.body.toStdString();
        }
        const auto [failure, detail] = failureOf(outcome);
        if (failure == Failure::noServer) {
            // The server went away: say so wherever the availability shows, not only in this answer.
            watch->failed(LocalModelServer::noServerSentence(where), Clock::now());
            listeners->announce();
        }
        throw ModelError(LocalModelServer::failureSentence(failure, where, detail));
    };
    return LocalModelServer::converse(request, where, post, cancel);
}

std::shared_ptr<OnDeviceModel> makeModelBackend() {
    const QByteArray address = qgetenv(LocalModelServer::kURLVariable.data());
    if (address.trimmed().isEmpty()) return std::make_shared<UnavailableModel>();
    const QByteArray model = qgetenv(LocalModelServer::kModelVariable.data());
    return std::make_shared<LocalServerModel>(address.toStdString(), model.toStdString());
}

}  // namespace mossbridge
