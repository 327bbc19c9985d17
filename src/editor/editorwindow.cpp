/*
 * Runs the HTML editor window, where the code view holds the document and a preview tab renders a
 * copy of it. Menu, toolbar and button commands reach their handlers through ErrorHandler. Opening
 * a file records its line break, and both Save As and the preview write the buffer out with that
 * break. The preview goes through a temporary file, which is removed when the window closes, hides
 * or is destroyed. `handOff()` loads text and then waits in a local event loop until the hide
 * event ends it.
 */
#include "editor/editorwindow.h"

#include "browser/browserpage.h"
#include "browser/pagepreview.h"

#include "editor/codeview.h"
#include "editor/editoricons.h"
#include "text/documenttext.h"
#include "text/filewriter.h"
#include "text/programfolder.h"
#include "text/textlines.h"
#include "ui/errorhandler.h"

#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <stdexcept>
#include <utility>

namespace {

const QString captionBase = QStringLiteral("Internal HTML Editor");

// The lines carry no break characters; `newDocument()` has `DocumentText::viewText` turn them into
// buffer text.
const QList<QByteArray> &newDocumentTemplate() {
    static const QList<QByteArray> lines = {
        QByteArrayLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"),
        QByteArrayLiteral("<html>"),
        QByteArrayLiteral("<head>"),
        QByteArrayLiteral("<title>Untitled Document</title>"),
        QByteArrayLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html\">"),
        QByteArrayLiteral("</head>"),
        QByteArray(),
        QByteArray(),
        QByteArrayLiteral("</body>"),
        QByteArrayLiteral("</html>"),
    };
    return lines;
}

} // namespace

TForm4::TForm4(DialogService &dialogs, QWidget *parent) : QMainWindow(parent), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(captionBase);
    m_openDialog = FileDialogSettings::htmlOpen();
    m_saveDialog = FileDialogSettings::htmlSave();
    buildClientArea();
    buildMenusAndToolbar();
    resize(641, 483);
    move(140, 88);
}

// Covers a window destroyed without being closed or hidden first. Removing a file that does not
// exist merely returns false.
TForm4::~TForm4() {
    QFile::remove(previewFilePath());
}

