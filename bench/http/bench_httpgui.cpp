// Times Go! in HTTP mode until the whole document is in the raw document pane's view, against one
// single append of the same bytes to a fresh pane. Usage: bench_httpgui URL [URL...]
#include "app/mainwindow.h"
#include "app/vantorelapplication.h"
#include "common/measure.h"
#include "common/nodialogs.h"
#include "common/noshell.h"
#include "text/programfolder.h"
#include "ui/addressbox.h"
#include "ui/errorhandler.h"
#include "ui/textpane.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

int main(int argc, char **argv) {
    VantorelApplication app(argc, argv);
    QTemporaryDir dir;
    ProgramFolder::setOverride(dir.path());
    NoDialogs dialogs;
    dialogs.sayErrors = false;
    NoShell shell;
    TForm1 form(dialogs, shell);
    form.resize(1000, 700);
    form.show();
    form.setMode(TForm1::HttpMode);
    constexpr int runs = 5;

    for (int i = 1; i < argc; ++i) {
        const QByteArray url(argv[i]);
        std::vector<double> fetch, single;
        qsizetype size = 0;
        for (int run = 0; run < runs; ++run) {
            form.ui().address->setAddress(url);
            QElapsedTimer t;
            t.start();
            ErrorHandler::run([&] { form.goClicked(); });
            form.ui().rawDocument->flush();
            fetch.push_back(t.nsecsElapsed() / 1e9);
            size = form.ui().rawDocument->bytes().size();
            if (form.ui().rawDocument->length() != size) {
                std::fprintf(stderr, "pane view incomplete\n");
                return 1;
            }

            const QByteArray bytes = form.ui().rawDocument->bytes();
            TextPane reference(TextPane::Kind::Memo, &form);
            reference.resize(form.ui().rawDocument->size());
            reference.show();
            t.restart();
            reference.appendBytes(bytes);
            reference.flush();
            single.push_back(t.nsecsElapsed() / 1e9);
        }
        const double f = Measure::median(fetch), s = Measure::median(single);
        std::printf("gui %s: %lld bytes, Go! to shown %.3f s, single append %.3f s, ratio %.2f\n",
                    argv[i], static_cast<long long>(size), f, s, f / s);
    }
    return 0;
}
