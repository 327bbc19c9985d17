#include "ui/qtdialogservice.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

QString title() {
    return QApplication::applicationDisplayName();
}

// Texts quote file names and tags such as "<BODY>": never read them as markup.
QMessageBox::StandardButton showBox(QMessageBox::Icon icon, QWidget *parent, const QString &text,
                                    QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title(), text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

QStringList QtDialogService::nameFilters(const QString &filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out.append(parts.at(i) + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return out;
}

void QtDialogService::error(QWidget *parent, const QString &text) {
    showBox(QMessageBox::Critical, parent, text, QMessageBox::Ok);
}

void QtDialogService::message(QWidget *parent, const QString &text) {
    showBox(QMessageBox::Information, parent, text, QMessageBox::Ok);
}

bool QtDialogService::confirm(QWidget *parent, const QString &text) {
    return showBox(QMessageBox::Question, parent, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void QtDialogService::prepare(QFileDialog &dialog, QFileDialog::AcceptMode mode,
                              const FileDialogSettings &settings) {
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!settings.filter.isEmpty())
        dialog.setNameFilters(nameFilters(settings.filter));
    if (!settings.lastName.isEmpty())
        dialog.selectFile(settings.lastName);
}

QString QtDialogService::openFile(QWidget *parent, FileDialogSettings &settings) {
    QFileDialog dialog(parent);
    prepare(dialog, QFileDialog::AcceptOpen, settings);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    settings.lastName = dialog.selectedFiles().constFirst();
    return settings.lastName;
}

QString QtDialogService::saveFile(QWidget *parent, FileDialogSettings &settings) {
    QFileDialog dialog(parent);
    prepare(dialog, QFileDialog::AcceptSave, settings);
    dialog.setDefaultSuffix(settings.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !settings.confirmOverwrite);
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
