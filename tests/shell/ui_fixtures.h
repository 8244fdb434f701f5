#pragma once
// A translation table built from canned OV_UMESSAGE rows, made the main session's table
// for the dialogs and the main window while the fixture lives (on the test's application
// object, or on one of its own when the test has none).

#include "application/appl.h"
#include "core/config/parameters_row_source.h"
#include "core/config/translations.h"
#include "shell/shared_dialogs.h"

#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

namespace zentra::test {

class MessageRows : public RowSource {
public:
    explicit MessageRows(QList<QStringList> rows) : m_rows(std::move(rows)) {}
    void Run(const QStringList&, const std::function<void(const TextRow&)>& onRow) override
    {
        const QStringList names{"MNUMBER", "MSG1", "MSG2", "MSG3"};
        int n = 0;
        for (const QStringList& row : m_rows)
            onRow(TextRow(names, QStringList{QString::number(++n)} + row));
    }

private:
    QList<QStringList> m_rows;
};

// Rows are {key, English, Greek}; the table is loaded for `language`.
class ScopedMessages {
public:
    ScopedMessages(const QList<QStringList>& rows, const QString& language)
    {
        auto table = std::make_shared<TUMessages>();
        MessageRows source(rows);
        table->Load(source, language, m_dir.path());
        TUMessagesPtr shared = table;
        if (!ProcessContext::Instance())
            m_ownContext = std::make_unique<TDAppl>();
        m_context = ProcessContext::Instance();
        m_context->State<SharedDialogPorts>().MainMessages = [shared] { return shared; };
    }
    ~ScopedMessages() { m_context->State<SharedDialogPorts>().MainMessages = nullptr; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TDAppl> m_ownContext;
    ProcessContext* m_context = nullptr;
};

}  // namespace zentra::test
