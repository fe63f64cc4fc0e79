#pragma once

// Catches every warning Qt prints, from any thread, while a `QtWarningCatcher` lives, so that a test can fail on
// one. The messages still reach the handler that was installed before (the test log), so they show where they came.

#include <mutex>

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace mossbridge::testing {

class QtWarningCatcher {
public:
    QtWarningCatcher() {
        std::lock_guard lock(state().mutex);
        state().caught.clear();
        state().previous = qInstallMessageHandler(&QtWarningCatcher::handle);
    }
    ~QtWarningCatcher() {
        std::lock_guard lock(state().mutex);
        qInstallMessageHandler(state().previous);
        state().previous = nullptr;
    }
    QtWarningCatcher(const QtWarningCatcher&) = delete;
    QtWarningCatcher& operator=(const QtWarningCatcher&) = delete;

    // The warnings caught since the last call (or since the catcher was made), each as Qt printed it.
    QStringList take() {
        std::lock_guard lock(state().mutex);
        QStringList caught;
        caught.swap(state().caught);
        return caught;
    }

private:
    struct State {
        std::mutex mutex;
        QStringList caught;
        QtMessageHandler previous = nullptr;
    };
    static State& state() {
        static State shared;
        return shared;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        QtMessageHandler previous = nullptr;
        {
            std::lock_guard lock(state().mutex);
            if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) state().caught << message;
            previous = state().previous;
        }
        if (previous) previous(type, context, message);
    }
};

}  // namespace mossbridge::testing