void TForm4::buildMenusAndToolbar() {
    // One object serves the whole function, so all the icons come from the same set. It may go out
    // of scope at the end because each action holds its own QIcon.
    const EditorIcons icons;
    const auto iconOf = [&icons](const char *name) {
        return icons.icon(QLatin1String(name));
    };
    // Makes an action owned by the window. The handler is captured by value because the connection
    // outlives this function; an empty key, as for New, leaves the action without a shortcut.
    const auto command = [this](const QString &text, void (TForm4::*handler)(),
                                const QKeySequence &key = {}, const QIcon &icon = {}) {
        auto *action = new QAction(icon, text, this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this,
                ErrorHandler::guarded([this, handler] { (this->*handler)(); }));
        return action;
    };
    QAction *newAction =
        command(QStringLiteral("New"), &TForm4::newDocument, {}, iconOf("document-new"));
    QAction *openAction = command(QStringLiteral("Open"), &TForm4::openDocument,
                                  QKeySequence(Qt::CTRL | Qt::Key_O), iconOf("document-open"));
    QAction *saveAsAction = command(QStringLiteral("Save As"), &TForm4::saveAs,
                                    QKeySequence(Qt::CTRL | Qt::Key_S), iconOf("document-save-as"));
    // Ctrl+X is Cut's; Close Editor is reached by the menu, the Close button and the close box.
    QAction *closeAction = command(QStringLiteral("Close Editor"), &TForm4::closeEditor);
    QAction *cutAction = command(QStringLiteral("Cut"), &TForm4::cut,
                                 QKeySequence(Qt::CTRL | Qt::Key_X), iconOf("edit-cut"));
    QAction *copyAction = command(QStringLiteral("Copy"), &TForm4::copy,
                                  QKeySequence(Qt::CTRL | Qt::Key_C), iconOf("edit-copy"));
    QAction *pasteAction = command(QStringLiteral("Paste"), &TForm4::paste,
                                   QKeySequence(Qt::CTRL | Qt::Key_V), iconOf("edit-paste"));
    QAction *undoAction = command(QStringLiteral("Undo"), &TForm4::undo,
                                  QKeySequence(Qt::CTRL | Qt::Key_Z), iconOf("edit-undo"));
    QAction *redoAction = command(QStringLiteral("Redo"), &TForm4::redo,
                                  QKeySequence(Qt::CTRL | Qt::Key_Y), iconOf("edit-redo"));
    QAction *selectAllAction =
        command(QStringLiteral("Select All"), &TForm4::selectAll,
                QKeySequence(Qt::CTRL | Qt::Key_A), iconOf("edit-select-all"));

    QMenu *file = menuBar()->addMenu(QStringLiteral("File"));
    file->addActions({newAction, openAction, saveAsAction});
    file->addSeparator();
    file->addAction(closeAction);
    QMenu *edit = menuBar()->addMenu(QStringLiteral("Edit"));
    edit->addActions({cutAction, copyAction, pasteAction});
    edit->addSeparator();
    edit->addActions({undoAction, redoAction});
    edit->addSeparator();
    edit->addAction(selectAllAction);
    QMenu *find = menuBar()->addMenu(QStringLiteral("Find..."));
    find->addAction(command(QStringLiteral("Go to <HEAD> tag"), &TForm4::goToHead));
    find->addAction(
        command(QStringLiteral("Go before closing </head> tag"), &TForm4::goBeforeClosingHead));
    find->addAction(command(QStringLiteral("Go to inside <body> tag"), &TForm4::goToBody));

    QToolBar *tools = addToolBar(QStringLiteral("Tools"));
    tools->setObjectName(QStringLiteral("ToolBar1"));
    tools->setMovable(false);
    tools->setFloatable(false);
    tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Keeps a right click on the toolbar from reaching the main window, whose standard context
    // menu could hide the toolbar.
    tools->setContextMenuPolicy(Qt::PreventContextMenu);
    // The hint goes on the button and not on the action, which the menu shares. The button exists
    // only once the action has been added, hence the order.
    const auto toolButton = [tools](QAction *action, const QString &hint) {
        tools->addAction(action);
        if (QWidget *button = tools->widgetForAction(action))
            button->setToolTip(hint);
    };
    toolButton(newAction, QStringLiteral("Clear editor and create\nempty HTML file"));
    tools->addSeparator();
    toolButton(openAction, QStringLiteral("Open existing HTML\nfile for editing"));
    tools->addSeparator();
    toolButton(saveAsAction, QStringLiteral("Save current file"));
    tools->addSeparator();
    toolButton(cutAction, QStringLiteral("Cut Selected Text"));
    toolButton(copyAction, QStringLiteral("Copy Selected Text\nto clipboard"));
    toolButton(pasteAction, QStringLiteral("Paste clipboard content"));
}

