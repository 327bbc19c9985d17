#include "pagecommand.h"

#include "browser/htmleditcontrol.h"
#include "browser/webbrowser.h"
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
    if (m_done || !m_lists || !m_body)
        return;
    const QDir out(m_outFolder);
    for (const auto &file : files(*m_lists, *m_body)) {
        QSaveFile f(out.filePath(file.first));
        if (!f.open(QIODevice::WriteOnly) || f.write(file.second) != file.second.size() ||
            !f.commit()) {
            fail(QStringLiteral("cannot write %1: %2").arg(f.fileName(), f.errorString()));
            return;
        }
    }
    m_done = true;
    Q_EMIT finished(Loaded);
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
