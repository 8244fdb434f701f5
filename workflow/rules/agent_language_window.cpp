/*
 * Shows the phrases as a tree beside editors for the selected phrase's text, script and kind, and
 * changes them in memory until Save Changes writes them. Tree nodes carry an index into the phrase
 * list, so once an insertion shifts the indexes, fillTree rebuilds the whole tree. Selecting a
 * node runs showPhrase, which fills the editors; typing runs storeText or storeScript, which write
 * to the selected phrase. The flag m_showing keeps the two directions apart: while it is set,
 * changes the window makes itself are not taken for the user's.
 */
#include "workflow/rules/agent_language_window.h"

#include "core/users/user_interaction.h"
#include "platform/base/exception_message.h"
#include "workflow/rules/captioned.h"
#include "workflow/rules/phrase_colouring.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zentra {

namespace {

class PhraseHighlighter : public QSyntaxHighlighter {
public:
    PhraseHighlighter(QTextDocument* document, bool script) : QSyntaxHighlighter(document), m_script(script) {}

protected:
    // Qt calls this for one text block at a time, so the spans' positions count from the start of
    // that block, not of the document.
    void highlightBlock(const QString& text) override
    {
        for (const ColouredSpan& span : PhraseColouring(text, m_script))
            setFormat(span.start, span.length, span.colour);
    }

private:
    bool m_script;
};

constexpr int kPhraseRole = Qt::UserRole + 1;

}  // namespace

AgentLanguageWindow::AgentLanguageWindow(RulesData data, QWidget* parent) : QWidget(parent), m_data(std::move(data))
{
    setWindowTitle(QStringLiteral("Agent Language"));
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QToolBar(this);
    layout->addWidget(tools);
    const auto add = [&](const QString& hint, const std::function<void()>& run) {
        QAction* action = tools->addAction(hint);
        action->setToolTip(hint);
        // `run` is copied into the slot because the argument it refers to does not outlive the
        // call of `add`.
        connect(action, &QAction::triggered, this, [this, run] { guarded(run); });
        m_actions << action;
    };
    add(QStringLiteral("New Expression"), [this] { insert(false); });
    add(QStringLiteral("New Expression as child"), [this] { insert(true); });
    // Offered, but a phrase other rules may be written in is not taken away here.
    add(QStringLiteral("Delete Expression"), [] {});
    add(QStringLiteral("Save Changes"), [this] { m_language.Save(m_data); });

    auto* columns = new QHBoxLayout;
    layout->addLayout(columns, 1);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    columns->addWidget(Captioned(QStringLiteral("Expressions"), m_tree, this), 2);
    auto* right = new QWidget(this);
    auto* edits = new QVBoxLayout(right);
    edits->setContentsMargins(0, 0, 0, 0);
    m_text = new QPlainTextEdit(right);
    m_script = new QPlainTextEdit(right);
    for (QPlainTextEdit* editor : {m_text, m_script})
        editor->document()->setDocumentMargin(10);
    // The document becomes the highlighter's parent and deletes it, so no pointer is kept.
    new PhraseHighlighter(m_text->document(), false);
    new PhraseHighlighter(m_script->document(), true);
    edits->addWidget(Captioned(QStringLiteral("Expression"), m_text, right), 1);
    edits->addWidget(Captioned(QStringLiteral("OrvoScript Code"), m_script, right), 2);
    auto* kinds = new QHBoxLayout;
    m_if = new QCheckBox(QStringLiteral("IF"), right);
    m_then = new QCheckBox(QStringLiteral("THEN"), right);
    kinds->addWidget(m_if);
    kinds->addWidget(m_then);
    kinds->addStretch();
    edits->addLayout(kinds);
    columns->addWidget(right, 3);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { showPhrase(); });
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] { storeText(); });
    connect(m_script, &QPlainTextEdit::textChanged, this, [this] { storeScript(); });
    // Unlike toggled, clicked is not emitted by setChecked, so showPhrase and setKind can set the
    // boxes without coming back here.
    connect(m_if, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            setKind(kConditionPhrase);
    });
    connect(m_then, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            setKind(kCommandPhrase);
    });
    guarded([this] { m_language.Load(m_data); });
    fillTree(0);
    resize(900, 560);
}

QAction* AgentLanguageWindow::Action(const QString& hint) const
{
    for (QAction* action : m_actions)
        if (action->toolTip() == hint)
            return action;
    return nullptr;
}

