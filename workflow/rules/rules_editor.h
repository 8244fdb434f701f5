#pragma once
// The expert rules editor: an expert's rules in a list (indented by level), the selected
// rule's name, condition, commands and explanations, and the tree of phrases to write
// them with — condition phrases while the condition is edited, command phrases while the
// commands are. A double click on a phrase asks for its placeholders' values
// (phrase_dialog.h) and puts the filled phrase into the editor that had the focus last.
// The toolbar adds, deletes and moves rules, saves them (through the server, which checks
// the user), creates the expert's agent from the generated source and prints the rules.

#include "workflow/rules/agent_language.h"
#include "workflow/rules/expert_rules.h"
#include "workflow/rules/phrase_insertion.h"
#include "workflow/rules/rules_data.h"

#include <QWidget>

class QAction;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace zentra {

class ScriptEngine;
class TZThread;

class ExpertRulesEditor : public QWidget {
public:
    ExpertRulesEditor(TZThread& session, ScriptEngine& engine, RulesData data, QWidget* parent = nullptr);

    // The expert of `code` and its rules; the caption "Business Expert : " and the code.
    void LoadExpert(const QString& code);

    const ExpertRules& Rules() const { return m_rules; }
    // The toolbar's action with this hint.
    QAction* Action(const QString& hint) const;
    QTreeWidget* PhraseTree() const { return m_tree; }
    QListWidget* RuleList() const { return m_list; }
    QLineEdit* NameEdit() const { return m_name; }
    QPlainTextEdit* Editor(RuleSection section) const;

    // The expert's source from its rules, kept in the resources folder.
    QString GenerateSource();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar(QWidget* bar);
    void fillList();
    void showRule(int row);
    void storeEdits();
    void fillPhraseTree(int kind);
    void insertPhrase(QTreeWidgetItem* item);
    void insertLine(const QString& text);
    void changeList(bool changed, int selectAfter);
    void save();
    void createAgent();
    void print();
    // Runs `work`; a failure is said to the user and leaves the rules as they are.
    void guarded(const std::function<void()>& work);

    TZThread& m_session;
    ScriptEngine& m_engine;
    RulesData m_data;
    ExpertRules m_rules;
    AgentLanguage m_language;
    QTreeWidget* m_tree = nullptr;
    QListWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_condition = nullptr;
    QPlainTextEdit* m_commands = nullptr;
    QPlainTextEdit* m_explanation = nullptr;
    QPlainTextEdit* m_target = nullptr;  // the editor that had the focus last
    QList<QAction*> m_actions;
    bool m_showing = false;  // filling the editors from a rule is no edit
};

}  // namespace zentra
