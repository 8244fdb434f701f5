/*
 * Shows a bar of find and replace fields that works on one editor at a time. openOn chooses the
 * editor; until then the searches do nothing. Each action reads the texts and the case box afresh,
 * lets the editor do the search, and turns its result into the message, so the widgets themselves
 * hold the last search.
 */
#include "devtools/find_bar.h"

#include "devtools/code_editor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zentra {

FindBar::FindBar(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("findText"));
    m_find->setPlaceholderText(tr("Find"));
    m_replace = new QLineEdit(this);
    m_replace->setObjectName(QStringLiteral("replaceText"));
    m_replace->setPlaceholderText(tr("Replace with"));
    m_matchCase = new QCheckBox(tr("Match case"), this);
    auto* next = new QPushButton(tr("Find Next"), this);
    m_replaceButton = new QPushButton(tr("Replace"), this);
    m_replaceAllButton = new QPushButton(tr("Replace All"), this);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("findMessage"));
    for (QWidget* w : std::initializer_list<QWidget*>{m_find, m_replace, m_matchCase, next, m_replaceButton,
                                                      m_replaceAllButton, m_message})
        row->addWidget(w);
    // Return in a field acts through the field alone, never as a dialog's default button.
    for (QPushButton* b : {next, m_replaceButton, m_replaceAllButton})
        b->setAutoDefault(false);
    connect(m_find, &QLineEdit::returnPressed, this, [this] { find(); });
    connect(m_replace, &QLineEdit::returnPressed, this, [this] { replace(); });
    connect(next, &QPushButton::clicked, this, [this] { find(); });
    connect(m_replaceButton, &QPushButton::clicked, this, [this] { replace(); });
    connect(m_replaceAllButton, &QPushButton::clicked, this, [this] { replaceAll(); });
    // The bar stays out of sight until openOn shows it.
    hide();
}

// A selection is preferred to the word at the caret; with neither, the text of the last search
// stays. The editor is kept as a plain pointer and not owned, so it must live until another openOn
// replaces it.
void FindBar::openOn(CodeEditor* editor, bool replacing)
{
    m_editor = editor;
    const QString word =
        editor->textCursor().hasSelection() ? editor->textCursor().selectedText() : editor->wordAtCaret();
    if (!word.isEmpty())
        m_find->setText(word);
    m_replace->setVisible(replacing);
    m_replaceButton->setVisible(replacing);
    m_replaceAllButton->setVisible(replacing);
    m_message->clear();
    show();
    m_find->setFocus();
    m_find->selectAll();
}

// Works on a closed bar too, since hiding it clears neither the editor nor the text.
void FindBar::findAgain()
{
    if (m_editor && !m_find->text().isEmpty())
        find();
}

// Esc gives the focus back to the editor, so that typing goes on there. Other keys go to QWidget,
// which leaves them to the parent.
void FindBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        if (m_editor)
            m_editor->setFocus();
        return;
    }
    if (event->key() == Qt::Key_F3) {
        findAgain();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FindBar::find()
{
    if (!m_editor)
        return;
    const QTextDocument::FindFlags flags =
        m_matchCase->isChecked() ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags{};
    // Success sets an empty text, which also removes the "not found" of an earlier search.
    m_message->setText(m_editor->findNext(m_find->text(), flags) ? QString()
                                                                 : tr("Text %1 not found").arg(m_find->text()));
}

void FindBar::replace()
{
    if (!m_editor)
        return;
    const QTextDocument::FindFlags flags =
        m_matchCase->isChecked() ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags{};
    m_message->setText(m_editor->replaceNext(m_find->text(), m_replace->text(), flags) ? QString()
                                                                                       : tr("Text not found"));
}

void FindBar::replaceAll()
{
    if (!m_editor)
        return;
    const QTextDocument::FindFlags flags =
        m_matchCase->isChecked() ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags{};
    const int n = m_editor->replaceAll(m_find->text(), m_replace->text(), flags);
    // The count fills %n and picks the plural form; 0 means there was no match.
    m_message->setText(n ? tr("%n replaced", nullptr, n) : tr("Text not found"));
}

}  // namespace zentra
