#pragma once

#include "browser/pagedialoghost.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

// Page boxes on screen, over one window. A box blocks only the page that asked: the window stays
// usable, and a close request to it closes the boxes first and then goes on as usual (a modal box
// would make the window ignore the request, which kept a page's alert loop from ever ending).
class PageDialogBoxes final : public QObject, public PageDialogHost {
    Q_OBJECT
public:
    explicit PageDialogBoxes(QWidget *window);

    Answer ask(const Request &request) override;
    void dismissAll() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QList<QPointer<QDialog>> m_open;
};
