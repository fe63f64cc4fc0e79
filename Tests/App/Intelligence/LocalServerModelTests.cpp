// The local-server backend against a small HTTP server on 127.0.0.1 that the test runs itself.

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QtConcurrent/QtConcurrent>

#include <exception>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

#include "AppTestSupport.h"
#include "Intelligence/AskTools.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/IntelligenceStatusBadge.h"
#include "Intelligence/LocalServerModel.h"
#include "Ledger/Ledger.h"
#include "ModelTestLimits.h"
#include "QtWarnings.h"

using namespace mossbridge;

namespace {

// Answers each POST with the next canned body and keeps every request body it received.
class FakeModelServer : public QObject {
public:
    // Everything runs through signals on the thread that built the object, so requests are
    // answered only while that thread's event loop turns. Each new connection gets its own buffer
    // and handler, and one signal may stand for several pending sockets, hence the loop.
    FakeModelServer() {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                // A request can arrive in pieces over several readyRead signals, so the bytes are
                // gathered here. The handler's copy of the pointer keeps the buffer alive as long
                // as the connection to the socket.
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    const int headerEnd = buffer->indexOf("\r\n\r\n");
                    if (headerEnd < 0) return;
                    const QByteArray head = buffer->left(headerEnd).toLower();
                    const int at = head.indexOf("content-length:");
                    // The head was lowercased, so the header's spelling does not matter. The 15
                    // skips the characters of "content-length:", and the value runs up to the next
                    // line end: "content-length: 42" yields 42. Without the header the length is
                    // 0, which suits a GET.
                    const int length = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toInt();
                    // The 4 is the blank line that ends the head. With a head of 120 bytes and a
                    // body of 30, nothing is recorded until 154 bytes are in.
                    if (buffer->size() < headerEnd + 4 + length) return;
                    requestLines.append(buffer->left(buffer->indexOf("\r\n")));
                    bodies.append(buffer->mid(headerEnd + 4, length));
                    // Replies go out in the order they were queued. With the queue empty the
                    // answer is a bare JSON object, so a test that does not care about the content
                    // can leave the queue alone.
                    const QByteArray reply = replies.isEmpty() ? QByteArray("{}") : replies.takeFirst();
                    // The check comes after the request is recorded, so a test can watch the body
                    // count to learn that a held request has arrived. A queued reply is used up
                    // even so.
                    if (hold) return;  // never answers
                    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply);
                    // Qt sends what is still waiting to be written before it closes, so the reply
                    // is not cut short. One connection carries one request, which is why the
                    // buffer is never cleared.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system choose a free port, so tests do not collide with other programs;
        // url() and port() read back the one chosen.
        server_.listen(QHostAddress::LocalHost, 0);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    quint16 port() const { return server_.serverPort(); }

    QList<QByteArray> replies;
    QList<QByteArray> bodies;
    QList<QByteArray> requestLines;
    QByteArray status = "200 OK";
    bool hold = false;
    int connections = 0;

private:
    QTcpServer server_;
};

QByteArray message(const ModelJson& message) {
    // Wraps one message in the shape of a chat completion, {"choices":[{"message":...}]}. The
    // innermost pair becomes an object, and the extra braces around it make the one-element array.
    return QByteArray::fromStdString(ModelJson{{"choices", {{{"message", message}}}}}.dump());
}

ModelJson bodyJSON(const QByteArray& body) { return ModelJson::parse(body.toStdString()); }

// Gives every kind of request the same limit, so a test need not know which one its call uses. The
// stop grace stays at 300 ms whatever is passed in.
ModelTimeLimits limits(int milliseconds = 5'000) {
    ModelTimeLimits l;
    const std::chrono::milliseconds limit(milliseconds);
    l.guess = l.layout = l.tidy = l.explain = l.narrative = l.answer = limit;
    l.stopGrace = std::chrono::milliseconds(300);
    return l;
}

// Runs `work` off the GUI thread while the GUI thread serves the fake server; its failure is thrown here.
template <typename R>
R offGui(std::function<R()> work) {
    // The exception is carried across by hand because QtConcurrent would turn one that is not a
    // QException into its own type, and the tests catch ModelError and ModelTimeout by type. Both
    // threads hold the pointer.
    auto failure = std::make_shared<std::exception_ptr>();
    // The optional gives the worker something to return when the work throws. The wait below must
    // process events: a plain blocking wait would stop the fake server, which lives on the waiting
    // thread, from ever answering.
    QFuture<std::optional<R>> future = QtConcurrent::run([work = std::move(work), failure]() -> std::optional<R> {
        try {
            return work();
        } catch (...) {
            *failure = std::current_exception();
            return std::nullopt;
        }
    });
    while (!future.isFinished()) QTest::qWait(5);
    // Checked before the result is opened, since the optional is empty after a failure. The future
    // has finished by now, so the worker no longer writes to the pointer.
    if (*failure) std::rethrow_exception(*failure);
    return *future.result();
}

}  // namespace

