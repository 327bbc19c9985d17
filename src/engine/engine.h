#pragma once

#include "engine/chromiumbinary.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class ChromiumProcess;
class DevToolsConnection;
class DevToolsSession;

// The program's one Chromium: started at the first need (or ahead of it with start()), kept for
// the program's run, and started anew at the next need after it ended. Pages of the program are
// targets of it, each with its own protocol session.
class Engine final : public QObject {
    Q_OBJECT
public:
    // The instance of this program run, a child of the application object.
    static Engine *instance();

    // The binary chosen on the command line or in the settings; empty: the environment's
    // VANTOREL_CHROMIUM, then the system's Chromium. Takes effect at the next start.
    static void setBinaryChoice(const QString &path);
    static QString binaryChoice();

    // Starts the engine when it is not running or starting; what start reports comes through
    // whenReady's callbacks and the ready/failed signals.
    void start();
    bool isReady() const;
    // done runs once, later, on this thread: with an empty error once the engine answers, or
    // with the reason it cannot (no usable binary, it ended at start). Starts the engine as needed.
    void whenReady(QObject *context, std::function<void(const QString &error)> done);

    DevToolsConnection *connection() const;
    const ChromiumBinary &binary() const { return m_binary; }
    qint64 processId() const;
    // The running engine's throwaway profile folder.
    QString profileFolder() const;
    // done gets what each page is to tell of the browser in its client hints (the
    // userAgentMetadata of Emulation.setUserAgentOverride), once the running engine's are read;
    // empty when the engine's own hints are the desktop browser's (or could not be read). Runs
    // at once when they are known, else later on this thread unless the context is gone.
    void withClientHints(QObject *context, std::function<void(const QJsonObject &)> done);

    // A new page (a target of about:blank) in a browser context (empty: the default one), attached
    // with its own session; the session is a child of the context given. done gets null and the
    // reason when it could not be made.
    void createPage(const QString &browserContextId, QObject *context,
                    std::function<void(DevToolsSession *session, const QString &error)> done);
    // A browser context of its own (its cache, cookies and storage apart from the default one's).
    void createBrowserContext(QObject *context,
                              std::function<void(const QString &id, const QString &error)> done);

    // Ends the engine and waits for it (the program's end).
    void shutDown();

Q_SIGNALS:
    void ready();
    void failed(const QString &reason);
    // The running engine ended; every page of it has ended with it.
    void ended(const QString &reason);
    // Events of the browser itself (no session): targets made, gone or crashed.
    void browserEvent(const QString &method, const QJsonObject &params);

private:
    explicit Engine(QObject *parent);
    void launch();
    void readClientHints();
    void hintsRead(const QJsonObject &hints);
    void finishStart(const QString &error);
    void engineEnded(const QString &reason);

    enum class State { Stopped, Starting, Ready };
    State m_state = State::Stopped;
    ChromiumBinary m_binary;
    ChromiumProcess *m_process = nullptr;
    DevToolsConnection *m_connection = nullptr;
    struct Waiter {
        QPointer<QObject> context;
        bool guarded = false;
        std::function<void(const QString &)> done;
    };
    QList<Waiter> m_waiters;
    QJsonObject m_userAgentMetadata;
    bool m_hintsKnown = false;
    struct HintsWaiter {
        QPointer<QObject> context;
        std::function<void(const QJsonObject &)> done;
    };
    QList<HintsWaiter> m_hintsWaiters;
    // Counts engine starts: what is read of an engine that has ended meanwhile is dropped.
    quint64 m_launches = 0;
    QString m_lastEnd;
    // Inside engineEnded: the connection's close it causes is not a second end.
    bool m_ending = false;
};
