#pragma once
// "Agent Language": the developer's editor of the phrases. The tree shows the phrases by
// level; the selected one's text and script are edited beside it, coloured (placeholders,
// comparisons, joints, quoted texts), and "IF" or "THEN" makes it a condition or a
// command phrase. New phrases are added after the selected one or as its child; nothing
// is stored before "Save Changes".

#include "workflow/rules/agent_language.h"
#include "workflow/rules/rules_data.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QPlainTextEdit;
class QTreeWidget;

namespace zentra {

class AgentLanguageWindow : public QWidget {
public:
    explicit AgentLanguageWindow(RulesData data, QWidget* parent = nullptr);

    const AgentLanguage& Language() const { return m_language; }
    QAction* Action(const QString& hint) const;
    QTreeWidget* Tree() const { return m_tree; }
    QPlainTextEdit* TextEditor() const { return m_text; }
    QPlainTextEdit* ScriptEditor() const { return m_script; }
    QCheckBox* IfBox() const { return m_if; }
    QCheckBox* ThenBox() const { return m_then; }

private:
    void fillTree(int select);
    int selected() const;
    void showPhrase();
    void storeText();
    void storeScript();
    void setKind(int kind);
    void insert(bool asChild);
    void guarded(const std::function<void()>& work);

    RulesData m_data;
    AgentLanguage m_language;
    QTreeWidget* m_tree = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QPlainTextEdit* m_script = nullptr;
    QCheckBox* m_if = nullptr;
    QCheckBox* m_then = nullptr;
    QList<QAction*> m_actions;
    bool m_showing = false;
};

}  // namespace zentra