class LocalServerModelTests : public QObject {
    Q_OBJECT

private slots:
    void structuredAnswerGoesWithItsSchema();
    void toolCallsAreAnsweredBeforeTheReply();
    void otherAddressesAreRefusedAndNothingIsSent();
    void serverErrorsAndCancellationBecomeFailures();
    void theEnvironmentChoosesTheBackend();
    void availabilityAsksTheServerAwayFromTheScreen();
    void anExchangeCutOffWarnsOfNothing_data();
    void anExchangeCutOffWarnsOfNothing();
};

void LocalServerModelTests::structuredAnswerGoesWithItsSchema() {
    FakeModelServer server;
    // The content is itself a string of JSON, so the guess comes out only if the answer is parsed
    // a second time, inside the message.
    server.replies << message({{"role", "assistant"},
                               {"content", R"({"merchant":"Blue Bottle","category":"Dining","kind":"expense","reason":"Coffee."})"}});
    auto backend = std::make_shared<LocalServerModel>(server.url().toStdString(), "qwen");
    // Available only once the server has answered.
    QVERIFY(backend->status().availability != ModelAvailability::available);
    // The gateway is copied into the worker, while the test keeps its own pointer to the backend.
    // That is how the status read after the call shows the change the call made.
    const ModelGateway gateway(backend, limits());
    const ModelGuess guess = offGui<ModelGuess>([gateway] { return gateway.guessMerchant("Identify this.", {}); });
    QCOMPARE(backend->status().availability, ModelAvailability::available);
    QCOMPARE(guess.merchant, std::string("Blue Bottle"));
    QCOMPARE(guess.reason, std::string("Coffee."));

    QCOMPARE(server.requestLines.size(), 1);
    QCOMPARE(server.requestLines[0], QByteArray("POST /v1/chat/completions HTTP/1.1"));
    const ModelJson sent = bodyJSON(server.bodies[0]);
    QCOMPARE(sent["model"].get<std::string>(), std::string("qwen"));
    QCOMPARE(sent["messages"][0]["content"].get<std::string>(), std::string(ModelInstructions::merchant));
    QCOMPARE(sent["messages"].back()["content"].get<std::string>(), std::string("Identify this."));
    QCOMPARE(sent["response_format"]["json_schema"]["name"].get<std::string>(), std::string("MerchantGuess"));
    // The whole schema is compared with the one ModelOutputs gives, so a change there needs no
    // edit here.
    QVERIFY(sent["response_format"]["json_schema"]["schema"] == ModelOutputs::schema(ModelOutput::merchantGuess));
}

