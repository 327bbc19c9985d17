#include "browser/browserpage.h"

#include <QPointer>
#include <QUuid>
#include <QWebEngineCertificateError>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace {

// A data: address can be megabytes long; a title shows its beginning.
constexpr int maxTitleAddress = 200;

QString kindName(PageDialogHost::Kind kind) {
    switch (kind) {
    case PageDialogHost::Kind::Alert:
        return QStringLiteral("alert");
    case PageDialogHost::Kind::Confirm:
        return QStringLiteral("confirm");
    case PageDialogHost::Kind::Prompt:
        break;
    }
    return QStringLiteral("prompt");
}

CertificateTrust &trust() {
    static CertificateTrust shared;
    return shared;
}

} // namespace

void BrowserPage::setCertificateTrust(const CertificateTrust &trust) {
    ::trust() = trust;
}

const CertificateTrust &BrowserPage::certificateTrust() {
    return trust();
}

QString BrowserPage::rendererEndText(RenderProcessTerminationStatus status, int exitCode) {
    const char *how = "ended";
    switch (status) {
    case NormalTerminationStatus:
        break;
    case AbnormalTerminationStatus:
        how = "ended abnormally";
        break;
    case CrashedTerminationStatus:
        how = "crashed";
        break;
    case KilledTerminationStatus:
        how = "was killed";
        break;
    }
    return QStringLiteral("the engine's renderer of the page %1 (exit code %2)")
        .arg(QLatin1String(how))
        .arg(exitCode);
}

BrowserPage::BrowserPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent) {
    // With the setting on, the engine prepares every refused window.open before asking for it:
    // a page with a thousand calls held the program for minutes.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    connect(this, &QWebEnginePage::renderProcessTerminated, this,
            [this](RenderProcessTerminationStatus status, int exitCode) {
                Q_EMIT rendererEnded(rendererEndText(status, exitCode));
            });
    connect(this, &QWebEnginePage::loadStarted, this, [this] {
        m_dialogsThisLoad = 0;
        m_dialogsStopped = false;
        // A box of the previous document has nothing left to answer.
        if (m_dialogHost)
            m_dialogHost->dismissAll();
    });
    // The engine refuses the certificate unless it is accepted here, before the signal returns.
    connect(
        this, &QWebEnginePage::certificateError, this,
        [this](const QWebEngineCertificateError &error) {
            QWebEngineCertificateError answer = error;
            if (answer.isOverridable() &&
                trust().accepts(answer.type(), answer.certificateChain(), answer.url().host())) {
                answer.acceptCertificate();
                return;
            }
            Q_EMIT certificateRefused(answer.description());
        });
}

QString BrowserPage::dialogTitle(const QUrl &page) {
    QString address = page.toDisplayString(QUrl::RemovePassword);
    if (address.size() > maxTitleAddress)
        address = address.left(maxTitleAddress - 1) + QChar(0x2026);
    return QStringLiteral("The page at %1 says").arg(address);
}

QWebEnginePage *BrowserPage::createWindow(WebWindowType) {
    Q_EMIT newWindowRefused();
    return nullptr;
}

QString BrowserPage::isolatedToken() {
    if (m_token.isEmpty())
        m_token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return m_token;
}

void BrowserPage::reportDocumentReady() {
    if (m_reportsReady)
        return;
    m_reportsReady = true;
    QWebEngineScript script;
    script.setName(QStringLiteral("vantorel-document-ready"));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    // An error page of the engine is parsed too; its address says what it is.
    script.setSourceCode(QStringLiteral("if (!/^chrome-error:/.test(String(document.URL))) "
                                        "console.log('%1:ready');")
                             .arg(isolatedToken()));
    scripts().insert(script);
}

// The pages' console output is theirs, not the program's; the program writes no diagnostic log.
void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message,
                                           int, const QString &) {
    if (m_token.isEmpty() || !message.startsWith(m_token) || message.size() <= m_token.size() ||
        message.at(m_token.size()) != QLatin1Char(':'))
        return;
    const QString tag = message.mid(m_token.size() + 1);
    if (tag == QLatin1String("ready"))
        Q_EMIT documentReady();
    else
        Q_EMIT isolatedMessage(tag);
}

void BrowserPage::javaScriptAlert(const QUrl &, const QString &msg) {
    showDialog(PageDialogHost::Kind::Alert, msg, QString());
}

bool BrowserPage::javaScriptConfirm(const QUrl &, const QString &msg) {
    return showDialog(PageDialogHost::Kind::Confirm, msg, QString()).accepted;
}

bool BrowserPage::javaScriptPrompt(const QUrl &, const QString &msg, const QString &defaultValue,
                                   QString *result) {
    const PageDialogHost::Answer answer =
        showDialog(PageDialogHost::Kind::Prompt, msg, defaultValue);
    if (answer.accepted && result)
        *result = answer.value;
    return answer.accepted;
}

PageDialogHost::Answer BrowserPage::showDialog(PageDialogHost::Kind kind, const QString &text,
                                               const QString &value) {
    if (!m_dialogHost || m_dialogsStopped) {
        Q_EMIT dialogDismissed(kindName(kind), text);
        return {};
    }
    PageDialogHost::Request request;
    request.kind = kind;
    request.title = dialogTitle(url());
    request.text = text;
    request.value = value;
    // As browsers do: a page that asks again may be looping, so the user gets a way out.
    request.offerStop = ++m_dialogsThisLoad >= 2;
    // The box runs an event loop; the page may be gone when it returns.
    QPointer<BrowserPage> self(this);
    const PageDialogHost::Answer answer = m_dialogHost->ask(request);
    if (!self)
        return {};
    if (answer.stopDialogs)
        m_dialogsStopped = true;
    return answer;
}
