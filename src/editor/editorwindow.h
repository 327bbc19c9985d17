#pragma once

#include "ui/dialogservice.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>

class CodeView;
class QEventLoop;
class QGroupBox;
class QPushButton;
class QTabWidget;
class PagePreview;
class QWidget;

// The internal HTML editor window. It holds one document (8-bit lines), the line-break style used
// when the document is written to a file, and the caption naming the document's file. Between uses
// it is hidden; it is shown modally by the hand-off.
class TForm4 final : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm4(DialogService &dialogs, QWidget *parent = nullptr);
    ~TForm4() override;

    // Replaces the document with the lines of `text` and shows the window modally; returns when
    // the window has been closed.
    void handOff(const QByteArray &text);
    // The two steps of the hand-off.
    void loadHandOff(const QByteArray &text);
    void showModal();

    // Commands.
    void newDocument(); // New
    void openDocument();
    void saveAs();
    void closeEditor(); // Close
    void cut();
    void copy();
    void paste();
    void undo();
    void redo();
    void selectAll();
    void goToHead();
    void goBeforeClosingHead();
    void goToBody();

    // The document.
    QList<QByteArray> documentLines() const;
    // The document as Save As writes it.
    QByteArray documentFileBytes() const;
    // CR LF or LF.
    QByteArray lineBreak() const { return m_lineBreak; }
    static QString previewFilePath();

    // Controls.
    CodeView *codeView() const { return m_code; }
    QTabWidget *pages() const { return m_pages; }
    QPushButton *headButton() const { return m_headButton; }
    QPushButton *closingHeadButton() const { return m_closingHeadButton; }
    QPushButton *bodyButton() const { return m_bodyButton; }
    QPushButton *closeButton() const { return m_closeButton; }
    // Created on the first preview.
    PagePreview *previewBrowser() const { return m_browser; }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void buildMenusAndToolbar();
    void buildClientArea();
    void setCaption(const QString &name);
    void showCodeView();
    void goToTag(const QByteArray &searchText, const QString &notFound);
    void codeTabShown();
    void previewTabShown();
    void FormShow();
    void FormClose();

    DialogService &m_dialogs;
    FileDialogSettings m_openDialog;
    FileDialogSettings m_saveDialog;
    QByteArray m_lineBreak = QByteArrayLiteral("\r\n");
    CodeView *m_code = nullptr;
    QTabWidget *m_pages = nullptr;
    QWidget *m_previewTab = nullptr;
    PagePreview *m_browser = nullptr;
    QPushButton *m_headButton = nullptr;
    QPushButton *m_closingHeadButton = nullptr;
    QPushButton *m_bodyButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QEventLoop *m_modalLoop = nullptr;
};
