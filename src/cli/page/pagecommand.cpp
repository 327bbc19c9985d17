#include "pagecommand.h"

#include "browser/htmleditcontrol.h"
#include "browser/webbrowser.h"
#include "http/linkchecker.h"
#include "http/linkreport.h"
#include "text/textlines.h"

#include <QDir>
#include <QSaveFile>
#include <QStackedLayout>
#include <QWidget>
#include <cstdio>

PageCommand::PageCommand(const QString &address, const QString &outFolder, QObject *parent)
    : QObject(parent), m_address(address), m_outFolder(outFolder), m_container(new QWidget),
      m_browser(new WebBrowser(m_container, this)), m_edit(new HtmlEditControl(this)) {
    new QStackedLayout(m_container);
    m_container->resize(1024, 768);
    connect(m_browser, &WebBrowser::DocumentComplete, this, [this] { documentComplete(); });
    connect(m_browser, &WebBrowser::NavigateError, this,
            [this](const QString &url, int code, bool *cancel) {
                *cancel = true;
                fail(QStringLiteral("cannot open %1 (error %2)").arg(url).arg(code));
            });
    connect(m_edit, &HtmlEditControl::DocumentComplete, this, [this] { bodyComplete(); });
}

PageCommand::~PageCommand() {
    // The pages go before the profile they were made on, which lives until the application ends.
    delete m_edit;
    delete m_browser;
    delete m_container;
}

void PageCommand::start() {
    m_container->show();
    m_browser->Navigate(m_address);
}

void PageCommand::documentComplete() {
    // Later documents (a page that loads another one by itself) do not replace the first.
    if (m_started || m_done)
        return;
    m_started = true;
    m_edit->setBrowseMode(true);
    m_edit->LoadURL(m_browser->LocationURL());
    m_browser->readSnapshot(this, [this](const std::optional<PageSnapshot> &snapshot) {
        if (!snapshot) {
            fail(QStringLiteral("the document could not be read"));
            return;
        }
        m_lists = PageLists::build(*snapshot);
        finishIfReady();
    });
}

void PageCommand::bodyComplete() {
    if (m_done)
        return;
    if (!m_edit->hasBody()) {
        fail(QStringLiteral("the document has no body"));
        return;
    }
    m_body = m_edit->bodyOuterHtml().toUtf8();
    finishIfReady();
}

QList<QPair<QString, QByteArray>> PageCommand::files(const PageLists &lists,
                                                     const QByteArray &body) {
    return {
        {QStringLiteral("hyperlinks.txt"), TextLines::lineForm(lists.hyperlinks)},
        {QStringLiteral("email-links.txt"), TextLines::lineForm(lists.emailLinks)},
        {QStringLiteral("images.txt"), TextLines::lineForm(lists.images)},
        {QStringLiteral("meta.txt"), TextLines::lineForm(lists.metas)},
        {QStringLiteral("linked-files.txt"), TextLines::lineForm(lists.links)},
        {QStringLiteral("image-alts.txt"), TextLines::lineForm(lists.imageAlts())},
        {QStringLiteral("body.html"), body},
    };
}

void PageCommand::finishIfReady() {
    if (m_done || m_checker || !m_lists || !m_body)
        return;
    for (const auto &file : files(*m_lists, *m_body)) {
        if (!writeFile(file.first, file.second))
            return;
    }
    if (m_checkLinks) {
        checkLinks();
        return;
    }
    m_done = true;
    Q_EMIT finished(Loaded);
}

bool PageCommand::writeFile(const QString &name, const QByteArray &bytes) {
    QSaveFile f(QDir(m_outFolder).filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        fail(QStringLiteral("cannot write %1: %2").arg(f.fileName(), f.errorString()));
        return false;
    }
    return true;
}

void PageCommand::checkLinks() {
    const QList<LinkReport::List> lists{{"hyperlinks", m_lists->hyperlinks},
                                        {"images", m_lists->images},
                                        {"linked-files", m_lists->links}};
    m_checker = new LinkChecker(this);
    connect(m_checker, &LinkChecker::finished, this, [this, lists] {
        if (!writeFile(QStringLiteral("link-check.tsv"),
                       LinkReport::tsv(lists, m_checker->results())))
            return;
        m_done = true;
        Q_EMIT finished(Loaded);
    });
    QList<QByteArray> addresses;
    for (const LinkReport::List &list : lists)
        addresses += list.lines;
    m_checker->start(addresses);
}

void PageCommand::fail(const QString &message) {
    if (m_done)
        return;
    m_done = true;
    std::fprintf(stderr, "vantorel-cli page: %s\n", message.toLocal8Bit().constData());
    m_browser->Stop();
    m_edit->NewDocument();
    Q_EMIT finished(Failed);
}
