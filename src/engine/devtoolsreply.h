#pragma once

#include <QJsonObject>
#include <QString>

// The answer to one DevTools command: the command's result, or why there is none (the engine's
// own error message, a time limit, a reply too large to hold, an engine that ended).
struct DevToolsReply final {
    bool ok = false;
    QJsonObject result;
    QString error;
};
