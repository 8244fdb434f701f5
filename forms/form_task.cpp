#include "forms/form_task.h"

#include <array>

namespace zentra {

namespace {

struct ModeWord {
    const char16_t* word;
    TTask task;
    bool named;  // whether scripts read the word back as the mode's name
};

// ptSelect and ptShow are reached only by the runtime itself, never by an open request.
constexpr std::array<ModeWord, 8> kModeWords{{
    {u"ptBrowse", TTask::ptBrowse, true},
    {u"ptEdit", TTask::ptEdit, true},
    {u"ptAppend", TTask::ptAppend, true},
    {u"ptDelete", TTask::ptDelete, true},
    {u"ptBrowseEdit", TTask::ptBrowseEdit, false},
    {u"ptReport", TTask::ptReport, true},
    {u"ptPrint", TTask::ptPrint, false},
    {u"ptGeneral", TTask::ptGeneral, true},
}};

}  // namespace

std::optional<TTask> TaskFromModeWord(const QString& word)
{
    for (const ModeWord& entry : kModeWords)
        if (word == QStringView(entry.word))
            return entry.task;
    return std::nullopt;
}

QString TaskName(TTask task)
{
    if (task == TTask::ptSelect)
        return QStringLiteral("ptSelect");
    for (const ModeWord& entry : kModeWords)
        if (entry.task == task && entry.named)
            return QString::fromUtf16(entry.word);
    return {};
}

}  // namespace zentra
