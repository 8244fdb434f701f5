/*
 * Edits an expert's rules in a window with a phrase tree, four text boxes and the list of rules.
 * m_rules is the working copy: showRule fills the boxes from the selected rule, and storeEdits
 * writes every change straight back, so saving, generating and printing need no collecting step.
 * m_showing is raised while code fills the widgets, to keep their signals from being taken for the
 * user's edits. m_target remembers the editor last focused, which is where a double-clicked phrase
 * goes.
 */
#include "workflow/rules/rules_editor.h"

#include "core/users/user_interaction.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "workflow/rules/agent_source.h"
#include "workflow/rules/captioned.h"
#include "workflow/rules/expert_agent.h"
#include "workflow/rules/phrase_dialog.h"
#include "workflow/rules/rule_print_window.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zentra {

ExpertRulesEditor::ExpertRulesEditor(TZThread& session, ScriptEngine& engine, RulesData data, QWidget* parent)
    : QWidget(parent), m_session(session), m_engine(engine), m_data(std::move(data))
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns, 1);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("VARS"));
    m_tree->setHeaderHidden(true);
    columns->addWidget(Captioned(QStringLiteral("Expressions to Select From"), m_tree, this), 2);

    auto* middle = new QWidget(this);
    auto* edits = new QVBoxLayout(middle);
    edits->setContentsMargins(0, 0, 0, 0);
    m_name = new QLineEdit(middle);
    edits->addWidget(Captioned(QStringLiteral("Rule"), m_name, middle));
    m_condition = new QPlainTextEdit(middle);
    edits->addWidget(Captioned(QStringLiteral("When the following contition is true"), m_condition, middle), 2);
    m_commands = new QPlainTextEdit(middle);
    edits->addWidget(Captioned(QStringLiteral("Then execute the following commands"), m_commands, middle), 2);
    m_explanation = new QPlainTextEdit(middle);
    edits->addWidget(Captioned(QStringLiteral("Explainations"), m_explanation, middle), 1);
    columns->addWidget(middle, 3);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("RLS"));
    columns->addWidget(Captioned(QStringLiteral("Operating Rules"), m_list, this), 2);
    buildToolbar(bar);

    // The filter must be on all three editors, as their FocusIn events are what set m_target and
    // choose the phrases in the tree.
    for (QPlainTextEdit* editor : {m_condition, m_commands, m_explanation})
        editor->installEventFilter(this);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { showRule(row); });
    connect(m_name, &QLineEdit::textChanged, this, [this] { storeEdits(); });
    for (QPlainTextEdit* editor : {m_condition, m_commands, m_explanation})
        connect(editor, &QPlainTextEdit::textChanged, this, [this] { storeEdits(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { insertPhrase(item); });
    resize(1100, 640);
}

void ExpertRulesEditor::buildToolbar(QWidget* bar)
{
    auto* tools = static_cast<QToolBar*>(bar);
    const auto add = [&](const QString& caption, const QString& hint, const std::function<void()>& run) {
        QAction* action = tools->addAction(caption);
        action->setToolTip(hint);
        // The action keeps its own copy of run, which outlives this call, and runs it through
        // guarded so that a failure becomes a message.
        connect(action, &QAction::triggered, this, [this, run] { guarded(run); });
        m_actions << action;
    };
    // The selection stays on its row number. With nothing selected the row is -1, which changeList
    // raises to 0, so the first rule of an empty list is selected at once.
    add(QStringLiteral("New"), QStringLiteral("New Rule"),
        [this] { changeList(m_rules.NewRule(m_list->currentRow()), m_list->currentRow()); });
    // The same row is selected again and now holds the rule that followed. Deleting row 4 of five
    // rules leaves four, so changeList lowers the selection to 3.
    add(QStringLiteral("Delete"), QStringLiteral("Delete Rule"), [this] {
        const int row = m_list->currentRow();
        const bool deleted = m_rules.DeleteRule(row);
        changeList(deleted, row);
    });
    // The selection moves with the rule, to row - 1 here and row + 1 for "Down".
    add(QStringLiteral("Up"), QStringLiteral("Rule Up"), [this] {
        const int row = m_list->currentRow();
        changeList(m_rules.RuleUp(row), row - 1);
    });
    add(QStringLiteral("Down"), QStringLiteral("Rule Down"), [this] {
        const int row = m_list->currentRow();
        changeList(m_rules.RuleDown(row), row + 1);
    });
    // Levels change through "New Rule" only: these two are offered and do nothing.
    add(QStringLiteral(">"), QStringLiteral("Increment Rule Order"), [] {});
    add(QStringLiteral("<"), QStringLiteral("Decrement Rule Order"), [] {});
    add(QStringLiteral("Save"), QStringLiteral("Save Expert Rules"), [this] { save(); });
    add(QStringLiteral("Create"), QStringLiteral("Create Expert Agent"), [this] { createAgent(); });
    add(QStringLiteral("Print"), QStringLiteral("Print"), [this] { print(); });
}

// Finds a button by its tooltip, not its caption: "New Rule" finds it, "New" gives null.
QAction* ExpertRulesEditor::Action(const QString& hint) const
{
    for (QAction* action : m_actions)
        if (action->toolTip() == hint)
            return action;
    return nullptr;
}

QPlainTextEdit* ExpertRulesEditor::Editor(RuleSection section) const
{
    switch (section) {
    case RuleSection::Condition: return m_condition;
    case RuleSection::Commands: return m_commands;
    case RuleSection::Explanation: break;
    }
    return m_explanation;
}

void ExpertRulesEditor::LoadExpert(const QString& code)
{
    // A failed load is shown as a message and the steps below still run, on whatever m_rules then
    // holds.
    guarded([&] { m_rules.Load(m_data, code); });
    setWindowTitle(QStringLiteral("Business Expert : ") + m_rules.expert.code);
    fillList();
    m_list->setCurrentRow(m_rules.rules.empty() ? -1 : 0);
    // Called directly as well, because setCurrentRow sends no signal when the row does not change,
    // as with an empty list that stays at -1; the boxes would then keep their old texts.
    showRule(m_list->currentRow());
}

void ExpertRulesEditor::fillList()
{
    // Clearing the list moves the current row and so calls showRule, which returns at once while
    // the flag is up.
    m_showing = true;
    m_list->clear();
    m_list->addItems(m_rules.ListLines());
    m_showing = false;
}

// Rebuilds the list after m_rules has changed and selects the row asked for, held within the list.
// A refused change leaves list, selection and boxes as they were.
void ExpertRulesEditor::changeList(bool changed, int selectAfter)
{
    if (!changed)
        return;
    fillList();
    const int count = static_cast<int>(m_rules.rules.size());
    m_list->setCurrentRow(count == 0 ? -1 : std::clamp(selectAfter, 0, count - 1));
    showRule(m_list->currentRow());
}

void ExpertRulesEditor::showRule(int row)
{
    if (m_showing)
        return;
    // Without the flag, setting the name would fire storeEdits while the other boxes still hold
    // the previous rule, and its condition, commands and explanation would overwrite those of the
    // rule being shown.
    m_showing = true;
    const bool valid = row >= 0 && row < static_cast<int>(m_rules.rules.size());
    // With no valid row this blank rule is shown, which empties the boxes.
    const ExpertRule empty;
    const ExpertRule& rule = valid ? m_rules.rules[static_cast<std::size_t>(row)] : empty;
    m_name->setText(rule.name);
    m_condition->setPlainText(rule.condition);
    m_commands->setPlainText(rule.commands);
    m_explanation->setPlainText(rule.explanation);
    m_showing = false;
}

// Runs at each change in any of the four boxes and copies them all into the selected rule. With no
// row selected the typing is not kept.
void ExpertRulesEditor::storeEdits()
{
    const int row = m_list->currentRow();
    if (m_showing || row < 0 || row >= static_cast<int>(m_rules.rules.size()))
        return;
    ExpertRule& rule = m_rules.rules[static_cast<std::size_t>(row)];
    rule.name = m_name->text();
    rule.condition = m_condition->toPlainText();
    rule.commands = m_commands->toPlainText();
    rule.explanation = m_explanation->toPlainText();
    // Only this row's text is renewed; refilling the list at each keystroke would lose the
    // selection.
    if (QListWidgetItem* item = m_list->item(row))
        item->setText(ExpertRules::ListLine(rule));
}

bool ExpertRulesEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The target is noted here because a double click in the tree takes the focus off the editor
    // before insertPhrase runs. Focusing the explanation makes it the target but leaves the tree
    // with the phrases it had.
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_condition || watched == m_commands || watched == m_explanation)
            m_target = static_cast<QPlainTextEdit*>(watched);
        if (watched == m_condition)
            guarded([this] { fillPhraseTree(kConditionPhrase); });
        else if (watched == m_commands)
            guarded([this] { fillPhraseTree(kCommandPhrase); });
    }
    // The event is passed on, so the editor still handles its own focus.
    return QWidget::eventFilter(watched, event);
}

