#pragma once

#include "browser/pagelists.h"

#include <QObject>
#include <QString>
#include <optional>

class HtmlEditControl;
class LinkChecker;
class QWidget;
class WebBrowser;

// One headless page load: the browser loads the address; on its first finished document the lists
// are read from it and the editing control loads the same address for the parsed body. When both
// are in hand the files are written; with the link check, the lists' addresses are checked next
// and the report is written last. finished() reports the exit status: a page that loaded is
// Loaded, broken links or not.
class PageCommand final : public QObject {
    Q_OBJECT
public:
    enum Status { Loaded = 0, Failed = 1, Usage = 2 };

    PageCommand(const QString &address, const QString &outFolder, QObject *parent = nullptr);

    // Also check the links and write link-check.tsv.
    void setCheckLinks(bool check) { m_checkLinks = check; }
    ~PageCommand() override;

    void start();

    // The files written into the output folder, each with its bytes.
    static QList<QPair<QString, QByteArray>> files(const PageLists &lists, const QByteArray &body);

Q_SIGNALS:
    void finished(int status);

private:
    void documentComplete();
    void bodyComplete();
    void finishIfReady();
    void fail(const QString &message);
    void checkLinks();
    bool writeFile(const QString &name, const QByteArray &bytes);

    QString m_address;
    QString m_outFolder;
    QWidget *m_container;
    WebBrowser *m_browser;
    HtmlEditControl *m_edit;
    LinkChecker *m_checker = nullptr;
    bool m_checkLinks = false;
    bool m_started = false;
    bool m_done = false;
    std::optional<PageLists> m_lists;
    std::optional<QByteArray> m_body;
};