void LocalServerModelTests::toolCallsAreAnsweredBeforeTheReply() {
    FakeModelServer server;
    // The order matters: the first reply has no text and asks for a tool, and the second is served
    // only when the tool's result has been sent back in another request.
    server.replies << message({{"role", "assistant"},
                               {"content", nullptr},
                               {"tool_calls",
                                {{{"id", "call-1"},
                                  {"type", "function"},
                                  {"function", {{"name", "spendingSummary"},
                                                {"arguments", R"({"start":"2025-01","end":"2025-01","person":"everyone"})"}}}}}}})
                   << message({{"role", "assistant"}, {"content", "Nothing was spent in January."}});
    const ModelGateway gateway(std::make_shared<LocalServerModel>(server.url().toStdString(), ""), limits());
    auto log = std::make_shared<ToolCallLog>();
    const Ledger ledger = Ledger::starter();
    const std::string reply = offGui<std::string>([gateway, log, ledger] {
        return gateway.answer("What did we spend?", "Instructions.",
                              AskTools::all(ledger, *LocalDate::make(2025, 1, 20), log), {});
    });
    QCOMPARE(reply, std::string("Nothing was spent in January."));
    QCOMPARE(server.bodies.size(), 2);
    const ModelJson first = bodyJSON(server.bodies[0]);
    // The count follows AskTools::all, so adding or removing a tool there means changing this
    // number.
    QCOMPARE(first["tools"].size(), std::size_t(6));
    QVERIFY(!first.contains("response_format"));
    const ModelJson second = bodyJSON(server.bodies[1]);
    const ModelJson& toolMessage = second["messages"].back();
    QCOMPARE(toolMessage["role"].get<std::string>(), std::string("tool"));
    // The result must carry the id of the call it answers, here "call-1", because that is how the
    // model matches the two.
    QCOMPARE(toolMessage["tool_call_id"].get<std::string>(), std::string("call-1"));
    QCOMPARE(log->entries().size(), std::size_t(1));
    // What the log kept and what the model was sent must be the same text, so the log can stand as
    // a record of what the model saw.
    QCOMPARE(toolMessage["content"].get<std::string>(), log->entries()[0].result);
}

void LocalServerModelTests::otherAddressesAreRefusedAndNothingIsSent() {
    FakeModelServer server;
    for (const QString& address :
         {QStringLiteral("http://10.0.0.7:%1").arg(server.port()), QStringLiteral("http://127.0.0.1@localhost.example:%1").arg(server.port()),
          QStringLiteral("http://example.com:%1").arg(server.port())}) {
        auto backend = std::make_shared<LocalServerModel>(address.toStdString(), "");
        const ModelStatus status = backend->status();
        // The refusal shows in the status straight away, before any request is tried.
        QCOMPARE(status.availability, ModelAvailability::otherReason);
        QVERIFY(status.detail.find("only uses a model server on this computer") != std::string::npos);
        const ModelGateway gateway(backend, limits());
        QCOMPARE(gateway.unavailableReason(), std::optional<std::string>(status.detail));
        bool refused = false;
        try {
            offGui<std::string>([gateway] { return gateway.tidyName("x", {}); });
        } catch (const ModelError&) {
            refused = true;
        }
        QVERIFY(refused);
    }
    // Gives the event loop time to deliver a late connection, which would otherwise go uncounted.
    QTest::qWait(50);
    QCOMPARE(server.connections, 0);
}

void LocalServerModelTests::serverErrorsAndCancellationBecomeFailures() {
    FakeModelServer server;
    server.status = "500 Internal Server Error";
    // The text inside error.message is expected to end up in the failure, after the status number.
    server.replies << QByteArray(R"({"error":{"message":"no model loaded"}})");
    const ModelGateway gateway(std::make_shared<LocalServerModel>(server.url().toStdString(), ""), limits());
    QString failure;
    try {
        offGui<std::string>([gateway] { return gateway.tidyName("x", {}); });
    } catch (const ModelError& error) {
        failure = QString::fromStdString(error.what());
    }
    // The words go between the parentheses of a sentence, so they bring none of their own.
    QCOMPARE(failure,
             QStringLiteral("the model server at ") + server.url() + " answered with status 500: no model loaded");

    server.status = "200 OK";
    server.hold = true;
    // The server takes the request and stays silent, so only the 300 ms limit can end the call,
    // and it must surface as ModelTimeout.
    const ModelGateway slow(std::make_shared<LocalServerModel>(server.url().toStdString(), ""), limits(300));
    bool timedOut = false;
    try {
        offGui<std::string>([slow] { return slow.tidyName("x", {}); });
    } catch (const ModelTimeout&) {
        timedOut = true;
    }
    QVERIFY(timedOut);

    // Nothing is expected to listen on port 1, so the connection itself fails. Only the start of
    // the message is checked, as the rest may vary.
    ModelGateway closed(std::make_shared<LocalServerModel>("http://127.0.0.1:1", ""), limits());
    QString unreachable;
    try {
        offGui<std::string>([closed] { return closed.tidyName("x", {}); });
    } catch (const ModelError& error) {
        unreachable = QString::fromStdString(error.what());
    }
    QVERIFY2(unreachable.startsWith("no model server answers at http://127.0.0.1:1"), qPrintable(unreachable));
}

