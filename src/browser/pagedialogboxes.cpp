#include "browser/pagedialogboxes.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

PageDialogBoxes::PageDialogBoxes(QWidget *window) : QObject(window), m_window(window) {
    window->installEventFilter(this);
}

PageDialogHost::Answer PageDialogBoxes::ask(const Request &request) {
    // A closed window has no one to answer; its page may still be asking until it goes.
    if (!m_window->isVisible())
        return {};
    QDialog *box = new QDialog(m_window);
    box->setObjectName(QStringLiteral("PageDialog"));
    box->setWindowTitle(request.title);
    box->setWindowModality(Qt::NonModal);
    auto *layout = new QVBoxLayout(box);
    auto *label = new QLabel(box);
    // The page's text is shown as it is, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setText(request.text);
    layout->addWidget(label);
    QLineEdit *value = nullptr;
    if (request.kind == Kind::Prompt) {
        value = new QLineEdit(request.value, box);
        layout->addWidget(value);
    }
    QCheckBox *stop = nullptr;
    if (request.offerStop) {
        stop = new QCheckBox(QStringLiteral("&Stop this page's dialogs"), box);
        stop->setObjectName(QStringLiteral("StopPageDialogs"));
        layout->addWidget(stop);
    }
    auto *buttons = new QDialogButtonBox(request.kind == Kind::Alert
                                             ? QDialogButtonBox::Ok
                                             : QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                         box);
    connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, box, &QDialog::reject);
    layout->addWidget(buttons);

    QPointer<QDialog> guard(box);
    QPointer<PageDialogBoxes> self(this);
    m_open.append(guard);
    QEventLoop loop;
    connect(box, &QDialog::finished, &loop, &QEventLoop::quit);
    // The window (and with it this object and the box) may go while the box is up.
    connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    box->show();
    loop.exec();

    Answer answer;
    if (self)
        m_open.removeAll(guard);
    if (guard) {
        answer.accepted = box->result() == QDialog::Accepted;
        answer.value = value ? value->text() : QString();
        answer.stopDialogs = stop && stop->isChecked();
        delete box;
    }
    return answer;
}

void PageDialogBoxes::dismissAll() {
    const auto open = m_open;
    for (const QPointer<QDialog> &box : open) {
        if (box)
            box->reject();
    }
}

bool PageDialogBoxes::eventFilter(QObject *watched, QEvent *event) {
    // The close goes on to the window after the boxes are gone.
    if (watched == m_window && event->type() == QEvent::Close)
        dismissAll();
    return QObject::eventFilter(watched, event);
}
