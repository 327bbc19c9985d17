// History file load and save of 100,000 entries, against reading and writing the same bytes
// plainly. Prints medians in milliseconds and the ratios.
#include "common/measure.h"
#include "text/historyfile.h"
#include "text/urlhistory.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("url_list.cfg"));
    QList<QByteArray> entries;
    // 7919 shares no factor with 100000, so each host number from 0 to 99999 comes up once, in
    // scattered order: i = 12 gives 95028 and i = 13 gives 102947 % 100000 = 2947. The largest
    // product, 99999 * 7919, is below 2^31 and fits an int.
    for (int i = 0; i < 100000; ++i)
        entries.append(QByteArray("http://host") + QByteArray::number((i * 7919) % 100000) +
                       ".example/path/page" + QByteArray::number(i) + ".html");
    QString error;
    constexpr int runs = 9;
    UrlHistory history;

    // A file in any order (written by hand), then one as the program writes it: sorted.
    HistoryFile::save(path, entries, &error);
    const double loadUnsorted =
        Measure::medianMs(runs, [&] { history.setEntries(HistoryFile::load(path)); });
    // history holds what the last unsorted load left in it, so this step has to come after that
    // measurement. It puts the program's own order in the file for the next two measurements.
    HistoryFile::save(path, history.entriesForFile(), &error);
    const double load =
        Measure::medianMs(runs, [&] { history.setEntries(HistoryFile::load(path)); });
    const double save =
        Measure::medianMs(runs, [&] { HistoryFile::save(path, history.entriesForFile(), &error); });
    const QByteArray bytes = HistoryFile::format(entries);
    const double rawRead = Measure::medianMs(runs, [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        // The volatile store counts as a use, so the compiler cannot drop the size as unneeded.
        volatile qsizetype n = f.readAll().size();
        (void)n;
    });
    const double rawWrite = Measure::medianMs(runs, [&] {
        // A second file name keeps the plain write off the history file; both go away with the
        // temporary directory.
        QFile f(path + QStringLiteral(".raw"));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    });
    std::printf("history entries: %lld\n", static_cast<long long>(history.entries().size()));
    std::printf("load: %.1f ms (goal < 50), plain read %.2f ms, ratio %.1f\n", load, rawRead,
                load / rawRead);
    std::printf("load of an unsorted file: %.1f ms\n", loadUnsorted);
    std::printf("save: %.1f ms (goal < 50), plain write %.2f ms, ratio %.1f\n", save, rawWrite,
                save / rawWrite);
    return 0;
}
