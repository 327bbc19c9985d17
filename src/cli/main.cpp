#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

int usage() {
    std::fputs("usage: vantorel-cli http URL [--document FILE]\n"
               "       vantorel-cli page URL --out DIR\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return usage();
    return usage();
}
