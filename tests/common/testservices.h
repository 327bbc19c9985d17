/*
 * Stands in for the user and the desktop: requests are recorded in public lists, and dialogs that
 * need a choice take it from a queue the test fills beforehand. Confirmations and file names have
 * separate queues, but opening and saving share one, so its answers must be queued in the order
 * the dialogs will come up. An empty queue declines or cancels.
 */
#pragma once

#include "ui/dialogservice.h"
#include "ui/shellservice.h"

#include <QQueue>
#include <QStringList>

// Answers dialogs from queues and records what was asked, so tests run without a screen.
class RecordingDialogService final : public DialogService {
public:
    QStringList errors;
    QStringList messages;
    QStringList confirmations;
    QQueue<bool> confirmAnswers;
    QQueue<QString> fileAnswers; // an empty string cancels
    QList<FileDialogSettings> fileDialogs;

    void error(QWidget *, const QString &text) override { errors.append(text); }
    void message(QWidget *, const QString &text) override { messages.append(text); }
    bool confirm(QWidget *, const QString &text) override {
        confirmations.append(text);
        return confirmAnswers.isEmpty() ? false : confirmAnswers.dequeue();
    }
    QString openFile(QWidget *, FileDialogSettings &settings) override { return answer(settings); }
    QString saveFile(QWidget *, FileDialogSettings &settings) override { return answer(settings); }

private:
    QString answer(FileDialogSettings &settings) {
        fileDialogs.append(settings);
        const QString chosen = fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
        // The copy recorded above keeps the name from before this answer, so a test sees what the
        // dialog would have started with; cancelling leaves that name alone.
        if (!chosen.isEmpty())
            settings.lastName = chosen;
        return chosen;
    }
};

class RecordingShellService final : public ShellService {
public:
    struct Request {
        QString verb, target, folder;
    };
    QList<Request> requests;

    void open(const QString &target, const QString &folder) override {
        requests.append({QStringLiteral("open"), target, folder});
    }
    void edit(const QString &file, const QString &folder) override {
        requests.append({QStringLiteral("edit"), file, folder});
    }
};
