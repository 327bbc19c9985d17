#include "export/paneactions.h"

#include "export/htmllogfile.h"
#include "text/filewriter.h"
#include "text/programfolder.h"
#include "text/textlines.h"
#include "ui/clipboardbytes.h"
#include "ui/dialogservice.h"
#include "ui/shellservice.h"
#include "ui/textpane.h"

#include <QDir>
#include <QIODevice>
#include <stdexcept>

namespace {

// The exact bytes, and as Unicode text in the set of the pane's whole document.
void putOnClipboard(TextPane *pane, const QByteArray &bytes) {
    const QByteArray &document = pane->kind() == TextPane::Kind::Memo ? pane->bytes() : bytes;
    ClipboardBytes::put(bytes, Charset::decide(pane->contentType(), document));
}

} // namespace

PaneActions::PaneActions(const PaneContext &context, QObject *parent)
    : QObject(parent), m_context(context) {}

void PaneActions::writeOrReport(const QString &path, const QByteArray &bytes) {
    writeOrReport(path, [&bytes](QIODevice &file) { return file.write(bytes) == bytes.size(); });
}

void PaneActions::writeOrReport(const QString &path,
                                const std::function<bool(QIODevice &)> &produce) {
    QString error;
    if (FileWriter::write(path, produce, &error))
        return;
    m_context.dialogs->error(
        m_context.window,
        QStringLiteral("Could not write \"%1\": %2").arg(QDir::toNativeSeparators(path), error));
    throw std::runtime_error("file not written");
}

void PaneActions::saveWithDialog(FileDialogSettings &dialog, const QByteArray &bytes) {
    const QString path = m_context.dialogs->saveFile(m_context.window, dialog);
    if (path.isEmpty())
        return;
    writeOrReport(path, bytes);
}

void PaneActions::saveToFile(FileDialogSettings &dialog, const QByteArray &bytes) {
    saveWithDialog(dialog, bytes);
}

void PaneActions::saveToFile(FileDialogSettings &dialog,
                             const std::function<bool(QIODevice &)> &produce) {
    const QString path = m_context.dialogs->saveFile(m_context.window, dialog);
    if (path.isEmpty())
        return;
    writeOrReport(path, produce);
}

void PaneActions::defaultEditor(TextPane *pane) {
    const QString path = ProgramFolder::filePath(QStringLiteral("tmp.htm"));
    writeOrReport(path, pane->paneText());
    m_context.shell->edit(path, ProgramFolder::path());
}

void PaneActions::internalEditor(TextPane *pane) {
    if (m_context.openInEditor)
        m_context.openInEditor(pane->paneText());
}

void PaneActions::save(TextPane *pane) {
    saveWithDialog(*m_context.htmlSaveDialog, pane->paneText());
}

void PaneActions::copy(TextPane *pane) {
    if (!pane->holdsText())
        return;
    pane->flush();
    pane->selectAll(true);
    if (pane->kind() == TextPane::Kind::List)
        pane->SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
    const QByteArray text = pane->copyText();
    // An empty selection copies nothing: the clipboard keeps what it had.
    if (!text.isEmpty())
        putOnClipboard(pane, text);
}

void PaneActions::copySelection(TextPane *pane) {
    if (pane->selectionLength() <= 0)
        return;
    const long start = pane->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long end = pane->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    // The memo's view holds its bytes exactly, so view positions are model offsets.
    putOnClipboard(pane, pane->bytes().mid(start, end - start));
}

void PaneActions::saveLines(TextPane *source) {
    saveWithDialog(*m_context.textSaveDialog, TextLines::lineForm(source->listLines()));
}

void PaneActions::saveHtmlPlusLog(TextPane *document, TextPane *log) {
    // Assembled first, also when the dialog is then cancelled.
    const QList<QByteArray> lines = HtmlLogFile::assemble(document->bytes(), log->listLines());
    saveWithDialog(*m_context.textSaveDialog, TextLines::lineForm(lines));
}