void TForm4::buildClientArea() {
    auto *client = new QWidget(this);
    auto *column = new QVBoxLayout(client);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);

    auto *group = new QGroupBox(QStringLiteral(" HTML File: "), client);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(4, 4, 4, 4);
    m_pages = new QTabWidget(group);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    auto *codeTab = new QWidget(m_pages);
    auto *codeLayout = new QVBoxLayout(codeTab);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    m_code = new CodeView(codeTab);
    m_code->setObjectName(QStringLiteral("SynEdit1"));
    codeLayout->addWidget(m_code);
    // Stays empty until the first preview; `previewTabShown()` then puts the browser into this
    // layout.
    m_previewTab = new QWidget(m_pages);
    auto *previewLayout = new QVBoxLayout(m_previewTab);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    // The order of the tabs matters: the code view must be index 0, which `showCodeView()` and the
    // tab change handler compare against.
    m_pages->addTab(codeTab, QStringLiteral("Code View"));
    m_pages->addTab(m_previewTab, QStringLiteral("Preview"));
    groupLayout->addWidget(m_pages);
    column->addWidget(group, 1);

    auto *row = new QHBoxLayout;
    // Unlike the toolbar buttons, these are not tied to an action, so they can be disabled on the
    // preview tab while the Find menu stays usable.
    const auto rowButton = [client, row](const QString &caption, int width,
                                         void (TForm4::*handler)(), TForm4 *self) {
        auto *button = new QPushButton(caption, client);
        // The given width, or wider where the font needs it to show the whole caption.
        button->setMinimumWidth(width);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(button, &QPushButton::clicked, self,
                ErrorHandler::guarded([self, handler] { (self->*handler)(); }));
        row->addWidget(button);
        return button;
    };
    m_headButton = rowButton(QStringLiteral("Go to <head> tag"), 121, &TForm4::goToHead, this);
    m_closingHeadButton = rowButton(QStringLiteral("Go before closing </head> tag"), 173,
                                    &TForm4::goBeforeClosingHead, this);
    m_bodyButton = rowButton(QStringLiteral("Go to <body> tag"), 121, &TForm4::goToBody, this);
    row->addStretch(1);
    column->addLayout(row);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_closeButton = new QPushButton(QStringLiteral("Close"), client);
    QFont bold = m_closeButton->font();
    bold.setBold(true);
    m_closeButton->setFont(bold);
    m_closeButton->setFixedSize(107, 26);
    connect(m_closeButton, &QPushButton::clicked, this,
            ErrorHandler::guarded([this] { closeEditor(); }));
    bottom->addWidget(m_closeButton);
    column->addLayout(bottom);

    setCentralWidget(client);
    // Connected only after both tabs are in place, because adding the first tab to an empty
    // QTabWidget already emits currentChanged.
    connect(m_pages, &QTabWidget::currentChanged, this, ErrorHandler::guarded([this](int index) {
                if (index == 0)
                    codeTabShown();
                else
                    previewTabShown();
            }));
}

// The name is fixed, so each preview overwrites the one before, and the clean-up code can find the
// file without remembering a path.
QString TForm4::previewFilePath() {
    return ProgramFolder::filePath(QStringLiteral("~tmphtm.htm"));
}

QList<QByteArray> TForm4::documentLines() const {
    return DocumentText::lines(m_code->bytes());
}

// The buffer joins lines by LF whatever the file used, so the document's own break is passed
// along. The preview and Save As share this function and therefore write the same form of the
// text.
QByteArray TForm4::documentFileBytes() const {
    return DocumentText::fileBytes(m_code->bytesView(), m_lineBreak);
}

// For example, `Untitled` gives "Internal HTML Editor - [Untitled]".
void TForm4::setCaption(const QString &name) {
    setWindowTitle(captionBase + QStringLiteral(" - [") + name + QLatin1Char(']'));
}

// Returns only when the window has been hidden or closed, so the text must be loaded first. A call
// made while the window is already waiting loads the text and returns at once.
void TForm4::handOff(const QByteArray &text) {
    loadHandOff(text);
    showModal();
}

void TForm4::loadHandOff(const QByteArray &text) {
    m_code->loadBytes(DocumentText::viewTextOf(text));
}

// Shows the window and blocks the caller in a local event loop, which `hideEvent()` ends through
// `m_modalLoop`. A second call during that wait does nothing, so there is one loop at a time.
void TForm4::showModal() {
    if (m_modalLoop)
        return;
    // Qt applies a change of modality only when a window is shown, so this has to come before
    // `show()`.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    m_modalLoop = &loop;
    // The window may be deleted while the loop runs; the guarded pointer tells whether the member
    // can still be written afterwards.
    const QPointer<TForm4> self(this);
    // If the window has already been hidden again, its hide event is past and would not end a loop
    // entered now.
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (self)
        m_modalLoop = nullptr;
}

