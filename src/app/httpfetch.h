#pragma once

#include <QObject>

class TForm1;
class THttpCli;

// HTTP mode of the main window: the fetch start and the HTTP client's event handlers, which fill
// the raw document pane and the HTTP log.
class HttpFetch final : public QObject {
    Q_OBJECT
public:
    explicit HttpFetch(TForm1 *form);

    // Fetch start: runs the client's blocking Get; throws when Get fails.
    void BitBtn4Click();
    // HTTP cancel.
    void SpeedButton1Click();

private:
    TForm1 *m_form;
};
