#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

// What an HTTP Archive lacks of the fields HAR 1.2 requires, with their JSON types: empty when a
// viewer would accept it.
inline QStringList harProblems(const QByteArray &json) {
    QStringList problems;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {QStringLiteral("not a JSON object: ") + error.errorString()};

    auto need =
        [&problems](const QJsonObject &o, const QString &where,
                    std::initializer_list<std::pair<const char *, QJsonValue::Type>> fields) {
            for (const auto &[name, type] : fields) {
                const QJsonValue v = o.value(QLatin1String(name));
                if (v.type() != type)
                    problems << where + QLatin1Char('.') + QLatin1String(name);
            }
        };
    auto nameValues = [&](const QJsonArray &list, const QString &where) {
        for (const QJsonValue &v : list)
            need(v.toObject(), where,
                 {{"name", QJsonValue::String}, {"value", QJsonValue::String}});
    };
    auto atLeast = [&problems](const QJsonObject &o, const QString &where, const char *name,
                               double least, bool required) {
        const QJsonValue v = o.value(QLatin1String(name));
        if ((required || !v.isUndefined()) && (!v.isDouble() || v.toDouble() < least))
            problems << where + QLatin1Char('.') + QLatin1String(name);
    };

    const QJsonObject log = document.object().value(QStringLiteral("log")).toObject();
    need(log, QStringLiteral("log"),
         {{"version", QJsonValue::String},
          {"creator", QJsonValue::Object},
          {"entries", QJsonValue::Array}});
    if (log.value(QStringLiteral("version")).toString() != QStringLiteral("1.2"))
        problems << QStringLiteral("log.version is not 1.2");
    need(log.value(QStringLiteral("creator")).toObject(), QStringLiteral("creator"),
         {{"name", QJsonValue::String}, {"version", QJsonValue::String}});
    for (const QJsonValue &value : log.value(QStringLiteral("entries")).toArray()) {
        const QJsonObject entry = value.toObject();
        need(entry, QStringLiteral("entry"),
             {{"startedDateTime", QJsonValue::String},
              {"time", QJsonValue::Double},
              {"request", QJsonValue::Object},
              {"response", QJsonValue::Object},
              {"cache", QJsonValue::Object},
              {"timings", QJsonValue::Object}});
        const QJsonObject request = entry.value(QStringLiteral("request")).toObject();
        need(request, QStringLiteral("request"),
             {{"method", QJsonValue::String},
              {"url", QJsonValue::String},
              {"httpVersion", QJsonValue::String},
              {"cookies", QJsonValue::Array},
              {"headers", QJsonValue::Array},
              {"queryString", QJsonValue::Array},
              {"headersSize", QJsonValue::Double},
              {"bodySize", QJsonValue::Double}});
        nameValues(request.value(QStringLiteral("headers")).toArray(), QStringLiteral("header"));
        nameValues(request.value(QStringLiteral("queryString")).toArray(), QStringLiteral("query"));
        const QJsonObject response = entry.value(QStringLiteral("response")).toObject();
        need(response, QStringLiteral("response"),
             {{"status", QJsonValue::Double},
              {"statusText", QJsonValue::String},
              {"httpVersion", QJsonValue::String},
              {"cookies", QJsonValue::Array},
              {"headers", QJsonValue::Array},
              {"content", QJsonValue::Object},
              {"redirectURL", QJsonValue::String},
              {"headersSize", QJsonValue::Double},
              {"bodySize", QJsonValue::Double}});
        nameValues(response.value(QStringLiteral("headers")).toArray(), QStringLiteral("header"));
        nameValues(response.value(QStringLiteral("cookies")).toArray(), QStringLiteral("cookie"));
        need(response.value(QStringLiteral("content")).toObject(), QStringLiteral("content"),
             {{"size", QJsonValue::Double}, {"mimeType", QJsonValue::String}});
        const QJsonObject timings = entry.value(QStringLiteral("timings")).toObject();
        // Only the phases before the request may be -1 ("does not apply"); the entry's time is
        // the sum of the others (ssl is counted inside connect).
        for (const char *name : {"send", "wait", "receive"})
            atLeast(timings, QStringLiteral("timings"), name, 0, true);
        for (const char *name : {"blocked", "dns", "connect", "ssl"})
            atLeast(timings, QStringLiteral("timings"), name, -1, false);
        double sum = 0;
        for (const char *name : {"blocked", "dns", "connect", "send", "wait", "receive"})
            sum += std::max(0.0, timings.value(QLatin1String(name)).toDouble());
        if (!qFuzzyCompare(1 + entry.value(QStringLiteral("time")).toDouble(), 1 + sum))
            problems << QStringLiteral("entry.time is not the sum of its timings");
        if (!QDateTime::fromString(entry.value(QStringLiteral("startedDateTime")).toString(),
                                   Qt::ISODateWithMs)
                 .isValid())
            problems << QStringLiteral("entry.startedDateTime is not ISO 8601");
    }
    return problems;
}

// The entries of an HTTP Archive's log, in their order.
inline QJsonArray harEntries(const QByteArray &json) {
    return QJsonDocument::fromJson(json)
        .object()
        .value(QStringLiteral("log"))
        .toObject()
        .value(QStringLiteral("entries"))
        .toArray();
}