void TForm4::showEvent(QShowEvent *e) {
    QMainWindow::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored; these must not switch the user back to the code tab.
    if (!e->spontaneous())
        ErrorHandler::run([this] { FormShow(); });
}

// Closing is accepted without asking about the text. The hide that follows runs `FormClose()` a
// second time, which does no harm because the file is simply gone by then.
void TForm4::closeEvent(QCloseEvent *e) {
    ErrorHandler::run([this] { FormClose(); });
    e->accept();
}

void TForm4::hideEvent(QHideEvent *e) {
    QMainWindow::hideEvent(e);
    // The window system's own hide, such as minimizing, neither removes the preview file nor ends
    // the modal wait.
    if (e->spontaneous())
        return;
    // Hidden without a close request counts as closed too.
    ErrorHandler::run([this] { FormClose(); });
    if (m_modalLoop)
        m_modalLoop->exit();
}

void TForm4::FormShow() {
    showCodeView();
    m_code->setFocus();
}

void TForm4::FormClose() {
    QFile::remove(previewFilePath());
}

void TForm4::showCodeView() {
    // Setting the index it already has emits no signal, so the tab's handler is called directly;
    // otherwise the change of index triggers it.
    if (m_pages->currentIndex() == 0)
        codeTabShown();
    else
        m_pages->setCurrentIndex(0);
}

void TForm4::codeTabShown() {
    for (QPushButton *b : {m_headButton, m_closingHeadButton, m_bodyButton})
        b->setEnabled(true);
}

// Writes the buffer out afresh each time the tab is shown, so the preview includes edits that have
// not been saved.
void TForm4::previewTabShown() {
    for (QPushButton *b : {m_headButton, m_closingHeadButton, m_bodyButton})
        b->setEnabled(false);
    const QString path = previewFilePath();
    // A failed write leaves through the exception, before anything is loaded; the tab change
    // connection runs this under ErrorHandler.
    if (!FileWriter::write(path, documentFileBytes(), nullptr))
        throw std::runtime_error("preview file not written");
    // The browser is created at the first preview and reused for later ones, so a window that
    // never previews does not create it.
    if (!m_browser) {
        // A page of the engine that opens no windows and shows no boxes of its own.
        m_browser = new PagePreview(m_previewTab);
        m_browser->setObjectName(QStringLiteral("WebBrowser1"));
        m_browser->setPage(new BrowserPage(m_browser));
        m_previewTab->layout()->addWidget(m_browser);
    }
    m_browser->page()->load(QUrl::fromLocalFile(path));
}

// The old text is replaced without a question, and loading empties the undo history, so Undo
// cannot bring it back.
void TForm4::newDocument() {
    showCodeView();
    m_code->loadBytes(DocumentText::viewText(newDocumentTemplate()));
    setCaption(QStringLiteral("Untitled"));
}

void TForm4::openDocument() {
    showCodeView();
    const QString path = m_dialogs.openFile(this, m_openDialog);
    // An empty path means the dialog was cancelled; the document stays, though the code tab is now
    // in front.
    if (path.isEmpty())
        return;
    // The file is read before the document is touched: a file that cannot be read leaves the
    // document as it was.
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // Both tests are needed: the first catches a file that did not open, the second a read that
    // failed part way and left `bytes` incomplete.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        m_dialogs.error(this, QStringLiteral("The file \"%1\" could not be opened: %2")
                                  .arg(path, file.errorString()));
        return;
    }
    file.close();
    // Has to look at the raw bytes before they are moved away below. It also comes after the error
    // check, so a failed open leaves the break matching the document still shown. A file without
    // breaks gets LF.
    m_lineBreak = TextLines::hasCarriageReturnBreak(bytes) ? QByteArrayLiteral("\r\n")
                                                           : QByteArrayLiteral("\n");
    m_code->loadBytes(DocumentText::viewTextOf(std::move(bytes)));
    setCaption(path);
}

