#pragma once

#include "engine/chromiumbinary.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QProcess;
class QTemporaryDir;

// One headless Chromium with a throwaway profile folder, spoken to over --remote-debugging-pipe
// (no TCP port, so no other program on the machine can attach to it). It never outlives the
// program: it ends with this object, and the kernel ends it when the program dies any other way
// (kill -9 included); its own child processes follow it. The profile folder goes with it, and a
// folder left by a program that was killed is removed at the next start.
class ChromiumProcess final : public QObject {
    Q_OBJECT
public:
    explicit ChromiumProcess(QObject *parent = nullptr);
    ~ChromiumProcess() override;

    // The switches every start passes (the profile folder and the pipe are added).
    static QStringList switches(const ChromiumBinary &binary, bool sandbox);

    // Starts the binary; false with error() when it could not be started. The pipe's ends are
    // then ready for the protocol client, which takes them over.
    bool start(const ChromiumBinary &binary);
    QString error() const { return m_error; }
    // Ours to read the engine's messages from, and to write our commands to.
    int takeReadFd();
    int takeWriteFd();
    qint64 pid() const;
    bool isRunning() const;
    QString profileFolder() const;

    // Waits up to `ms` for a process that is ending anyway; ended() is sent from within when it
    // ends meanwhile.
    void waitForEnd(int ms);

    // Ends the process (a short grace, then killed) and waits for it; the profile folder goes.
    void shutDown();

    // Where the profile folders live, and the prefix of their names.
    static QString folderPattern();
    // Removes profile folders whose program is no longer running.
    static void removeStaleFolders();

    // How an end reads: an exit code or a signal, then its own words where they can name the
    // cause.
    static QString endText(bool crashed, int code, const QByteArray &stderrTail);

Q_SIGNALS:
    // The process ended; reason says how, with the last words it wrote when it had any.
    void ended(const QString &reason);

private:
    void closeFds();

    QProcess *m_process;
    std::unique_ptr<QTemporaryDir> m_profile;
    int m_readFd = -1;
    int m_writeFd = -1;
    // The child's ends, closed here once it runs.
    int m_childRead = -1;
    int m_childWrite = -1;
    QByteArray m_stderrTail;
    QString m_error;
    bool m_shuttingDown = false;
};
