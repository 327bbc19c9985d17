#include "app/httpfetch.h"

#include "app/addressbox.h"
#include "app/errorhandler.h"
#include "app/mainwindow.h"
#include "app/statusoverlay.h"
#include "app/textpane.h"
#include "text/addressreader.h"
#include "http/httpcli.h"
#include "http/httplogwriter.h"
#include "text/urlhistory.h"

HttpFetch::HttpFetch(TForm1 *form)
    : QObject(form), m_form(form), m_client(new THttpCli(this)),
      m_writer(new HttpLogWriter(m_client, this, this)) {
    m_client->setObjectName(QStringLiteral("HttpCli1"));
}

void HttpFetch::BitBtn4Click() {
    const QByteArray address = m_form->Url()->address();
    m_form->VrBlotter1()->showWork(QStringLiteral("HTTP - Get Page..."),
                                   QString::fromUtf8(AddressReader::maskedPassword(address)));
    m_form->SynEdit4()->clearPane();
    m_form->SynEdit6()->clearPane();
    m_client->setURL(address);
    m_client->Get();
    m_form->history()->add(m_form->Url()->address(), true);
}

void HttpFetch::SpeedButton1Click() {
    m_client->Abort();
}

// The client's events reach the window through these; an error in one goes to the program-wide
// handler and never back into the client.

void HttpFetch::appendLogLine(const QByteArray &line) {
    ErrorHandler::run([&] { m_form->SynEdit4()->appendLine(line); });
}

void HttpFetch::scrollLogToEnd() {
    ErrorHandler::run([&] { m_form->SynEdit4()->scrollToLastLine(); });
}

void HttpFetch::appendDocument(const char *data, qsizetype size) {
    ErrorHandler::run([&] { m_form->SynEdit6()->appendBytes(QByteArray(data, size)); });
}

void HttpFetch::hideOverlay() {
    ErrorHandler::run([&] {
        m_form->VrBlotter1()->hide();
        // The document is complete or cut short: show all of it now rather than on the timer.
        m_form->SynEdit6()->flush();
    });
}

QByteArray HttpFetch::addressText() const {
    return m_form->Url()->address();
}

bool HttpFetch::addToHistory(const QByteArray &address) {
    bool added = false;
    ErrorHandler::run([&] { added = m_form->history()->add(address, true); });
    return added;
}
