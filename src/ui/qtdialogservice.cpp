#include "ui/qtdialogservice.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// "Name|patterns|Name|patterns" -> Qt's "Name (patterns);;..." list.
QStringList qtFilters(const QString &filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out.append(parts.at(i) + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return out;
}

QString title() {
    return QApplication::applicationDisplayName();
}

} // namespace

void QtDialogService::error(QWidget *parent, const QString &text) {
    QMessageBox::critical(parent, title(), text, QMessageBox::Ok);
}

void QtDialogService::message(QWidget *parent, const QString &text) {
    QMessageBox::information(parent, title(), text, QMessageBox::Ok);
}

bool QtDialogService::confirm(QWidget *parent, const QString &text) {
    return QMessageBox::question(parent, title(), text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

QString QtDialogService::openFile(QWidget *parent, FileDialogSettings &settings) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!settings.filter.isEmpty())
        dialog.setNameFilters(qtFilters(settings.filter));
    if (!settings.lastName.isEmpty())
        dialog.selectFile(settings.lastName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    settings.lastName = dialog.selectedFiles().constFirst();
    return settings.lastName;
}

QString QtDialogService::saveFile(QWidget *parent, FileDialogSettings &settings) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!settings.filter.isEmpty())
        dialog.setNameFilters(qtFilters(settings.filter));
    dialog.setDefaultSuffix(settings.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !settings.confirmOverwrite);
    if (!settings.lastName.isEmpty())
        dialog.selectFile(settings.lastName);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        const QString chosen = dialog.selectedFiles().constFirst();
        if (settings.confirmCreate && !QFileInfo::exists(chosen) &&
            !confirm(parent, QStringList{chosen, QStringLiteral("This file does not exist."),
                                         QStringLiteral("Do you want to create it?")}
                                 .join(QLatin1Char('\n'))))
            continue;
        settings.lastName = chosen;
        return chosen;
    }
}
