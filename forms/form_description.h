#pragma once
// What a form file says of its form: the form record (kind 10000) with its code lines, as
// the form file's reader fills it and its writer writes it back. Plain data: the form's
// run state (its mode, the open steps it went through, the current field) is TDForm's own.

#include <QString>
#include <QStringList>

#include <optional>

namespace zentra {

struct TFormDescription {
    quint8 FileVersion = 4;
    QString FormTitle;
    // The tab pager's placement as read (tags 6 to 11); the pager itself comes later.
    qint32 TabTop = 0, TabLeft = 0, TabWidth = 0, TabHeight = 0;
    quint8 TabAlign = 0;
    bool HasTabPager = false;
    qint32 OlderPagerValue = 0;
    qint32 ActiveModal = 0;
    // The code: files of version 3 on hold it in CodeLines, older ones in the start and
    // end lines.
    QStringList OldEndLines, OldStartLines, CodeLines;
    // How far the code had been read when the first data-group record came: the code is
    // compiled as it stood there, and lines an overlay adds later are kept and written
    // back but not compiled. None when no file of the form holds a data group.
    struct CodeAtFirstGroup {
        qsizetype codeLines = 0, oldStartLines = 0, oldEndLines = 0;
        quint8 fileVersion = 4;
    };
    std::optional<CodeAtFirstGroup> CodeCut;
    QString CommandLine;
    QStringList HelpToUser, HelpToDeveloper;
    qint32 Maximized = 1;
    qint32 Center = 0;
    QString AgentName;
    QString HelpFile;
    qint32 HelpContext = 0;
};

}  // namespace zentra