void LocalServerModelTests::theEnvironmentChoosesTheBackend() {
    // The variable belongs to the whole process, so one set in the shell running the tests must be
    // cleared first, and it is cleared again at the end for the slots that follow.
    qunsetenv("MOSSBRIDGE_MODEL_URL");
    QCOMPARE(ModelGateway(makeModelBackend()).unavailableReason(),
             std::optional<std::string>(testing::kNoModelServer));
    qputenv("MOSSBRIDGE_MODEL_URL", "http://localhost:11434/v1");
    // A local server: not yet asked, so the reason says where it is being looked for.
    const auto looking = ModelGateway(makeModelBackend()).unavailableReason();
    QVERIFY(looking.has_value());
    QVERIFY2(QString::fromStdString(*looking).contains("http://localhost:11434"), looking->c_str());
    qputenv("MOSSBRIDGE_MODEL_URL", "https://models.example.com/v1");
    QVERIFY(ModelGateway(makeModelBackend()).unavailableReason().has_value());
    qunsetenv("MOSSBRIDGE_MODEL_URL");
}

// The application's view of availability: the controller asks the server on a thread of its own under a short
// limit, and the badge and reason follow the answer.
void LocalServerModelTests::availabilityAsksTheServerAwayFromTheScreen() {
    // No reason at all becomes an empty string, so the startsWith checks simply fail and are tried
    // again until a reason appears.
    const auto reasonOf = [](IntelligenceController& controller) {
        return QString::fromStdString(controller.modelUnavailableReason().value_or(std::string()));
    };
    {
        // Nothing listens on a port that was free a moment ago.
        quint16 port = 0;
        {
            // The probe closes at the end of this block and frees its port, leaving an address
            // that refuses connections.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        const QString address = QStringLiteral("http://127.0.0.1:%1").arg(port);
        testing::AppFixture fixture;
        auto runtime = fixture.runtimeWith(Ledger::starter());
        auto backend = std::make_shared<LocalServerModel>(address.toStdString(), "", std::chrono::milliseconds(500));
        auto* controller = new IntelligenceController(*runtime, ModelGateway(backend, limits()));
        IntelligenceStatusBadge badge(*runtime);
        QTRY_VERIFY(reasonOf(*controller).startsWith("No model server answers at " + address + "."));
        QTRY_COMPARE(badge.text(), QStringLiteral("On-Device AI off"));
        QVERIFY(badge.toolTip().contains(address));
    }
    {
        // A server that never answers: the screen is not held up, and the short limit ends the wait.
        FakeModelServer silent;
        silent.hold = true;
        testing::AppFixture fixture;
        auto runtime = fixture.runtimeWith(Ledger::starter());
        auto backend = std::make_shared<LocalServerModel>(silent.url().toStdString(), "", std::chrono::milliseconds(400));
        QElapsedTimer made;
        made.start();
        auto* controller = new IntelligenceController(*runtime, ModelGateway(backend, limits()));
        // The backend's limit is 400 ms, so a constructor that waited for the server would take at
        // least that long and miss the 300 ms mark.
        QVERIFY(made.elapsed() < 300);
        QVERIFY(controller->modelUnavailableReason());
        QTRY_VERIFY_WITH_TIMEOUT(reasonOf(*controller).startsWith("No model server answers at " + silent.url()), 5000);
    }
    {
        // A server that answers with its models: available.
        FakeModelServer server;
        server.replies << QByteArray(R"({"object":"list","data":[{"id":"small-model","object":"model"}]})");
        testing::AppFixture fixture;
        auto runtime = fixture.runtimeWith(Ledger::starter());
        auto backend = std::make_shared<LocalServerModel>(server.url().toStdString(), "", std::chrono::milliseconds(2000));
        auto* controller = new IntelligenceController(*runtime, ModelGateway(backend, limits()));
        IntelligenceStatusBadge badge(*runtime);
        QTRY_VERIFY(!controller->modelUnavailableReason());
        QTRY_COMPARE(badge.text(), QStringLiteral("On-Device AI on this computer"));
        // Availability is asked with a GET, unlike the POST that carries a prompt.
        QVERIFY(server.requestLines.constFirst().startsWith("GET "));
    }
}

void LocalServerModelTests::anExchangeCutOffWarnsOfNothing_data() {
    // Qt Test runs the slot of the same name once per row, and the column name must match the one
    // given to QFETCH.
    QTest::addColumn<bool>("byStop");
    QTest::newRow("Stop in a suggestion run") << true;
    QTest::newRow("the exchange's time limit") << false;
}

// A request in flight to a server that never answers, cut off by Stop or by its time limit: the request is aborted
// and the run or the caller goes on, and Qt has nothing to warn about (an aborted reply is never read).
void LocalServerModelTests::anExchangeCutOffWarnsOfNothing() {
    QFETCH(bool, byStop);
    // Declared first so that it is destroyed last and is already listening when the server and
    // backend are made.
    testing::QtWarningCatcher warnings;
    FakeModelServer server;
    if (byStop) {
        Ledger ledger = Ledger::starter();
        Account card;
        card.id = UUID::random();
        card.name = "Card";
        card.type = AccountType::creditCard;
        card.currency = "USD";
        ledger.accounts.push_back(card);
        const LocalDate date = *LocalDate::make(2026, 3, 3);
        // A single transaction on the card gives the suggestion run something to ask about.
        ledger.transactions.put(LedgerTransaction(UUID::random(), card.id, std::nullopt, 0, date, std::nullopt, -1'200,
                                                  "USD", "TACO SHACK", std::nullopt, std::nullopt, std::nullopt,
                                                  TransactionStatus::posted, "2026-03-03|-1200|TACO SHACK", 1));
        testing::AppFixture fixture;
        auto runtime = fixture.runtimeWith(ledger);
        auto backend =
            std::make_shared<LocalServerModel>(server.url().toStdString(), "", std::chrono::milliseconds(2000));
        auto* controller = new IntelligenceController(
            *runtime, ModelGateway(backend, testing::sameModelLimits(std::chrono::seconds(60))));
        // Holding starts only after this wait, because the availability question needs its answer;
        // the default "{}" is enough for that. The 60-second limits are far beyond the waits here,
        // so it is Stop that ends the run.
        QTRY_VERIFY(!controller->modelUnavailableReason());
        server.hold = true;
        // The availability request has already added a body, so the new request is counted from
        // this number and not from zero.
        const int asked = static_cast<int>(server.bodies.size());
        controller->start(IntelligenceTasks::groupsAfterImport(runtime->ledger()));
        QVERIFY(controller->isSuggesting());
        // Stop is pressed only once the server has the request, so it cuts off one that is truly
        // in flight.
        QTRY_COMPARE(static_cast<int>(server.bodies.size()), asked + 1);
        controller->stopLooking();
        QTRY_VERIFY(!controller->isSuggesting());
        // Stopping is the user's choice, so it must not be shown as an error.
        QVERIFY(runtime->errorMessage().isEmpty());
    } else {
        server.hold = true;
        const ModelGateway slow(std::make_shared<LocalServerModel>(server.url().toStdString(), ""), limits(300));
        bool timedOut = false;
        try {
            offGui<ModelGuess>([slow] { return slow.guessMerchant("Identify this.", {}); });
        } catch (const ModelTimeout&) {
            timedOut = true;
        }
        QVERIFY(timedOut);
    }
    QTest::qWait(50);  // anything the aborted reply would say is said by now
    const QStringList caught = warnings.take();
    QVERIFY2(caught.isEmpty(), qPrintable(caught.join(QLatin1Char('\n'))));
}

// The class with Q_OBJECT is declared in this source file and not in a header, so its moc output
// has to be included below.
QTEST_MAIN(LocalServerModelTests)
#include "LocalServerModelTests.moc"