void ExpertRulesEditor::fillPhraseTree(int kind)
{
    m_tree->clear();
    // The phrases are read afresh each time an editor gets the focus, so changes stored meanwhile
    // show up in the tree.
    m_language.Load(m_data);
    std::vector<QTreeWidgetItem*> made;
    for (const PhraseTreeItem& item : PhrasePickerTree(m_language.ListPhrases(kind, true))) {
        // item.parent is an index into the nodes already made, negative for a top one, so a parent
        // must come before its children in the list.
        QTreeWidgetItem* node = item.parent < 0 ? new QTreeWidgetItem(m_tree)
                                                : new QTreeWidgetItem(made[static_cast<std::size_t>(item.parent)]);
        node->setText(0, item.text);
        made.push_back(node);
    }
    m_tree->expandAll();
}

void ExpertRulesEditor::insertPhrase(QTreeWidgetItem* item)
{
    if (!item || !m_target)
        return;
    const RuleSection section = m_target == m_condition  ? RuleSection::Condition
                                : m_target == m_commands ? RuleSection::Commands
                                                         : RuleSection::Explanation;
    // The texts are copied out of the tree before anything is inserted: insertLine gives the
    // editor the focus, which can refill the tree through eventFilter and delete item.
    const QString phrase = item->text(0);
    // A leading "*" marks a group. Its own text is not inserted; its children share one dialog, a
    // row each, and go in one after another, at most kMaxPhraseRows of them.
    if (phrase.startsWith(u'*')) {
        QStringList children;
        for (int i = 0; i < item->childCount(); ++i)
            children << item->child(i)->text(0);
        PhraseDialog dialog(m_engine, children, 25, 25, 20, PhraseVariables(m_engine, m_rules), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        for (int r = 0; r < children.size() && r < kMaxPhraseRows; ++r)
            insertLine(GroupPhrase(FillPhrase(children[r], dialog.Values(r)), section));
        return;
    }
    QString filled = phrase;
    // A phrase without placeholders goes in directly, with no dialog. Cancelling the dialog
    // inserts nothing.
    if (HasPlaceholder(m_engine, phrase)) {
        PhraseDialog dialog(m_engine, {phrase}, 30, 0, 10, PhraseVariables(m_engine, m_rules), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        filled = FillPhrase(phrase, dialog.Values(0));
    }
    insertLine(JoinablePhrase(filled, section));
}

// Requires m_target to be set, which insertPhrase checks. Replacing the text fires storeEdits, so
// the new line reaches the rule at once.
void ExpertRulesEditor::insertLine(const QString& text)
{
    const EditorText result = InsertPhraseLine(m_target->toPlainText(), m_target->textCursor().position(), text);
    m_target->setPlainText(result.text);
    // setPlainText discards the old caret, so it is set again from the result; the next phrase of
    // a group then lands on the line below.
    QTextCursor cursor = m_target->textCursor();
    cursor.setPosition(result.caret);
    m_target->setTextCursor(cursor);
    m_target->setFocus();
}

// Save answers with the reason for a refusal, or empty when there is none. Raising it lets guarded
// show it and stops createAgent before it generates anything.
void ExpertRulesEditor::save()
{
    const QString refused = m_rules.Save(m_data);
    if (!refused.isEmpty())
        throw Exception(refused);
}

QString ExpertRulesEditor::GenerateSource()
{
    // The language is loaded again first, so the source is built from the phrases as stored now
    // and not from those last shown in the tree.
    m_language.Load(m_data);
    const GeneratedSource source = GenerateAgentSource(m_engine, m_rules, m_language);
    // The source is kept in the resources folder before it is returned, so a failure here also
    // keeps the agent from being created.
    KeepGeneratedSource(source, m_rules.expert.code, m_data.resourcesFolder);
    return source.Text();
}

// The order matters: the rules are saved first, so an agent is not created from rules whose saving
// was refused.
void ExpertRulesEditor::createAgent()
{
    save();
    const QString source = GenerateSource();
    if (const QString refused = CreateExpertAgent(m_session, m_engine, m_rules.expert.code, source); !refused.isEmpty())
        throw Exception(refused);
}

// Prints the working copy, unsaved edits included. exec holds the call until the window closes, so
// the window can live on the stack.
void ExpertRulesEditor::print()
{
    RulePrintWindow window(m_rules, this);
    window.exec();
}

// Runs work and turns a std::exception into a message to the user. The toolbar and the focus
// handler call through it because an exception must not pass through Qt's event handling. The
// caller is not told of the failure and carries on.
void ExpertRulesEditor::guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), ExceptionMessage(e));
    }
}

}  // namespace zentra