void AgentLanguageWindow::fillTree(int select)
{
    // Clearing and filling the tree can change its current item; the flag keeps showPhrase from
    // acting on a half-built tree.
    m_showing = true;
    m_tree->clear();
    const std::vector<int> parents = PhraseTreeParents(m_language.phrases);
    std::vector<QTreeWidgetItem*> nodes(parents.size(), nullptr);
    QTreeWidgetItem* current = nullptr;
    for (std::size_t i = 0; i < parents.size(); ++i) {
        if (parents[i] == -2 || (parents[i] >= 0 && !nodes[static_cast<std::size_t>(parents[i])]))
            continue;
        QTreeWidgetItem* node = parents[i] == -1 ? new QTreeWidgetItem(m_tree)
                                                 : new QTreeWidgetItem(nodes[static_cast<std::size_t>(parents[i])]);
        node->setText(0, m_language.phrases[i].text);
        node->setData(0, kPhraseRole, static_cast<int>(i));
        nodes[i] = node;
        if (static_cast<int>(i) == select)
            current = node;
    }
    m_tree->expandAll();
    m_showing = false;
    // Null when the phrase got no node, which leaves nothing selected. The explicit showPhrase is
    // still needed, as no signal comes when the current item stays the same, for instance in an
    // empty tree.
    m_tree->setCurrentItem(current);
    showPhrase();
}

int AgentLanguageWindow::selected() const
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    return item ? item->data(0, kPhraseRole).toInt() : -1;
}

void AgentLanguageWindow::showPhrase()
{
    if (m_showing)
        return;
    const int at = selected();
    const AgentPhrase none;
    // No copy is made: this refers to the stored phrase, or to the empty one when nothing is
    // selected, which clears the editors and boxes.
    const AgentPhrase& phrase = at >= 0 ? m_language.phrases[static_cast<std::size_t>(at)] : none;
    m_showing = true;
    m_text->setPlainText(phrase.text);
    m_script->setPlainText(phrase.script);
    m_if->setChecked(phrase.kind == kConditionPhrase);
    m_then->setChecked(phrase.kind == kCommandPhrase);
    m_showing = false;
}

void AgentLanguageWindow::storeText()
{
    const int at = selected();
    if (m_showing || at < 0)
        return;
    m_language.phrases[static_cast<std::size_t>(at)].text = m_text->toPlainText();
    // Keeps the node's caption in step without rebuilding the tree, which would reset the editor
    // being typed in.
    m_tree->currentItem()->setText(0, m_text->toPlainText());
}

void AgentLanguageWindow::storeScript()
{
    const int at = selected();
    if (!m_showing && at >= 0)
        m_language.phrases[static_cast<std::size_t>(at)].script = m_script->toPlainText();
}

void AgentLanguageWindow::setKind(int kind)
{
    const int at = selected();
    // The two boxes act as one choice: ticking THEN on a phrase of kind 1 unticks IF and stores 2.
    m_if->setChecked(kind == kConditionPhrase);
    m_then->setChecked(kind == kCommandPhrase);
    if (at >= 0)
        m_language.phrases[static_cast<std::size_t>(at)].kind = kind;
}

void AgentLanguageWindow::insert(bool asChild)
{
    const int at = selected();
    if (m_language.phrases.empty() && !asChild) {
        // An empty list has nothing to select, so the first phrase goes in at index 0 and level 0
        // without a selection.
        fillTree(m_language.InsertPhrase(-1, 0));
        return;
    }
    if (at < 0)
        return;
    // Refers into the list, whose elements an insertion may move, so it must not be used after
    // InsertPhrase.
    const AgentPhrase& phrase = m_language.phrases[static_cast<std::size_t>(at)];
    if (asChild) {
        if (phrase.level >= 3)
            return;  // the tree has four levels
        // The child goes after the phrase's own children, where the tree shows it.
        int after = at;
        // With levels 0, 1, 2, 1, 0 and the first phrase selected, the walk stops at index 3 and
        // the child goes in at index 4 with level 1.
        while (after + 1 < static_cast<int>(m_language.phrases.size())
               && m_language.phrases[static_cast<std::size_t>(after + 1)].level > phrase.level)
            ++after;
        fillTree(m_language.InsertPhrase(after, phrase.level + 1));
        return;
    }
    // A sibling only after the last of its siblings, where the tree can show it.
    QTreeWidgetItem* item = m_tree->currentItem();
    QTreeWidgetItem* parent = item->parent();
    const int count = parent ? parent->childCount() : m_tree->topLevelItemCount();
    const int index = parent ? parent->indexOfChild(item) : m_tree->indexOfTopLevelItem(item);
    if (index != count - 1)
        return;
    int after = at;
    // Stepping over the phrase's descendants leaves them under it: with levels 0, 1, 2 and index 1
    // selected the sibling goes in at 3, whereas at 2 it would take over the level-2 phrase.
    while (after + 1 < static_cast<int>(m_language.phrases.size())
           && m_language.phrases[static_cast<std::size_t>(after + 1)].level > phrase.level)
        ++after;
    fillTree(m_language.InsertPhrase(after, phrase.level));
}

void AgentLanguageWindow::guarded(const std::function<void()>& work)
{
    // Exceptions must not pass out of a slot into Qt's event loop, so a failure ends here as a
    // message.
    try {
        work();
    } catch (const std::exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), ExceptionMessage(e));
    }
}

}  // namespace zentra
