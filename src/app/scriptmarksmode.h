#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class ListPage;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class ServedPageReader;
class TextPane;
struct PageLists;

// What the script and alt-text marks work on: the main window hands these over and keeps them
// alive. Each page receives the boxes under its pane and the legend on its toolbar.
struct ScriptMarksPanes final {
    ListPage *hyperlinks = nullptr;
    ListPage *images = nullptr;
    ListPage *linkedFiles = nullptr;
    // The browser's area, whose rectangle the scripts-off read is laid out in.
    QWidget *previewArea = nullptr;
};

// Marks in the margins of the hyperlink, image and linked-file lists: lines made by the page's
// scripts (from a second read of the same document with scripts off, started once the lists are
// shown), the values scripts removed (in a dimmed box under each list), and the images whose
// alternative text needs work (counted above the image list's toolbar). The lists' text never
// changes. A read that fails leaves a one-line note under the lists and no script marks.
class ScriptMarksMode final : public QObject {
    Q_OBJECT
public:
    ScriptMarksMode(const ScriptMarksPanes &panes, QObject *parent);

    // The lists have been filled from the document at this address.
    void listsShown(const QString &address, const QList<QPair<QByteArray, QByteArray>> &imageTable,
                    const QList<bool> &imageHasAlt);
    // A Go!: stops the read and drops the marks of the lists about to change.
    void loadStarted();
    // Stops the read; the marks shown stay.
    void cancel();

    bool isReading() const;
    ServedPageReader *reader() const { return m_reader; }
    QLabel *altSummary() const { return m_altSummary; }
    // The box of removed values under a list (hidden when there are none), the note line.
    QPlainTextEdit *removedBox(TextPane *pane) const { return m_removed.value(pane); }
    QLabel *note(TextPane *pane) const { return m_notes.value(pane); }

    // The legend: one line per mark, its symbol's look and its meaning.
    static QString legendText();
    // The same lines, each mark's beginning with the mark drawn as the margin draws it.
    static QWidget *legendWidget(QWidget *parent);

private:
    void served(const PageLists &lists);
    void failed(const QString &reason);
    void setNote(const QString &text);
    void clearScriptMarks();

    ScriptMarksPanes m_panes;
    ServedPageReader *m_reader;
    QLabel *m_altSummary;
    QHash<TextPane *, QPlainTextEdit *> m_removed;
    QHash<TextPane *, QLabel *> m_notes;
    // Per pane, the kind of "made by script"; the image pane's alt kinds.
    QHash<TextPane *, int> m_scriptKind;
    QList<int> m_altKinds;
};