void TForm4::saveAs() {
    showCodeView();
    const QString path = m_dialogs.saveFile(this, m_saveDialog);
    if (path.isEmpty())
        return;
    QString error;
    // On failure the caption keeps its old name and the document stays as it is, so the user can
    // try another path.
    if (!FileWriter::write(path, documentFileBytes(), &error)) {
        m_dialogs.error(this,
                        QStringLiteral("The file \"%1\" could not be saved: %2").arg(path, error));
        return;
    }
    setCaption(path);
}

// Goes through `closeEvent()`, so the Close button and the menu end the editor just as the
// window's close box does.
void TForm4::closeEditor() {
    close();
}

void TForm4::cut() {
    m_code->cut();
}

void TForm4::copy() {
    m_code->copy();
}

void TForm4::paste() {
    m_code->paste();
}

void TForm4::undo() {
    m_code->undo();
}

void TForm4::redo() {
    m_code->redo();
}

void TForm4::selectAll() {
    // The anchor is at 0 and the caret at the end; the view does not scroll, because
    // `setSelectionBytes()` leaves the scroll position alone. The uncopied view is enough for
    // reading the size.
    m_code->setSelectionBytes(0, m_code->bytesView().size());
}

void TForm4::goToHead() {
    // The closing bracket belongs to the search text so that `<header>` does not match.
    goToTag(QByteArrayLiteral("<head>"), QStringLiteral("Can not find <HEAD> tag>"));
}

void TForm4::goBeforeClosingHead() {
    goToTag(QByteArrayLiteral("</head"), QStringLiteral("Can not find closing </HEAD> tag>"));
}

void TForm4::goToBody() {
    goToTag(QByteArrayLiteral("<body "), QStringLiteral("Can not find <BODY> tag>"));
}

// Finds the first match in the document, ignoring case, and leaves the caret at the start of its
// line with nothing selected. The match is selected only in passing. When there is none, a message
// is shown and the caret goes to the line chosen beforehand.
void TForm4::goToTag(const QByteArray &searchText, const QString &notFound) {
    CodeView *view = m_code;
    // The search starts at line 1, column 1 and leaves an earlier selection standing until it is
    // dropped below.
    const bool hadSelection = view->hasSelectedBytes();
    // The fallback when nothing is found: the later end of the selection, or the start of the
    // document without one. With a selection from 40 to 25 it is 40, and the caret goes to the
    // start of that line.
    qsizetype caret = hadSelection ? std::max(view->anchorPosition(), view->caretPosition()) : 0;
    // Shares the buffer's memory, so nothing may change the text until the search is done; the
    // selection calls below do not.
    const QByteArray text = view->bytesView();
    const qsizetype at =
        DocumentText::indexOfIgnoringCase(text.constData(), text.size(), searchText);
    if (at >= 0) {
        view->setSelectionBytes(at, at + searchText.size());
        caret = at + searchText.size();
    } else {
        view->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, 0L);
        m_dialogs.message(this, notFound);
    }
    const long line = view->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                          static_cast<unsigned long>(caret));
    const long lineStart = view->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const long first = view->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    // At least 1, so that the test for a line in view has a range to work with even when the
    // window has no room for a full line.
    const long shown = std::max(1L, view->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    view->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, lineStart);
    // A line that was out of view comes to the middle of the window.
    if (line < first || line >= first + shown)
        view->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE,
                            std::max(0L, line - shown / 2));
    // Brings the caret into view sideways as well, which matters when a long line had been
    // scrolled to the right.
    view->SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
    // The Find menu also works while the preview tab is in front; the hidden code view is then not
    // given the focus.
    if (view->isVisible())
        view->setFocus();
}
