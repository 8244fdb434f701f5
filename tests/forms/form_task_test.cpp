/*
 * Checks a word-to-task table in both directions and which tasks count as editing. Each word is
 * parsed, and only when a task comes back is its name compared too.
 */
#include "forms/form_task.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

TEST(FormTask, ModeWordsAndNames)
{
    struct Case {
        const char* word;
        std::optional<TTask> task;
        // Read only when task holds a value, so rows for rejected words can leave it null. An
        // empty text is a real expectation: ptBrowseEdit parses, yet TaskName gives nothing for
        // it.
        const char* name;
    };
    const Case cases[] = {
        {"ptBrowse", TTask::ptBrowse, "ptBrowse"},
        {"ptEdit", TTask::ptEdit, "ptEdit"},
        {"ptAppend", TTask::ptAppend, "ptAppend"},
        {"ptDelete", TTask::ptDelete, "ptDelete"},
        {"ptBrowseEdit", TTask::ptBrowseEdit, ""},
        {"ptReport", TTask::ptReport, "ptReport"},
        {"ptPrint", TTask::ptPrint, ""},
        {"ptGeneral", TTask::ptGeneral, "ptGeneral"},
        {"ptSelect", std::nullopt, nullptr},
        {"ptbrowse", std::nullopt, nullptr},
        {"", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(TaskFromModeWord(QString::fromLatin1(c.word)), c.task);
        if (c.task) {
            EXPECT_EQ(TaskName(*c.task), QString::fromLatin1(c.name));
        }
    }
    // The reverse of the empty names: this task has a name, but its word is rejected above.
    EXPECT_EQ(TaskName(TTask::ptSelect), QStringLiteral("ptSelect"));
    EXPECT_TRUE(IsEditingTask(TTask::ptBrowseEdit));
    EXPECT_FALSE(IsEditingTask(TTask::ptBrowse));
}

}  // namespace
}  // namespace zentra
