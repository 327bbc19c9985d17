// Times the editor's Open and Save As of a large HTML file and compares them with cp of the same
// file in the same run. Also opens files of a quarter, half and the whole size to show that
// opening grows linearly, and times the first Ctrl+End after Open (the key and the paint that
// follows it) and the longest pause of the event loop while the rest is coloured in idle time.
// Prints medians of several runs.

#include "common/measure.h"
#include "editor/codeview.h"
#include "editor/editorwindow.h"
#include "text/programfolder.h"
#include "ui/dialogservice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class ScriptedDialogs final : public DialogService {
public:
    QString next;
    void error(QWidget *, const QString &text) override {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
    void message(QWidget *, const QString &) override {}
    bool confirm(QWidget *, const QString &) override { return true; }
    QString openFile(QWidget *, FileDialogSettings &) override { return next; }
    QString saveFile(QWidget *, FileDialogSettings &) override { return next; }
};

QByteArray htmlOfSize(qsizetype size) {
    QByteArray out;
    out.reserve(size + 200);
    out +=
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html>\r\n<head>\r\n"
        "<title>Large</title>\r\n</head>\r\n<body bgcolor=white>\r\n";
    int i = 0;
    while (out.size() < size) {
        out += "<p class=\"row\">Row ";
        out += QByteArray::number(i++);
        out += " <a href=\"page.htm#x\">link</a> <img src=\"pic.png\" alt=\"caf\xE9\"> text "
               "text</p>\r\n";
    }
    out += "</body>\r\n</html>\r\n";
    return out;
}

// The first Ctrl+End after Open: the key, then the paint it causes (where colouring happens).
double firstDocumentEndMs(TForm4 &editor) {
    CodeView *view = editor.codeView();
    QElapsedTimer t;
    t.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::sendEvent(view, &press);
    view->viewport()->repaint();
    return double(t.nsecsElapsed()) / 1e6;
}

// Runs the event loop until the whole document is coloured; returns the longest single pass of
// the loop, the longest time a key or scroll could have waited.
double longestPauseWhileColouringMs(TForm4 &editor) {
    CodeView *view = editor.codeView();
    const long length = view->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    double longest = 0;
    QElapsedTimer total;
    total.start();
    while (view->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) < length &&
           total.elapsed() < 120000) {
        QElapsedTimer t;
        t.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, double(t.nsecsElapsed()) / 1e6);
    }
    return longest;
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    ProgramFolder::setOverride(dir.path());
    constexpr int runs = 5;
    constexpr qsizetype fullSize = 50 * 1024 * 1024;

    const QByteArray full = htmlOfSize(fullSize);
    const QString source = dir.filePath(QStringLiteral("large.htm"));
    const QString saved = dir.filePath(QStringLiteral("saved.htm"));
    const QString copied = dir.filePath(QStringLiteral("copied.htm"));
    writeFile(source, full);

    ScriptedDialogs dialogs;
    TForm4 editor(dialogs);
    editor.show();
    QCoreApplication::processEvents();

    const double cpMs = Measure::medianMs(runs, [&] {
        if (QProcess::execute(QStringLiteral("cp"), {source, copied}) != 0)
            qFatal("cp failed");
    });
    dialogs.next = source;
    const double openMs = Measure::medianMs(runs, [&] {
        editor.openDocument();
        QCoreApplication::processEvents();
    });
    dialogs.next = saved;
    const double saveMs = Measure::medianMs(runs, [&] { editor.saveAs(); });
    {
        QFile check(saved);
        if (!check.open(QIODevice::ReadOnly) || check.readAll() != full)
            qFatal("saved file differs from the opened one");
    }

    dialogs.next = source;
    std::vector<double> endTimes, pauses;
    for (int i = 0; i < runs; ++i) {
        editor.openDocument();
        QCoreApplication::processEvents();
        endTimes.push_back(firstDocumentEndMs(editor));
        pauses.push_back(longestPauseWhileColouringMs(editor));
    }

    std::printf("file: %.1f MB, %d runs each, medians\n", full.size() / 1048576.0, runs);
    std::printf("cp       %8.1f ms\n", cpMs);
    std::printf("Open     %8.1f ms  ratio to cp %.1f\n", openMs, openMs / cpMs);
    std::printf("Save As  %8.1f ms  ratio to cp %.1f\n", saveMs, saveMs / cpMs);
    std::printf("first Ctrl+End after Open  %8.1f ms\n", Measure::median(endTimes));
    std::printf("longest event-loop pass while colouring  %8.1f ms\n", Measure::median(pauses));

    std::printf("opening by size (linear growth keeps ms/MB flat):\n");
    for (const int quarters : {1, 2, 4}) {
        const QByteArray part = full.left(full.size() * quarters / 4);
        const QString path = dir.filePath(QStringLiteral("part%1.htm").arg(quarters));
        writeFile(path, part);
        dialogs.next = path;
        const double ms = Measure::medianMs(runs, [&] {
            editor.openDocument();
            QCoreApplication::processEvents();
        });
        std::printf("  %5.1f MB  %8.1f ms  %6.2f ms/MB\n", part.size() / 1048576.0, ms,
                    ms / (part.size() / 1048576.0));
    }
    return 0;
}
